/*
 * Turns a CPIXML document into vertices, groups, meshes and attribute lists of a ground model.
 * TDBDGM::loadCPIXML drives one reader through init, read and done, and calls read only when init
 * left no error, because read uses the sections init found. Properties, materials and point data
 * are indexed up front by their integer IDs; the walk over the containers then looks them up as it
 * meets each element. The indexes hold bare pointers into the parsed document, so it has to stay
 * loaded until the walk ends. Attribute lists change key on the way, from the file's integer ID to
 * the GUID of the new root or mesh.
 */
#include "formats/dgm/UDBDGMCPIXMLReader.h"

#include <limits>

#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UoglColor.h"
#include "formats/UFormatsText.h"
#include "formats/dgm/UDBDGM.h"
#include "geometry/UDBParameters.h"

namespace vx {

namespace {

// Point number Anr of an object whose vertices start at Abase; false for a negative number
// or one that leaves the id range.
bool vertexId(int32_t Anr, int32_t Abase, int32_t& Aid) {
    // The sum is formed in 64 bits so that it cannot wrap: with Abase 4, point 2147483647 gives
    // 2147483651, which is above the int32_t maximum and is refused. Aid stays untouched on
    // refusal.
    const int64_t id = int64_t{Anr} + Abase;
    if (Anr < 0 || id > std::numeric_limits<int32_t>::max())
        return false;
    Aid = static_cast<int32_t>(id);
    return true;
}

} // namespace

// Starts from a fresh reader, so no state of an earlier file survives. A failure only sets
// m_readError and returns early, leaving the section pointers possibly null. Adgm is borrowed and
// must outlive the read.
void TDBDGMCPIXMLReader::init(const std::string& Afilename, TDBDGM& Adgm) {
    *this = TDBDGMCPIXMLReader();
    m_groundModel = &Adgm;
    m_xml = std::make_unique<TXMLFile>();
    if (!m_xml->load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) ||
        m_xml->getError() != 0) {
        m_readError = RESULT_BAD_FORM;
        return;
    }
    const TXMLTag* root = m_xml->getRoot();
    m_objectSection = root->findChild("objectSection");
    m_objectDataSection = root->findChild("objectDataSection");
    if (!m_objectSection || !m_objectDataSection) {
        m_readError = RESULT_BAD_FORM;
        return;
    }
    m_propertySection = m_objectSection->findChild("propertySection");
    // The property section is optional. Without it m_propertyLists stays null, which
    // assignParameters takes as nothing to hand out.
    if (m_propertySection) {
        m_propertyLists = std::make_unique<TDBSortIntObjectMap>(true, 64);
        readProperties(*m_propertySection);
    }
    m_materialSection = m_objectSection->findChild("materialSection");
    for (int32_t i = 0; m_materialSection && i < m_materialSection->getChildCount(); ++i) {
        const TXMLTag* material = m_materialSection->getChildAt(i);
        // try_emplace keeps the entry already there, so a repeated ID does not replace the first
        // material. A material without an ID is filed under 0, the same key an object without
        // matID looks up.
        if (material->m_tagid == "material")
            m_materials.try_emplace(material->getParamInt("ID", 0), material);
    }
    for (int32_t i = 0; i < m_objectDataSection->getChildCount(); ++i) {
        const TXMLTag* data = m_objectDataSection->getChildAt(i);
        if (data->m_tagid == "data3D")
            m_data3D.try_emplace(data->getParamInt("refID", 0), data);
    }
}

// The maps go before the document their pointers lead into. m_readError is left alone because
// loadCPIXML still returns it afterwards.
void TDBDGMCPIXMLReader::done() {
    m_propertyLists.reset();
    m_data3D.clear();
    m_materials.clear();
    m_xml.reset();
}

