#pragma once

#include <memory>
#include <string>

#include "core/UDBSortInt64ObjectMap.h"
#include "exchange/import/UoglWavefront.h"
#include "scene/objects/UoglImportInterface.h"

namespace vx {

class TDBObject;
class ToglObjects;

// Imports OBJ files as one mesh, as contents of a node, or as a tree whose nodes mirror the
// naming of the file. Geometry placed many times is built once and shared, so large
// instanced models stay small. Options are kept in the reader, which applies them when
// meshes are built.
class ToglImportObj : public ToglImportInterface {
    VX_CLASS(ToglImportObj)
public:
    ToglImportObj(const std::string& Afilename, const TFloat3d& AimportZero, const TFloat3d& AimportPan,
                  const TFloat3d& AimportScale, double AimportAlphaXY,
                  ToglImportTextureGeneratorInterface* AtextureGenerator);
    ~ToglImportObj() override;

    int32_t sequence() const override { return m_wavefront->m_sequence; }
    void setSequence(int32_t Avalue) override { m_wavefront->m_sequence = Avalue; }
    TFloat3d importzero() const override { return m_wavefront->m_importzero; }
    void setImportzero(const TFloat3d& Avalue) override { m_wavefront->m_importzero = Avalue; }
    TFloat3d importpan() const override { return m_wavefront->m_importpan; }
    void setImportpan(const TFloat3d& Avalue) override { m_wavefront->m_importpan = Avalue; }
    TFloat3d importscale() const override { return m_wavefront->m_importscale; }
    void setImportscale(const TFloat3d& Avalue) override { m_wavefront->m_importscale = Avalue; }
    double importalphaxy() const override { return m_wavefront->m_importalphaxy; }
    void setImportalphaxy(double Avalue) override { m_wavefront->m_importalphaxy = Avalue; }
    int32_t dirfaces() const override { return m_wavefront->m_dirfaces; }
    void setDirfaces(int32_t Avalue) override;
    bool dirnormals() const override { return m_wavefront->m_dirnormals; }
    void setDirnormals(bool Avalue) override { m_wavefront->m_dirnormals = Avalue; }
    bool extnormals() const override { return m_wavefront->m_extnormals; }
    void setExtnormals(bool Avalue) override { m_wavefront->m_extnormals = Avalue; }
    bool fullexpand() const override { return m_wavefront->m_fullexpand; }
    void setFullexpand(bool Avalue) override { m_wavefront->m_fullexpand = Avalue; }
    bool optimize() const override { return m_wavefront->m_optimize; }
    void setOptimize(bool Avalue) override { m_wavefront->m_optimize = Avalue; }
    double sharpEdges() const override { return m_wavefront->m_sharpEdges; }
    void setSharpEdges(double Avalue) override { m_wavefront->m_sharpEdges = Avalue; }

    // Every object gets a node of its own in the scene tree.
    void setBIMSingleTarget(bool Apersistent) override;
    using ToglImportInterface::setBIMSingleTarget;
    bool load(ToglObject& object_) override;
    bool load(const TGUID&, const std::string&, ToglObject&) override { return false; }
    bool load(ToglNode& node) override;
    bool load(ToglSceneNode& scene, bool Aoptimize) override;
    bool getLocalBounding(TBBox3d& bounding) override;
    bool getBounding(TBBox3d& bounding) override;
    ToglMatlib* getMatLib() override { return &m_wavefront->matlib(); }

    ToglWavefront& wavefront() { return *m_wavefront; }
    // The meshes of the prototype cache, in a new list that owns nothing.
    std::unique_ptr<TDBObject> getPrototypes() const;

private:
    class TSceneBuilder;
    // The prototype meshes that content Aid places, built once and registered in Aobjects.
    std::unique_ptr<TDBObject> getPrototypeObjects(int64_t Aid, ToglObjects& Aobjects);
    std::unique_ptr<ToglObject> buildMesh(const ToglWavefrontContent& Acontent);
    // Logs, once per load, the faces the mesh building dropped.
    void logDroppedFaces();

    std::unique_ptr<ToglWavefront> m_wavefront;
    std::unique_ptr<TDBSortInt64ObjectMap> m_prototypes;
    bool m_terimale = false;
};

} // namespace vx
