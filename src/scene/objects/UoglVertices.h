#pragma once

#include <string>

#include "core/UUtilsMatrix.h"
#include "core/UoglVertexData.h"
#include "scene/objects/UoglBufferItems.h"

namespace vx {

class TXMLTag;
class TTextOutputFile;

// The vertices of one mesh: 32-byte records in one contiguous block, numbered from 1,
// handed to vertex buffers and streams as they lie. Every change made through the class
// sets the changed mark, which the render engine clears once it has uploaded the list.
class ToglVertices : public ToglBufferItems {
    VX_CLASS(ToglVertices)
public:
    explicit ToglVertices(int32_t Aautoinc = 128);
    // Tells the current render engine, so that it frees the buffer it keeps for the list.
    ~ToglVertices() override;

    ToglVertexData* getItemData(int32_t Aind) { return static_cast<ToglVertexData*>(getItem(Aind)); }
    const ToglVertexData* getItemData(int32_t Aind) const {
        return static_cast<const ToglVertexData*>(getItem(Aind));
    }
    ToglVertexData* getItems() { return static_cast<ToglVertexData*>(getDataPtr()); }
    const ToglVertexData* getItems() const { return static_cast<const ToglVertexData*>(getDataPtr()); }

    // Appending; each gives the new vertex's number. A missing normal is (0, 0, 0).
    int32_t add(const ToglVertexData& Adata);
    int32_t add(double Ax, double Ay, double Az, double Atx, double Aty);
    int32_t add(double Ax, double Ay, double Az, double Anx, double Any, double Anz, double Atx, double Aty);
    int32_t add(const TFloat2d& App, double Az, double Atx, double Aty);
    int32_t add(const TFloat3d& App, double Atx, double Aty);
    int32_t add(const TFloat3d& App, const TFloat2d& Auv);
    int32_t add(const TFloat3d& App, const TFloat3d& Ann, double Atx, double Aty);
    int32_t add(const TFloat3d& App, const TFloat3d& Ann, const TFloat2d& Atxy);
    // All of Avertices with their positions moved by Amatrix; normals and texture
    // coordinates as they are. Gives the new count.
    int32_t add(const ToglVertices& Avertices, const TMatrix& Amatrix);

    void getVertex(int32_t Aind, TFloat2d& vertex) const;
    void getVertex(int32_t Aind, TFloat3d& vertex) const;
    void getVertex(int32_t Aind, const TMatrix& Amatrix, TFloat3d& vertex) const;
    void getVertex(int32_t Aind, const TMatrix& Amatrix, TFloat2d& vertex) const;
    void getNormal(int32_t Aind, TFloat3d& normal) const;
    void getUV(int32_t Aind, TFloat2d& uv) const;
    // Extent over all vertices; zero corners for an empty list.
    void getMinMax(TFloat2d& min, TFloat2d& max) const;
    void getMinMax(TFloat3d& min, TFloat3d& max) const;
    // Some vertex lies within Aeps of Af2d in x and in y, both compared squared.
    bool contains(const TFloat2d& Af2d, double Aeps) const;

    void setVertex(int32_t Aind, double Ax, double Ay, double Az);
    void setVertex(int32_t Aind, const TFloat3d& Avertex);
    void setVertex(int32_t Aind, double Ax, double Ay, double Az, double Atx, double Aty);
    void setVertex(int32_t Aind, const TFloat3d& Avertex, double Atx, double Aty);
    // With Aadd the normal is added to the stored one, otherwise it replaces it.
    void setNormal(int32_t Aind, double Anx, double Any, double Anz, bool Aadd);
    void setNormal(int32_t Aind, const TFloat3d& An, bool Aadd);
    // Scales the normal to length 1; a normal shorter than the tolerance stays.
    void normalize(int32_t Aind);
    void invertNormals();
    void forgetNormals();
    void pan(double AdeltaX, double AdeltaY, double AdeltaZ);
    // Texture coordinates from the plan position in the rectangle (v runs downwards); 0.5
    // on an axis along which the rectangle has no extent.
    void calcUV(const TFloat2d& Amin, const TFloat2d& Amax);
    void calcUVByFactor(double Afactor);
    void invertV();

    // One vertex per child element (whatever its name) from its attributes; missing ones 0.
    void load(const TXMLTag& Axmltag);
    // One "vertex" child per vertex; normal and texture attributes only where not zero.
    void save(TXMLTag& Axmltag) const;
    // The stream block is the growth step, the count and the raw records, written as every
    // record array writes it. The oldest stream version kept each vertex as six doubles and
    // two singles. Loading appends complete records only.
    void loadFromStream(TDataStreamInterface& Astream) override;
    // "v x y z" and "vt u v" lines per vertex.
    void writeToFile(TTextOutputFile& Afilename) const;
    // "x y z" lines.
    void writeXYZToFile(TTextOutputFile& Afilename) const;
    // x, y, z, u, v per vertex on standard output, or to a new text file.
    void dump() const;
    void dump(const std::string& Afilename) const;

private:
    // Loads the oldest layout, stopping at the first value that does not arrive.
    void loadExtendedFromStream(TDataStreamInterface& Astream);
    std::string dumpLine(int32_t Aind) const;
};

} // namespace vx