void TDBDGMCPIXMLReader::readProperties(const TXMLTag& Asection) {
    for (int32_t i = 0; i < Asection.getChildCount(); ++i) {
        const TXMLTag* property = Asection.getChildAt(i);
        if (property->m_tagid != "property")
            continue;
        const int32_t refId = property->getParamInt("refID", 0);
        const std::string& name = property->getParam("name");
        // Dropping IDs of 0 and below means that elements without an ID, which are looked up as 0,
        // never receive a list.
        if (refId <= 0 || name.empty())
            continue;
        // Properties of one refID share a list, created by the first of them, and need not stand
        // next to each other in the file.
        auto* list = static_cast<TDBParameters*>(m_propertyLists->get(refId));
        if (!list) {
            list = new TDBParameters(64);
            m_propertyLists->add(refId, list);
        }
        const std::string& type = property->getParam("datatype");
        const std::string& text = property->m_plaintext;
        // The data type decides how the value is stored; anything but these two, a missing type
        // included, stays text. An "xs:int" of 12.5 is therefore kept as the string "12.5".
        if (type == "xs:double")
            list->addSetParameterFloat(name, strToFloat(text), 5, 0, true, true, 0);
        else if (type == "xs:long")
            list->addSetParameterInt(name, strToInt(text), 0, true, true, 0);
        else
            list->addSetParameterText(name, text, 0, true, true, 0);
    }
}

void TDBDGMCPIXMLReader::assignParameters(int32_t ArefId, const TGUID& Aid) {
    // Taking the entry out of the map is what ends the loop: the next search for ArefId finds no
    // valid index. It also leaves nothing for a later element with the same ID.
    while (m_propertyLists) {
        const int32_t ind = m_propertyLists->searchIndex(ArefId);
        if (!m_propertyLists->checkIndex(ind))
            return;
        m_groundModel->parameters().add(Aid, m_propertyLists->getItemData(ind)->data);
        m_propertyLists->removeItem(ind);
    }
}

void TDBDGMCPIXMLReader::read() {
    // GUIDs arrive in random order: collect, then sort once.
    TDBSortGuidObjectMap& parameters = m_groundModel->parameters();
    const bool manual = parameters.manualsort();
    // The caller's sort mode is put back after the walk, and the explicit sort then orders what
    // was appended meanwhile.
    parameters.setManualsort(true);
    for (int32_t i = 0; i < m_objectSection->getChildCount(); ++i) {
        const TXMLTag* container = m_objectSection->getChildAt(i);
        if (container->m_tagid != "rootContainer")
            continue;
        // Each root container sets all three components anew, and missing words count as 0: "5"
        // gives (5, 0, 0) whatever the container before it had.
        const auto words = splitWords(container->getParam("vTrans"));
        for (size_t k = 0; k < 3; ++k)
            m_rootTranslation.ind[k] = k < words.size() ? strToFloat(words[k]) : 0.0;
        readContainer(*container, "");
    }
    parameters.setManualsort(manual);
    parameters.sort();
}

// Depth first in document order, so a group is appended before the groups nested in it. Aprefix is
// empty at the top and otherwise ends in a backslash: inside "Site" it is "Site\", which makes a
// nested "Building" "Site\Building".
void TDBDGMCPIXMLReader::readContainer(const TXMLTag& Atag, const std::string& Aprefix) {
    for (int32_t i = 0; i < Atag.getChildCount(); ++i) {
        const TXMLTag* child = Atag.getChildAt(i);
        if (child->m_tagid == "container") {
            const std::string path = Aprefix + child->getParam("name");
            auto root = std::make_unique<TDBDGMRoot>();
            root->m_name = path;
            // Must come before release(), which empties the pointer the GUID is read through.
            assignParameters(child->getParamInt("ID", 0), root->m_id);
            m_groundModel->roots().add(root.release());
            readContainer(*child, path + '\\');
        } else if (child->m_tagid == "object3D") {
            readObject3D(*child, Aprefix);
        }
    }
}

