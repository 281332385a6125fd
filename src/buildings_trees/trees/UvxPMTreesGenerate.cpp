/*
 * Turns the active trees whose type has a resource model into an XML tree file or into instances
 * in a scene node. Both ways run through forModelTrees, which filters the trees while the caller
 * holds the source's read lock. For the file, the constructor prepares three loose tags,
 * generate() adds one source per call, and save() hands the tags to the file's root, so nothing
 * can be generated after it. For the preview, the group overload passes its active sources to the
 * source overload, which places one scaled and turned instance per tree.
 */
#include "buildings_trees/trees/UvxPMTreesGenerate.h"

#include <cmath>
#include <numbers>

#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesInterface.h"
#include "core/UEncodingEncoder.h"
#include "core/UOutputPublisher.h"
#include "core/URandom.h"
#include "core/UResultCodes.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "project/UvxPMProjectInterface.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// Positions and heights in the tree file: centimetres are enough for a tree.
constexpr int32_t TREE_FILE_DIGITS = 2;

bool hasModel(const TvxPMTreesConvertTableData& Aentry) {
    return Aentry.rid.length > 0;
}

// Calls Atree with every active tree of Atrees whose type has a model, in their order, and
// the conversion entry naming the model. The caller holds the source's read lock.
template <class Visit>
void forModelTrees(TvxPMTreesAbstract& Atrees, const Visit& Atree) {
    // Trees are numbered from 1 up to and including the count.
    for (int32_t i = 1; i <= Atrees.getTreeCount(); ++i) {
        const TvxPMTreeGeometryData& tree = *Atrees.getTree(i);
        if (!tree.active)
            continue;
        TvxPMTreeType type{};
        Atrees.getTreeType(i, type);
        const TvxPMTreesConvertTableData* entry = nullptr;
        // hasModel goes along as the check, so an entry with an empty rid counts as no entry and
        // its trees are passed over.
        if (Atrees.getTableEntry(type.get(), hasModel, entry))
            Atree(tree, *entry);
    }
}

} // namespace

// --- TvxPMTreesGenerate ---------------------------------------------------------------------

TvxPMTreesGenerate::TvxPMTreesGenerate(const TFloat3d& Azero, const std::string& Afilename)
    : m_zero(Azero), m_filename(Afilename), m_tgparam(std::make_unique<TXMLTag>("globalparam")),
      m_ttype(std::make_unique<TXMLTag>("list")), m_ttrees(std::make_unique<TXMLTag>("list")) {
    // The origin is written without a digit limit, unlike the tree positions: it is added back to
    // every position, so rounding it would shift the whole forest.
    TXMLTag& origin = *m_tgparam->newChild("originpoint");
    origin.setParamFloat("x", Azero.x);
    origin.setParamFloat("y", Azero.y);
    m_ttype->setParam("type", "treetypes");
    m_ttrees->setParam("type", "ltrees");
}

TvxPMTreesGenerate::~TvxPMTreesGenerate() = default;

bool TvxPMTreesGenerate::canceled() const {
    return m_cancel && m_cancel->cancel();
}

TvxPMTreesGenerate::TTreeType& TvxPMTreesGenerate::getTreeType(const std::string& Atype,
                                                               const std::string& Arid) {
    // One call both looks up and inserts. Id 0 and the null list are only placeholders for a new
    // pair. The reference handed out stays valid when later pairs are added, since a map does not
    // move its elements.
    auto [found, made] = m_types.try_emplace({Atype, Arid}, TTreeType{0, nullptr});
    if (made) {
        // Ids count from 1 in the order of first use, and the "treetype" element is written in the
        // same step, so each id used by a tree list is declared once.
        found->second.id = ++m_lid;
        TXMLTag& treetype = *m_ttype->newChild("treetype");
        treetype.setParamInt("id", m_lid);
        treetype.setParam("name", Atype);
        treetype.setParam("rid", Arid);
    }
    return found->second;
}

void TvxPMTreesGenerate::generate() {
    if (!m_trees || canceled())
        return;
    TvxPMTreesAbstract& trees = *m_trees;
    // Held for the whole walk, because the callback gets references to the source's own trees and
    // entries.
    TReadGuard guard(trees);
    const std::string sourcefile = trees.getSourceFile();
    if (!sourcefile.empty())
        m_tgparam->newChild("sourcefile")->setParam("name", sourcefile);
    forModelTrees(trees, [this](const TvxPMTreeGeometryData& tree, const TvxPMTreesConvertTableData& entry) {
        TTreeType& type = getTreeType(entry.typ.get(), entry.rid.get());
        // The list is made with the first tree of its type and model and found again through the
        // stored pointer, also by later sources: their trees join the same list.
        if (!type.list) {
            type.list = m_ttrees->newChild("list");
            type.list->setParam("type", "trees");
            type.list->setParamInt("treetype", type.id);
        }
        TXMLTag& element = *type.list->newChild("tree");
        element.setParamFloat("x", tree.pos.x - m_zero.x, TREE_FILE_DIGITS);
        element.setParamFloat("y", tree.pos.y - m_zero.y, TREE_FILE_DIGITS);
        // The tree's own height wins over the default of its type. With neither, "h" is left out
        // instead of being written as 0.
        if (std::fabs(tree.hgt) > TREE_HEIGHT_EPS)
            element.setParamFloat("h", tree.hgt, TREE_FILE_DIGITS);
        else if (entry.heightDefined)
            element.setParamFloat("h", entry.height, TREE_FILE_DIGITS);
        if (tree.tag > 0)
            element.setParamInt("tag", tree.tag);
    });
}

