#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/UDBSort.h"
#include "core/UUtils3d.h"
#include "core/UXMLFile.h"
#include "platform/Guid.h"

namespace vx {

class TDBDGM;
class TXMLTag;

// The state of one read of a CPIXML file into a ground model: containers become roots,
// objects meshes, properties parameter lists by the GUID of their root or mesh.
class TDBDGMCPIXMLReader {
public:
    // Loads the document and its properties; m_readError 13 when the required sections are missing.
    void init(const std::string& Afilename, TDBDGM& Adgm);
    // Frees the document and the property lists no root or mesh took.
    void done();
    void readProperties(const TXMLTag& Asection);
    // Hands the property list of ArefId to the model under Aid (once: the first element wins).
    void assignParameters(int32_t ArefId, const TGUID& Aid);
    void read();
    void readContainer(const TXMLTag& Atag, const std::string& Aprefix);
    void readObject3D(const TXMLTag& Atag, const std::string& Aprefix);

    std::unique_ptr<TXMLFile> m_xml;
    const TXMLTag* m_objectSection = nullptr;
    const TXMLTag* m_objectDataSection = nullptr;
    const TXMLTag* m_materialSection = nullptr;
    const TXMLTag* m_propertySection = nullptr;
    std::unique_ptr<TDBSortIntObjectMap> m_propertyLists;
    TFloat3d m_rootTranslation{};
    int32_t m_readError = 0;
    TDBDGM* m_groundModel = nullptr;

private:
    // The first "data3D" of every refID and the first "material" of every ID, found in one
    // pass each, so large files are read in linear time.
    std::unordered_map<int32_t, const TXMLTag*> m_data3D;
    std::unordered_map<int32_t, const TXMLTag*> m_materials;
};

} // namespace vx
