// Ground models as plain triangle lists: DRE card files and the ASCII STL that CAD
// programs write, each corner a vertex of its own.
#include <exception>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UParser.h"
#include "core/UXMLFile.h"
#include "formats/dgm/UDBDGM.h"

namespace vx {

namespace {

constexpr int32_t DRE_TRIANGLE = 2;
constexpr int32_t DRE_CORNER = 21;

// Appends the triangle of three new vertices.
void addTriangle(TDBDGMVertices& Avertices, TDBDGMMesh& Amesh, const TFloat3d (&Acorners)[3]) {
    const int32_t a = Avertices.add(Acorners[0]);
    const int32_t b = Avertices.add(Acorners[1]);
    Amesh.add(a, b, Avertices.add(Acorners[2]));
}

// The three numbers of a corner, moved by Ashift.
TFloat3d readCorner(TParser& Aparser, const TFloat3d& Ashift) {
    TFloat3d corner{};
    for (double& value : corner.ind)
        value = Aparser.getFloat();
    return makeFloat3d(corner.x + Ashift.x, corner.y + Ashift.y, corner.z + Ashift.z);
}

// Reads the three corner lines of a triangle, each opened by a mark that AcornerMark reads
// and accepts, and adds the triangle; false at the first line without the mark.
template <class Mark>
bool readTriangle(TParser& Aparser, const TFloat3d& Ashift, const Mark& AcornerMark,
                  TDBDGMVertices& Avertices, TDBDGMMesh& Amesh) {
    TFloat3d corners[3];
    for (int k = 0; k < 3; ++k) {
        if (!AcornerMark())
            return false;
        corners[k] = readCorner(Aparser, Ashift);
        if (k < 2)
            Aparser.skipLine();
    }
    addTriangle(Avertices, Amesh, corners);
    return true;
}

// Runs Aread over a tokenizer on Afilename. A file that cannot be opened gives the
// stream's code, anything raised while reading 13; otherwise Aread's code, or the stream's
// when Aread found nothing wrong.
template <class Read>
int32_t readText(const std::string& Afilename, const Read& Aread) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, 0);
    if (stream.error() != 0)
        return stream.error();
    try {
        TParser parser(stream, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        const int32_t result = Aread(parser);
        return result != 0 ? result : stream.error();
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
}

// The STL side file's translation, (0, 0, 0) when it is missing or unreadable.
TFloat3d sideFileTranslation(const std::string& Afilename) {
    TFloat3d translation{};
    const std::string side = Afilename + ".xml";
    if (!fileExists(side))
        return translation;
    TXMLFile xml;
    if (!xml.load(side, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) || xml.getError() != 0)
        return translation;
    const TXMLTag* transformation = xml.getRoot()->findChild("transformation");
    if (const TXMLTag* shift = transformation ? transformation->findChild("translation") : nullptr) {
        translation.x = shift->getParamFloat("x", 0.0);
        translation.y = shift->getParamFloat("y", 0.0);
        translation.z = shift->getParamFloat("z", 0.0);
    }
    return translation;
}

} // namespace

int32_t TDBDGM::loadDRE(const std::string& Afilename) {
    m_name = Afilename;
    auto mesh = createMesh(DGM_MESH_TRIANGLES);
    const int32_t result = readText(Afilename, [&](TParser& Aparser) {
        Aparser.evalCardHeader();
        while (!Aparser.atEnd()) {
            Aparser.skipSpace();
            if (Aparser.getInt() == DRE_TRIANGLE) {
                Aparser.skipLine();
                if (!readTriangle(
                        Aparser, TFloat3d{}, [&] { return Aparser.getInt() == DRE_CORNER; }, *m_vertices,
                        *mesh))
                    return RESULT_BAD_FORM;
            }
            Aparser.skipLine();
        }
        return RESULT_OK;
    });
    addMeshIfFilled(std::move(mesh));
    return result;
}

int32_t TDBDGM::loadSTL(const std::string& Afilename) {
    m_name = Afilename;
    auto mesh = createMesh(DGM_MESH_TRIANGLES);
    const TFloat3d translation = sideFileTranslation(Afilename);
    const int32_t result = readText(Afilename, [&](TParser& Aparser) {
        const bool header = Aparser.getLine() == "solid AutoCAD";
        Aparser.skipLine();
        if (!header)
            return RESULT_BAD_FORM;
        while (!Aparser.atEnd()) {
            Aparser.skipSpace();
            const bool facet = Aparser.getIdent() == "facet";
            Aparser.skipLine();
            if (!facet)
                continue;
            Aparser.skipSpace();
            const bool loop = Aparser.getLine() == "outer loop";
            Aparser.skipLine();
            if (!loop)
                return RESULT_BAD_FORM;
            const auto vertexMark = [&] {
                Aparser.skipSpace();
                return Aparser.getIdent() == "vertex";
            };
            if (!readTriangle(Aparser, translation, vertexMark, *m_vertices, *mesh))
                return RESULT_BAD_FORM;
            Aparser.skipLine();
        }
        return RESULT_OK;
    });
    addMeshIfFilled(std::move(mesh));
    return result;
}

} // namespace vx