int32_t TvxPMTreesGenerate::save(const std::string& Afilename) {
    TXMLFile file;
    file.createRoot(PROJECT_APPLICATION, programVersion(false), programBuildId(), true);
    TXMLTag& root = *file.getRoot();
    // The tags change owner here and die with the local file, which would leave the list pointers
    // in m_types dangling; hence the map is cleared below.
    root.addChild(std::move(m_tgparam));
    root.addChild(std::move(m_ttype));
    root.addChild(std::move(m_ttrees));
    m_types.clear();
    // The written file replaces the earlier one, or a link of its name, only when complete.
    int32_t result = RESULT_CANNOT_CREATE;
    const bool published = publishFile(Afilename, [&](const std::string& Apath) {
        result = file.write(Apath, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding());
        return result == 0;
    });
    // Two failures need a code of their own: when the writer never ran, result still has its
    // starting value; when it wrote well but publishing failed, result is 0 and must not be
    // returned as success.
    return published ? 0 : result != 0 ? result : RESULT_CANNOT_CREATE;
}

// --- TvxPMTreesGenerateNode -----------------------------------------------------------------

TvxPMTreesGenerateNode::~TvxPMTreesGenerateNode() {
    if (!m_project)
        return;
    TvxPMProjectResourceManager& resman = m_project->getResman();
    TWriteGuard guard(resman);
    resman.freeGrid();
}

TMatrix TvxPMTreesGenerateNode::placement(const TFloat3d& Aposition, double Aheight, double AmodelHeight,
                                          double Aangle) {
    // A flat model has no height to stretch to the tree's: it keeps its own size.
    const double a = std::fabs(Aheight) < TREE_HEIGHT_EPS || std::fabs(AmodelHeight) < TREE_HEIGHT_EPS
                         ? 1.0
                         : Aheight / AmodelHeight;
    // The matrix is stored column by column, with the position in 12 to 14; entries not set stay
    // 0. With a scale of 2 and a quarter turn, [1] is 2 and [4] is -2, so the model's x axis
    // points along y at double length.
    TMatrix matrix{};
    matrix[0] = static_cast<float>(a * std::cos(Aangle));
    matrix[1] = static_cast<float>(a * std::sin(Aangle));
    matrix[4] = static_cast<float>(-a * std::sin(Aangle));
    matrix[5] = static_cast<float>(a * std::cos(Aangle));
    matrix[10] = static_cast<float>(a);
    matrix[12] = static_cast<float>(Aposition.x);
    matrix[13] = static_cast<float>(Aposition.y);
    matrix[14] = static_cast<float>(Aposition.z);
    matrix[15] = 1.0F;
    return matrix;
}

int32_t TvxPMTreesGenerateNode::generate(TvxPMTreesGroup& Atrees, ToglNode& node) {
    int32_t result = 0;
    TReadGuard guard(Atrees);
    for (int32_t i = 1; i <= Atrees.getTreesCount(); ++i) {
        TvxPMTreesAbstract& trees = *Atrees.getTrees(i);
        bool active;
        {
            // The source's lock ends with this block, before the overload below takes it again for
            // itself.
            TReadGuard source(trees);
            active = trees.active();
        }
        if (!active)
            continue;
        // A source that fails does not stop the others; its code is kept and a later success does
        // not clear it.
        if (const int32_t code = generate(trees, node); code != 0)
            result = code;
    }
    return result;
}

int32_t TvxPMTreesGenerateNode::generate(TvxPMTreesAbstract& Atrees, ToglNode& node) {
    TFloat3d zero{};
    TGridInterface* grid = nullptr;
    if (m_project) {
        zero = *m_project->getZero();
        TvxPMProjectResourceManager& resman = m_project->getResman();
        TWriteGuard guard(resman);
        grid = resman.getGrid();
    }
    {
        TReadGuard guard(Atrees);
        forModelTrees(Atrees, [&](const TvxPMTreeGeometryData& tree,
                                  const TvxPMTreesConvertTableData& entry) {
            // A model that cannot be loaded costs only its own trees. The return leaves the
            // callback, not the walk.
            ToglObject* model = node.objects()->loadItemFromResource(entry.rid.get());
            if (!model)
                return;
            TFloat3d position = makeFloat3d(tree.pos.x - zero.x, tree.pos.y - zero.y, 0.0);
            // Off the terrain a tree stands at 0, as without one: an undefined height would
            // spoil the bounds of the whole node and drop every tree from view.
            if (grid && grid->isDefined(position.x, position.y))
                position.z = grid->getHeight(position.x, position.y);
            // The height is measured from the bottom of the box to its top, so a model that does
            // not start at z = 0 is still scaled by its true height.
            const TBBox3d& box = model->getBoundBox();
            // The angle is drawn only once the model is there, so skipped trees use up no random
            // number. A draw of 0.125 gives an eighth of a turn.
            const double angle = randomUniform() * 2.0 * std::numbers::pi;
            node.addSearchStaticMulti(model, placement(position, tree.hgt, box.maxZ() - box.minZ(), angle));
        });
    }
    // The whole node is asked, not this source's share: a source that adds nothing still succeeds
    // when an earlier one has filled the node.
    return node.contents()->hasData() ? RESULT_OK : RESULT_UNSUPPORTED;
}

} // namespace vx
