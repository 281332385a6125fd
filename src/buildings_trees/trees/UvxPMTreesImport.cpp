/*
 * Turns tree files into a list of trees placed in the project. Each load or reload calls the
 * concrete class's readTreeFile, which hands its parsing to readRanged. There the source's
 * transformation is held under a read guard, and the reader gets one acceptance test that
 * transforms a position and checks it against the group's range. Readers append the accepted
 * trees, so a list that should be replaced must be cleared first, as reloadTrees does. updateBox
 * then derives the cached extents from the list, which getMinmax hands out.
 */
#include "buildings_trees/trees/UvxPMTreesImport.h"

#include <algorithm>
#include <string_view>

#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UStoredFileNames.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "formats/dxf/UDXFReader.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UPointRowReader.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UFormatRegistry.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesImportAbstract, TvxPMTreesAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesImportNamed, TvxPMTreesImportAbstract)
VX_REGISTER_CLASS(TvxPMTreesImportXYHT, TvxPMTreesImportNamed)
VX_REGISTER_CLASS(TvxPMTreesImportDXF, TvxPMTreesImportNamed)
VX_REGISTER_CLASS(TDBTrees, TDBAbstract)
VX_REGISTER_CLASS(TvxPMTreesDBBAA, TDBAbstract)
VX_REGISTER_CLASS(TvxPMTreesImportBAA, TvxPMTreesImportAbstract)

namespace {

// Both plan coordinates of a row held a number.
constexpr uint32_t PLAN_COORDINATES = 0b011;

// One column range of a BAA layout, counted from 1.
struct TColumns {
    // Both ends are inclusive: {1, 12} is twelve characters wide.
    size_t from, to;
};
struct TBAALayout {
    TColumns x, y, species, stm, height;
};
// The initialisers follow the member order, with stm before height. In the file, version 3 has the
// height in front of the stem (61-68, then 69-75), while version 4 has the stem first (60-66, then
// 67-73), so the wrong layout would mix the two values.
constexpr TBAALayout BAA_VERSION3{{1, 12}, {14, 25}, {44, 47}, {69, 75}, {61, 68}};
constexpr TBAALayout BAA_VERSION4{{1, 12}, {14, 25}, {44, 47}, {60, 66}, {67, 73}};

// The result is a view into Aline and lives no longer than it. For {44, 47} it is substr(43, 4). A
// line that ends inside the range gives the part that is there, and one that ends before it gives
// an empty view.
std::string_view field(std::string_view Aline, const TColumns& Acolumns) {
    if (Aline.size() < Acolumns.from)
        return {};
    return Aline.substr(Acolumns.from - 1, Acolumns.to - Acolumns.from + 1);
}

} // namespace

VX_REGISTER_FORMAT(baaTrees, {"BAA", "", TFormatKind::trees, nullptr,
                              TTreesImportFactory(newTreesSource<TvxPMTreesImportBAA>)})
VX_REGISTER_FORMAT(xyhtTrees, {"XYHT", "", TFormatKind::trees, nullptr,
                               TTreesImportFactory(newTreesSource<TvxPMTreesImportXYHT>)})
VX_REGISTER_FORMAT(dxfTrees, {"DXF", "", TFormatKind::trees, nullptr,
                              TTreesImportFactory(newTreesSource<TvxPMTreesImportDXF>)})

// --- TvxPMTreesImportAbstract --------------------------------------------------------------------

TvxPMTreesImportAbstract::TvxPMTreesImportAbstract(TvxPMTreesGroupInterface* Aowner)
    : TvxPMTreesAbstract(Aowner), m_transform(newSourceTransform(getProject())) {}

// Defined here because the header only forward-declares TvxPMTransform, and the unique_ptr needs
// the complete type to delete it.
TvxPMTreesImportAbstract::~TvxPMTreesImportAbstract() = default;

// The old transformation is destroyed with its settings, so a reference taken earlier from
// getTransform must not be used afterwards. The trees are not read again here and keep their
// places until a reload.
void TvxPMTreesImportAbstract::setProject(TvxPMProjectInterface* Aproject) {
    m_transform = newSourceTransform(Aproject);
}