void TDBDGMCPIXMLReader::readObject3D(const TXMLTag& Atag, const std::string& Aprefix) {
    const int32_t id = Atag.getParamInt("ID", 0);
    const auto data = m_data3D.find(id);
    // An object without point data leaves no mesh, and a property list for its ID stays
    // unassigned.
    if (data == m_data3D.end())
        return;
    TDBDGMVertices& vertices = m_groundModel->vertices();
    // Taken once before the loop, since maxind() grows with every vertex added. With 3 vertices
    // stored, base is 4 and point 0 becomes id 4; the triangles below rely on the same base.
    const int32_t base = vertices.maxind() + 1;
    for (int32_t i = 0; i < data->second->getChildCount(); ++i) {
        const TXMLTag* point = data->second->getChildAt(i);
        int32_t vertex = 0;
        if (point->m_tagid == "p" && vertexId(point->getParamInt("nr", 0), base, vertex))
            vertices.add(vertex, point->getParamFloat("x", 0.0) + m_rootTranslation.x,
                         point->getParamFloat("y", 0.0) + m_rootTranslation.y,
                         point->getParamFloat("z", 0.0) + m_rootTranslation.z);
    }
    auto mesh = TDBDGM::createMesh(DGM_MESH_TRIANGLES);
    mesh->m_name = Aprefix + Atag.getParam("name");
    // One refused corner drops the whole triangle, which keeps the mesh's ids in groups of three.
    // Only the range is checked here, not whether a vertex with that id was read.
    const auto addTriangle = [&](const TXMLTag& At) {
        int32_t a = 0, b = 0, c = 0;
        if (vertexId(At.getParamInt("p1", 0), base, a) && vertexId(At.getParamInt("p2", 0), base, b) &&
            vertexId(At.getParamInt("p3", 0), base, c))
            mesh->add(a, b, c);
    };
    // Triangles are accepted directly under a face or one level deeper, under "pl" and "tess". The
    // tag tests sit in the loop conditions, so an element of another kind simply runs no
    // iterations.
    for (int32_t s = 0; s < data->second->getChildCount(); ++s) {
        const TXMLTag* solid = data->second->getChildAt(s);
        for (int32_t f = 0; solid->m_tagid == "solid" && f < solid->getChildCount(); ++f) {
            const TXMLTag* face = solid->getChildAt(f);
            for (int32_t k = 0; face->m_tagid == "face" && k < face->getChildCount(); ++k) {
                const TXMLTag* item = face->getChildAt(k);
                if (item->m_tagid == "t")
                    addTriangle(*item);
                for (int32_t p = 0; item->m_tagid == "pl" && p < item->getChildCount(); ++p) {
                    const TXMLTag* tess = item->getChildAt(p);
                    for (int32_t t = 0; tess->m_tagid == "tess" && t < tess->getChildCount(); ++t)
                        if (tess->getChildAt(t)->m_tagid == "t")
                            addTriangle(*tess->getChildAt(t));
                }
            }
        }
    }
    const auto material = m_materials.find(Atag.getParamInt("matID", 0));
    if (material != m_materials.end()) {
        ToglColor color;
        if (const TXMLTag* diff = material->second->findChild("diff"))
            color.loadCPI(*diff);
        else
            color.white(0);
        // Overrides whatever alpha the colour had so far, scaling 0..255 to 0..1: 128 becomes
        // about 0.502. Without a "trans" element the alpha from the branch above remains.
        if (const TXMLTag* trans = material->second->findChild("trans"))
            color.a = static_cast<float>(trans->getParamFloat("trans", 0.0) / 255.0);
        const TXMLTag* texture = material->second->findChild("texture");
        mesh->setMaterial(color, texture ? texture->getParam("file") : std::string());
    }
    assignParameters(id, mesh->m_id);
    // The mesh is added even when it holds no triangle, so an object with points alone still
    // appears in the model.
    m_groundModel->meshs().add(mesh.release());
}

// The name is set and the reader cleaned up on failure too, so the caller gets a named model along
// with the error code.
int32_t TDBDGM::loadCPIXML(const std::string& Afilename) {
    TDBDGMCPIXMLReader reader;
    reader.init(Afilename, *this);
    if (reader.m_readError == 0)
        reader.read();
    reader.done();
    m_name = Afilename;
    return reader.m_readError;
}

} // namespace vx
