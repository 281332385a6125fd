// Reading and writing the triangulated surfaces of LandXML 1.2 files.
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "formats/UFormatsText.h"
#include "formats/dgm/UDBDGM.h"

namespace vx {

namespace {

// The writer joins the first two with a blank for xsi:schemaLocation, which takes pairs of a
// namespace and the place of its schema.
constexpr const char* LANDXML_NAMESPACE = "http://www.landxml.org/schema/LandXML-1.2";
constexpr const char* LANDXML_SCHEMA = "http://www.landxml.org/schema/LandXML-1.2/LandXML-1.2.xsd";
constexpr const char* XSI_NAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";

// A point from three words; missing words count as 0. The file gives northing first
// unless Axy.
TFloat3d pointOf(std::string_view Aa, std::string_view Ab, std::string_view Ac, bool Axy) {
    const double a = strToFloat(Aa);
    const double b = strToFloat(Ab);
    // The words "10 20 5" give x 20, y 10, z 5 without Axy and x 10, y 20, z 5 with it.
    return Axy ? makeFloat3d(a, b, strToFloat(Ac)) : makeFloat3d(b, a, strToFloat(Ac));
}

// Numbers always with "." whatever separator the thread currently formats with.
class TPointDecimals {
public:
    // The destructor puts the old separator back on every way out of the scope, an exception
    // included.
    TPointDecimals() : m_saved(getDecimalSeparator()) { setDecimalSeparator('.'); }
    ~TPointDecimals() { setDecimalSeparator(m_saved); }
    // A copy would restore the separator a second time, at a moment of its own, so copying is
    // ruled out.
    TPointDecimals(const TPointDecimals&) = delete;
    TPointDecimals& operator=(const TPointDecimals&) = delete;

private:
    char m_saved;
};

// The last two decimal digits with a leading zero: 7 gives "07" and 123 gives "23". The value must
// not be negative, as the sums would then leave the range of the digit characters.
std::string twoDigits(int Avalue) {
    return std::string{static_cast<char>('0' + Avalue / 10 % 10), static_cast<char>('0' + Avalue % 10)};
}

} // namespace

// Looks only at direct children of the given root, whose own name is not examined. A document
// without "Surfaces" is no error and adds nothing.
int32_t TDBDGM::loadLandXML(const TXMLTag& Axmlroot, bool Aboundaries, bool Axy) {
    for (int32_t i = 0; i < Axmlroot.getChildCount(); ++i)
        if (Axmlroot.getChildAt(i)->m_tagid == "Surfaces")
            loadLandXMLSurfaces(*Axmlroot.getChildAt(i), Aboundaries, Axy);
    return RESULT_OK;
}

// Adds, surface by surface, the boundary points and meshes, then the points of the definition,
// then one triangle mesh for its faces. All surfaces share one vertex list, so the ids in the file
// cannot be used as they stand and are translated through the map.
void TDBDGM::loadLandXMLSurfaces(const TXMLTag& Asurfaces, bool Aboundaries, bool Axy) {
    // Point ids of one surface to vertex ids; the first point of an id wins.
    std::unordered_map<std::string_view, int32_t> keys;
    for (int32_t i = 0; i < Asurfaces.getChildCount(); ++i) {
        const TXMLTag* surface = Asurfaces.getChildAt(i);
        if (surface->m_tagid != "Surface")
            continue;
        // Without Aboundaries both pointers stay null and the loop below does not run.
        const TXMLTag* sourceData = Aboundaries ? surface->findChild("SourceData") : nullptr;
        const TXMLTag* boundaries = sourceData ? sourceData->findChild("Boundaries") : nullptr;
        for (int32_t b = 0; boundaries && b < boundaries->getChildCount(); ++b) {
            const TXMLTag* boundary = boundaries->getChildAt(b);
            const TXMLTag* list =
                boundary->m_tagid == "Boundary" ? boundary->findChild("PntList3D") : nullptr;
            if (!list)
                continue;
            auto mesh = createMesh(DGM_MESH_BOUNDARY);
            std::string_view text = list->m_plaintext;
            // Skips anything in front of the first character that can belong to a number. If there
            // is none, the whole text is dropped and the mesh stays empty.
            const size_t start = text.find_first_of("+,-.0123456789Ee");
            text.remove_prefix(start == std::string_view::npos ? text.size() : start);
            const auto words = splitWords(text);
            // Only whole triples are taken: of 7 words, w reaches 0 and 3, and the seventh word is
            // left out.
            for (size_t w = 0; w + 2 < words.size(); w += 3)
                mesh->add(m_vertices->add(pointOf(words[w], words[w + 1], words[w + 2], Axy)));
            // The boundary is added even if its list held no complete triple.
            m_meshs->add(mesh.release());
        }
        const TXMLTag* definition = surface->findChild("Definition");
        if (!definition)
            continue;
        // Surfaces may reuse the same ids. Without clearing, try_emplace would keep the earlier
        // surface's entry and faces would be tied to points of the wrong surface.
        keys.clear();
        // Ids are compared within their surface only, so the map needs no surface prefix.
        if (const TXMLTag* pnts = definition->findChild("Pnts")) {
            for (int32_t p = 0; p < pnts->getChildCount(); ++p) {
                const TXMLTag* point = pnts->getChildAt(p);
                if (point->m_tagid != "P")
                    continue;
                const auto words = splitWords(point->m_plaintext);
                // Past the last word an empty view stands in, so a point text of just "5" reads as
                // 5, 0, 0 instead of reaching beyond the words.
                const auto word = [&](size_t Ak) {
                    return Ak < words.size() ? words[Ak] : std::string_view();
                };
                // A point with a repeated id still becomes a vertex of its own; the faces just
                // never refer to it. The map holds views of the id texts, not copies, so those
                // texts must stay in place while the surface is read.
                const int32_t id = m_vertices->add(pointOf(word(0), word(1), word(2), Axy));
                keys.try_emplace(point->getParam("id"), id);
            }
        }
        if (const TXMLTag* faces = definition->findChild("Faces")) {
            // Made before any face is examined, so a "Faces" element without a usable face still
            // leaves an empty triangle mesh.
            auto mesh = createMesh(DGM_MESH_TRIANGLES);
            for (int32_t f = 0; f < faces->getChildCount(); ++f) {
                const TXMLTag* face = faces->getChildAt(f);
                // In LandXML i="1" marks an invisible face. A missing attribute counts as 0, so
                // the face is kept.
                if (face->m_tagid != "F" || face->getParamInt("i", 0) == 1)
                    continue;
                const auto words = splitWords(face->m_plaintext);
                // Not initialised: the entries are read only if found is still true after the
                // loop, and then all three have been set.
                int32_t ids[3];
                bool found = true;
                for (size_t k = 0; k < 3 && found; ++k) {
                    // A face with fewer than three words looks up the empty id, which matches only
                    // a point whose id is empty too. Otherwise the face is dropped, like one that
                    // names an unknown point.
                    const auto hit = k < words.size() ? keys.find(words[k]) : keys.find(std::string_view());
                    found = hit != keys.end();
                    if (found)
                        ids[k] = hit->second;
                }
                if (found)
                    mesh->add(ids[0], ids[1], ids[2]);
            }
            m_meshs->add(mesh.release());
        }
    }
}

int32_t TDBDGM::loadLandXML(const std::string& Afilename, bool Aboundaries, bool Axy) {
    // Set before reading, so the model carries its name even when the document cannot be loaded.
    m_name = Afilename;
    TXMLFile xml;
    // An error noted by the parser counts like a failed load: the tree is not evaluated, so no
    // part of a damaged document gets into the model.
    if (!xml.load(Afilename, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding()) ||
        xml.getError() != 0)
        return RESULT_NO_DOCUMENT;
    return loadLandXML(*xml.getRoot(), Aboundaries, Axy);
}

// Adds one "Surfaces" element with a single surface to the given tag. Only triangle meshes are
// written as faces; the points are written whether a face uses them or not.
void TDBDGM::writeLandXML(TXMLTag& Axmltag, bool Axy) const {
    // Has to be a named object, since a nameless one would be destroyed at the end of this
    // statement and the numbers below would follow the caller's separator.
    const TPointDecimals decimals;
    auto surfaces = std::make_unique<TXMLTag>("Surfaces");
    TXMLTag* surface = surfaces->newChild("Surface");
    surface->addParam("name", m_name);
    TXMLTag* definition = surface->newChild("Definition");
    definition->addParam("surfType", "TIN");
    TXMLTag* pnts = definition->newChild("Pnts");
    for (int32_t i = 1; i <= m_vertices->maxind(); ++i) {
        const TDBDGMVertexData* vertex = m_vertices->getItemData(i);
        TXMLTag* point = pnts->newChild("P");
        // The id is written, not the position i. Meshes store vertex ids, so the faces below find
        // their points even if the ids have gaps or follow no order.
        point->setParamInt("id", vertex->id);
        const TFloat3d& p = vertex->vertex;
        // The order mirrors pointOf, so reading with the same Axy gives the same axes back. Three
        // decimals keep the rounding error of a coordinate to about 0.0005.
        point->m_plaintext =
            floatToStr(Axy ? p.x : p.y, 3) + ' ' + floatToStr(Axy ? p.y : p.x, 3) + ' ' + floatToStr(p.z, 3);
    }
    TXMLTag* faces = definition->newChild("Faces");
    for (int32_t m = 1; m <= getMeshCount(); ++m) {
        const TDBDGMMesh* mesh = getMesh(m);
        if (mesh->m_type != DGM_MESH_TRIANGLES)
            continue;
        // Runs over complete triples only: with 7 ids, i takes 1 and 4, and the seventh id is not
        // written.
        for (int32_t i = 1; i + 2 <= mesh->maxind(); i += 3)
            faces->newChild("F")->m_plaintext = int32ToStr(mesh->getItemData(i)) + ' ' +
                                                int32ToStr(mesh->getItemData(i + 1)) + ' ' +
                                                int32ToStr(mesh->getItemData(i + 2));
    }
    Axmltag.addChild(std::move(surfaces));
}

// Writes one document with a "Surfaces" element for each model in Adgms, as UTF-8, and returns the
// result of the file write. Objects of another type are passed over by the cast.
int32_t TDBDGM::writeLandXML(const std::string& Afilename, const TDBObjectBase& Adgms, bool Axy) {
    auto root = std::make_unique<TXMLTag>("LandXML");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    root->addParam("xmlns", LANDXML_NAMESPACE);
    root->addParam("version", "1.2");
    root->addParam("time",
                   twoDigits(local.tm_hour) + ':' + twoDigits(local.tm_min) + ':' + twoDigits(local.tm_sec));
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    root->addParam("date", intToStrPadded(local.tm_year + 1900, 4, '0') + '-' + twoDigits(local.tm_mon + 1) +
                               '-' + twoDigits(local.tm_mday));
    root->addParam("xsi:schemaLocation", std::string(LANDXML_NAMESPACE) + ' ' + LANDXML_SCHEMA);
    root->addParam("xmlns:xsi", XSI_NAMESPACE);
    TXMLTag* metric = root->newChild("Units")->newChild("Metric");
    metric->addParam("linearUnit", "meter");
    metric->addParam("areaUnit", "squareMeter");
    metric->addParam("volumeUnit", "cubicMeter");
    for (int32_t i = 1; i <= Adgms.maxind(); ++i)
        if (const auto* dgm = dynamic_cast<const TDBDGM*>(Adgms.getObject(i)))
            dgm->writeLandXML(*root, Axy);
    TXMLFile xml;
    // The file takes over the tree here, so root is empty afterwards and the models must have been
    // added before.
    xml.setRoot(std::move(root));
    return xml.write(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding());
}

} // namespace vx