// The transformation is saved inside this source's tag, so a change to it counts as a change of
// the source.
bool TvxPMTreesImportAbstract::getChanged() const {
    return TvxPMTreesAbstract::getChanged() || m_transform->getChanged();
}

// The tree list belongs to the derived classes, whose reset empties it after calling this one. The
// transformation keeps its settings.
void TvxPMTreesImportAbstract::reset() {
    TvxPMTreesAbstract::reset();
    m_filename.clear();
    m_gmin.init(0.0, 0.0);
    m_gmax.init(0.0, 0.0);
}

void TvxPMTreesImportAbstract::save(TXMLTag& Axmltag) {
    TvxPMTreesAbstract::save(Axmltag);
    Axmltag.setParam("name", storedFileName(m_filename));
    saveTransformChild(Axmltag, *m_transform);
}

// The name and the transformation must be in place before readTreeFile, which uses both. The file
// is read even when the settings gave an error, and the larger code is returned: 0 and 32 give 32.
int32_t TvxPMTreesImportAbstract::load(const TXMLTag& Axmltag) {
    const int32_t code = TvxPMTreesAbstract::load(Axmltag);
    m_filename = Axmltag.getParam("name");
    loadTransformChild(Axmltag, *m_transform);
    const int32_t read = readTreeFile();
    updateBox();
    return std::max(code, read);
}

// The list is not cleared first, so this suits a source that holds no trees yet. The source is
// marked as changed even when reading fails, because it already carries the new file name.
int32_t TvxPMTreesImportAbstract::load(const std::string& Afilename) {
    m_filename = Afilename;
    const int32_t code = readTreeFile();
    updateBox();
    setChanged();
    return code;
}

// Clearing comes first because the readers append; without it every tree would be there twice.
// Trees come back active, so states set through setTreeActive are lost, and after a failed reading
// the old trees are gone.
int32_t TvxPMTreesImportAbstract::reloadTrees() {
    clearTrees();
    const int32_t code = readTreeFile();
    updateBox();
    return code;
}

// The write guard keeps the assignment apart from a reading, which holds the read guard in
// readRanged. The trees stay where they are until updateTransform.
void TvxPMTreesImportAbstract::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_transform);
    m_transform->assign(Atransform);
}

bool TvxPMTreesImportAbstract::updateTransform() {
    reloadTrees();
    return true;
}

// Both corners are written in either case. Without trees they are the zeros left by updateBox, and
// only the result false tells them from a real box at 0.
bool TvxPMTreesImportAbstract::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    gmin = m_gmin;
    gmax = m_gmax;
    return getTreeCount() > 0;
}

void TvxPMTreesImportAbstract::updateBox() {
    m_gmin.init(0.0, 0.0);
    m_gmax.init(0.0, 0.0);
    for (int32_t i = 1; i <= getTreeCount(); ++i) {
        const TFloat2d& p = getTree(i)->pos;
        // The first tree sets both corners. Starting from the zeros instead would pull the origin
        // into the box: trees from x 4500001.5 to 4500100 would get a minimum of 0.
        if (i == 1) {
            m_gmin = m_gmax = p;
            continue;
        }
        m_gmin.init(std::min(m_gmin.x, p.x), std::min(m_gmin.y, p.y));
        m_gmax.init(std::max(m_gmax.x, p.x), std::max(m_gmax.y, p.y));
    }
}

// The guard is held until Aread returns, so one file is read with one state of the transformation.
// Aread must not keep the test it is given, because that refers to locals of this method.
int32_t TvxPMTreesImportAbstract::readRanged(const std::function<int32_t(const TAccept&)>& Aread) {
    TReadGuard guard(*m_transform);
    std::unique_ptr<TTransformerInterface> transformer;
    if (!m_transform->getTransformer(transformer) || !transformer)
        return RESULT_TRANSFORM_FAILED;
    TvxPMRange range;
    if (m_owner)
        range.assign(m_owner->range());
    range.initRange();
    // The range is checked against the transformed position, so it is in project coordinates. The
    // order matters: Aplan is filled by the transformation.
    return Aread([&](double Ax, double Ay, TFloat2d& Aplan) {
        return transformer->transformxyxy(Ax, Ay, Aplan) && range.checkPoint(Aplan);
    });
}

