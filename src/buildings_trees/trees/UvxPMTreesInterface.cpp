/*
 * Holds what tree sources share: XML persistence, change state, text export, model lookup and
 * their contribution to the height layer. Trees are addressed by 1-based index through getTree()
 * and getTreeType(), which the concrete sources supply. The source's own conversion table is read
 * and written under its guard throughout, and lookups fall back from it to the group's table. A
 * kept source takes part in the same interface without trees and carries its XML element from load
 * to save.
 */
#include "buildings_trees/trees/UvxPMTreesInterface.h"

#include "buildings_trees/trees/UvxPMTreesGenerate.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesLayerGenerator.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "project/UvxPMProjectMember.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesInterface, TvxPMObjectBIM)
VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesAbstract, TvxPMTreesInterface)
VX_REGISTER_CLASS(TvxPMTreesKept, TvxPMTreesAbstract)

namespace {

constexpr const char* TABLE_CONTAINER = "converttable";

} // namespace

TvxPMTreesInterface::TvxPMTreesInterface(TvxPMTreesGroupInterface* Aowner)
    : m_owner(Aowner), m_table(std::make_unique<TvxPMTreesConvertTable>()) {}

TvxPMTreesInterface::~TvxPMTreesInterface() = default;

TvxPMProjectInterface* TvxPMTreesInterface::getProject() const {
    return m_owner ? m_owner->getProject() : nullptr;
}

bool TvxPMTreesInterface::getChanged() const {
    // The object's own flag answers first, so the table is locked only when the flag is clear.
    if (m_changed)
        return true;
    TReadGuard guard(*m_table);
    return m_table->getChanged();
}

void TvxPMTreesInterface::reset() {
    TvxPMObjectBIM::reset();
    // A reset source is active, whereas loading an element without the attribute switches it off.
    m_active = true;
    TWriteGuard guard(*m_table);
    m_table->reset();
}

// Whether the trees are drawn; a missing attribute reads as off. The id and the name are
// written by hand: a missing id keeps the source's own, and the name is each kind's own.
template <class V>
void TvxPMTreesInterface::fields(V& Av) {
    Av(&TvxPMTreesInterface::m_active, TStoredField<bool>{.xml = "active"});
}

void TvxPMTreesInterface::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", getId());
    Axmltag.setParam("name", getName());
    writeFieldsXML(*this, Axmltag);
    {
        TReadGuard tableGuard(*m_table);
        // The container is created only when there is something to put in it, so load() must cope
        // with its absence.
        if (m_table->hasSavedEntries())
            m_table->save(*Axmltag.getChild("container", "name", TABLE_CONTAINER, true));
    }
    setUnChanged();
}

int32_t TvxPMTreesInterface::load(const TXMLTag& Axmltag) {
    setId(Axmltag.getParamGuid("id"));
    readFieldsXML(*this, Axmltag);
    if (const TXMLTag* table = findContainer(Axmltag, TABLE_CONTAINER)) {
        TWriteGuard guard(*m_table);
        m_table->load(*table);
    }
    // Comes after the fields and the table are filled, so that reading them does not count as an
    // edit.
    setUnChanged();
    return 0;
}

// --- TvxPMTreesAbstract --------------------------------------------------------------------------

bool TvxPMTreesAbstract::save(const std::string& Afilename) {
    TTextOutputFile output(Afilename, DECODING_CODEPAGE, false, true);
    for (int32_t i = 1; i <= getTreeCount(); ++i) {
        const TvxPMTreeGeometryData& tree = *getTree(i);
        // Inactive trees leave no line, so a line's number in the file need not match the tree's
        // index.
        if (!tree.active)
            continue;
        TvxPMTreeType type{};
        getTreeType(i, type);
        output.writeln(floatToStr(tree.pos.x) + "\t" + floatToStr(tree.pos.y) + "\t" + floatToStr(tree.hgt) +
                       "\t" + type.get());
    }
    // The writes above are not checked one by one; a failure is reported through close().
    return output.close();
}

bool TvxPMTreesAbstract::getTableEntry(std::string_view Atype,
                                       const TvxPMTreesConvertTableEntryCheckFunction& Acheck,
                                       const TvxPMTreesConvertTableData*& entry) const {
    {
        TReadGuard guard(*m_table);
        // The inner block ends this guard before the group's is taken, so the two locks are never
        // held together here.
        entry = m_table->get(Atype, Acheck);
    }
    if (!entry && m_owner) {
        TvxPMTreesConvertTable& group = m_owner->table();
        TReadGuard guard(group);
        entry = group.get(Atype, Acheck);
    }
    return entry != nullptr;
}

void TvxPMTreesAbstract::generate(TvxPMTreesGenerate& Agenerate) {
    // The generator must know its source before it runs.
    Agenerate.setTrees(this);
    Agenerate.generate();
}

void TvxPMTreesAbstract::updatetable(TvxPMTreesConvertTable& Atable) {
    TReadGuard guard(*m_table);
    TResourceManager* resources = getResourceManager();
    for (int32_t i = 1; i <= getTreeCount(); ++i) {
        TvxPMTreeType type{};
        getTreeType(i, type);
        const std::string name = type.get();
        // Indices start at 1, so a positive result means Atable already has the type, and its
        // model is left as it is.
        if (name.empty() || Atable.searchIndex(name) > 0)
            continue;
        const int32_t ind = Atable.addEntry(name);
        // The source's own model wins over a resource that merely shares the type's name. With
        // neither, the entry is still added, but without a model.
        if (const TvxPMTreesConvertTableData* own = m_table->get(name))
            Atable.setRid(ind, own->rid.get());
        else if (resources && resources->hasResource(name))
            Atable.setRid(ind, name);
    }
    Atable.update();
}

// --- TvxPMTreesKept ------------------------------------------------------------------------------

void TvxPMTreesKept::save(TXMLTag& Axmltag) {
    m_element.writeBack(Axmltag);
    setUnChanged();
}

int32_t TvxPMTreesKept::load(const TXMLTag& Axmltag) {
    // The element is kept whole for save(); the id and fields are read as well so that the source
    // can be identified and queried like others.
    m_element.keep(Axmltag);
    setId(Axmltag.getParamGuid("id"));
    readFieldsXML(*this, Axmltag);
    setUnChanged();
    return 0;
}

std::string TvxPMTreesKept::getName() const {
    const TXMLTag* element = m_element.getElement();
    return element ? element->getParam("name") : std::string();
}

bool TvxPMTreesKept::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    // The zero box is only a defined value for the outputs; callers must go by the false result.
    gmin.init(0.0, 0.0);
    gmax.init(0.0, 0.0);
    return false;
}

void TvxPMTreesAbstract::generateLayer(TvxPMTreesLayerGenerator& Agenerate) {
    const TFloat2d zero = Agenerate.zero();
    for (int32_t i = 1; i <= getTreeCount(); ++i) {
        const TvxPMTreeGeometryData& tree = *getTree(i);
        // The last argument is the full side of the square: an end height of 15 gives 10, so the
        // square reaches 5 to each side of the tree.
        Agenerate.elevateLayer(tree.hgtend, tree.pos.x - zero.x, tree.pos.y - zero.y, tree.hgtend * 2 / 3);
    }
}

} // namespace vx