// --- the named imports ---------------------------------------------------------------------------

void TvxPMTreesImportNamed::reset() {
    TvxPMTreesImportAbstract::reset();
    m_trees.reset();
}

// Only x and y are transformed; the height is stored as read. A row outside the range is dropped
// silently and does not count as a skipped row.
int32_t TvxPMTreesImportXYHT::readTreeFile() {
    return readRanged([this](const TAccept& Aaccept) {
        return readRows(m_filename, [&](const TFloat3d& Apoint, const std::string& Atype) {
            TFloat2d plan{};
            if (Aaccept(Apoint.x, Apoint.y, plan))
                m_trees.add(Atype, plan.x, plan.y, Apoint.z, 0.0, true, 0, 0);
        });
    });
}

int32_t TvxPMTreesImportXYHT::readRows(
    const std::string& Afilename,
    const std::function<void(const TFloat3d& Apoint, const std::string& Atype)>& Atree) {
    return readPointRows(
        Afilename,
        [&](TPointRowReader& Arows, int64_t) {
            // The result has one bit per field that held a number. With an unreadable y it is
            // 0b101, which masks to 0b001, and the row is skipped; an unreadable height alone does
            // not exclude the row.
            TFloat3d p;
            // A row without a position would stand at 0: it is left out and counted.
            if ((Arows.readRowFields(3, p) & PLAN_COORDINATES) != PLAN_COORDINATES)
                return POINT_ROW_SKIPPED;
            // The type is the whole rest of the line, so it may contain blanks, as in "Acer
            // campestre".
            TParser& parser = Arows.parser();
            parser.skipColumn();
            std::string type = parser.getToChars("\r\n");
            stripQuotes(type, '"');
            Atree(p, type);
            return RESULT_OK;
        },
        true);
}

// Trees are added layer by layer, and within a layer as points, line ends and polyline vertices.
// An error from the reader returns before any tree is added.
int32_t TvxPMTreesImportDXF::readTreeFile() {
    return readRanged([this](const TAccept& Aaccept) {
        TDXFReader reader;
        const int32_t code = reader.load(m_filename, true);
        if (code != 0)
            return code;
        for (int32_t i = 1; i <= reader.maxind(); ++i) {
            const TDXFReaderData& layer = *reader.getItemData(i);
            const std::string type = layer.layer ? layer.layer : "";
            const auto take = [&](double Ax, double Ay) {
                TFloat2d plan{};
                if (Aaccept(Ax, Ay, plan))
                    m_trees.add(type, plan.x, plan.y, 0.0, 0.0, true, 0, 0);
            };
            // Either list may be null when the layer has no such elements. A line contributes its
            // ends as separate entries, each becoming a tree of height 0.
            for (const TDBFloat3d* list : {layer.vertices, layer.lines})
                for (int32_t k = 1; list && k <= list->maxind(); ++k)
                    take(list->getItemData(k)->x, list->getItemData(k)->y);
            for (int32_t k = 1; layer.polylines && k <= layer.polylines->maxind(); ++k) {
                const TDXFLayerPolyline& polyline = *layer.polylines->getItemData(k)->polyline;
                for (int32_t v = 1; v <= polyline.maxind(); ++v)
                    take(polyline.getItemData(v)->vertex.x, polyline.getItemData(v)->vertex.y);
            }
        }
        return RESULT_OK;
    });
}

// --- BAA -----------------------------------------------------------------------------------------

void TDBTrees::add(int32_t Atyp, double Ax, double Ay, double Ahgt, double Astm) {
    TDBTreesData data{};
    data.typ = Atyp;
    data.pos.init(makeFloat2d(Ax, Ay), 0.0);
    data.hgt = Ahgt;
    data.stm = Astm;
    addItem(&data);
}

int32_t TDBTrees::loadbaa(const std::string& Afilename) {
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    // The list may already hold trees, so whether the file had data is judged by what this call
    // adds.
    const int32_t before = maxind();
    TRowsWithoutNumber skipped(Afilename);
    bool cut = false;
    try {
        TParser parser(file, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        parser.evalCardHeader();
        const int32_t version = strToInt(trimView(parser.version()));
        // With another version the layout stays null: the rows are still walked to find a cut end,
        // but none is stored or counted, and the result is RESULT_NO_DATA.
        const TBAALayout* layout = version == 3 ? &BAA_VERSION3 : version == 4 ? &BAA_VERSION4 : nullptr;
        parser.skipComment();
        while (!parser.atEnd()) {
            const std::string line = parser.getToChars("\r\n");
            // Every row ends with a line end: one that ends the file without it was cut off
            // there, and the trees behind it are lost.
            if (parser.sneakChar() == U'\r')
                parser.skipChar();
            // getToChars stops in front of the line end. With the '\r' skipped, a complete row
            // still has its '\n' ahead, so being at the end here means that it is missing.
            if (parser.atEnd() && !line.empty())
                cut = true;
            if (!line.empty() && layout) {
                double x = 0.0, y = 0.0;
                const std::string_view fx = trimView(field(line, layout->x));
                const std::string_view fy = trimView(field(line, layout->y));
                // A line without a position would put a tree at 0: it is left out and counted.
                if (fx.empty() || fy.empty() || !tryStrToFloat(fx, x) || !tryStrToFloat(fy, y))
                    skipped.count();
                else
                    add(strToInt(trimView(field(line, layout->species))), x, y,
                        strToFloat(trimView(field(line, layout->height))),
                        strToFloat(trimView(field(line, layout->stm))));
            }
            // Consumes the line end that getToChars left; without this the loop would stand still.
            // Comments are skipped before the next end test, so that they are never taken for
            // rows.
            parser.skipLine();
            parser.skipComment();
        }
    } catch (const std::exception&) {
        return RESULT_BAD_FORM;
    }
    // Read errors can arise while parsing, so the file is asked again. The cut is tested before
    // the count, so a cut file is reported as such even if no tree was read.
    if (file.error() != 0)
        return file.error();
    if (cut)
        return RESULT_READ_SHORT;
    return maxind() == before ? RESULT_NO_DATA : RESULT_OK;
}

// The cards give no end height, so the default is set here.
void TvxPMTreesDBBAA::add(int32_t Atyp, double Ax, double Ay, double Ahgt, double Astm) {
    TvxPMTreesDBBAAData data{};
    data.typ = Atyp;
    data.geometry.active = true;
    data.geometry.pos.init(Ax, Ay);
    data.geometry.hgt = Ahgt;
    data.geometry.hgtend = TREE_DEFAULT_END_HEIGHT;
    data.stm = Astm;
    addItem(&data);
}

void TvxPMTreesImportBAA::reset() {
    TvxPMTreesImportAbstract::reset();
    m_trees.reset();
}

void TvxPMTreesImportBAA::getTreeType(int32_t Aind, TvxPMTreeType& tree) const {
    tree.set(std::to_string(m_trees.getItemData(Aind)->typ));
}

// The file goes into a local list first, so a file that is cut or malformed halfway leaves no
// trees in m_trees. The code is settled before the range is applied: a good file with all its
// trees outside the range gives RESULT_OK and an empty list.
int32_t TvxPMTreesImportBAA::readTreeFile() {
    return readRanged([this](const TAccept& Aaccept) {
        TDBTrees read;
        const int32_t code = read.loadbaa(m_filename);
        if (code != 0)
            return code;
        for (int32_t i = 1; i <= read.maxind(); ++i) {
            const TDBTreesData& tree = *read.getItemData(i);
            TFloat2d plan{};
            if (Aaccept(tree.pos.x, tree.pos.y, plan))
                m_trees.add(tree.typ, plan.x, plan.y, tree.hgt, tree.stm);
        }
        return RESULT_OK;
    });
}

} // namespace vx
