/*
 * Gives shared objects a block name and a layer name, declares the blocks to the DXF writer and
 * later writes inserts that refer to them. addBlocks has to run first: it fills the sorted table
 * and m_declared, which keeps the declaration order that the table loses. Both insertBlock
 * versions find the object through getBlock and write nothing when it has no entry; the one with a
 * matrix takes its angle and scales from decompose.
 */
#include "formats/dxf/UDXFObjectBlocks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/UDBSort.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UoglMetadataInterface.h"
#include "formats/dxf/UDXFFile.h"

namespace vx {

VX_REGISTER_CLASS(TDXFObjectBlocks, TDBAbstractSortObject)

TDXFObjectBlocks::TDXFObjectBlocks(int32_t Aautoinc)
    : TDBAbstractSortObject(sizeof(TDXFObjectBlocksData), Aautoinc) {}

TDXFObjectBlocks::~TDXFObjectBlocks() {
    // Done here because the base destructor can no longer reach this class's resetItem, which
    // frees the text copies.
    reset();
}

void TDXFObjectBlocks::reset() {
    m_declared.clear();
    TDBAbstractSortObject::reset();
}

void TDXFObjectBlocks::resetItem(void* Aitem) {
    auto* item = static_cast<PDXFObjectBlocksData>(Aitem);
    freeTextCopy(item->layerName);
    freeTextCopy(item->blocName);
}

void TDXFObjectBlocks::addBlocks(TDXFFile& Adxf, const TDBSortObjectInt64Map& Aprototypes,
                                 const TDXFObjectMetadataLookup& Ametadata) {
    // Exports share one block per prototype, often thousands: names are looked up in a set.
    std::unordered_set<std::string> names;
    // Names given out by earlier calls stay reserved, so a second call cannot declare the same
    // block name again.
    for (int32_t i = 1; i <= maxind(); ++i)
        names.insert(getItemData(i)->blocName);
    // The map holds the objects by address, which changes from run to run; its values
    // number the prototypes in the order the export met them, and so do the names.
    std::vector<const TDBSortObjectInt64MapData*> prototypes;
    for (int32_t i = 1; i <= Aprototypes.maxind(); ++i)
        prototypes.push_back(Aprototypes.getItemData(i));
    std::stable_sort(prototypes.begin(), prototypes.end(),
                     [](const auto* Aa, const auto* Ab) { return Aa->data < Ab->data; });
    for (const TDBSortObjectInt64MapData* prototype : prototypes) {
        TObject* object = prototype->id;
        const ToglMetadataInterface* metadata = Ametadata ? Ametadata(object) : nullptr;
        const std::string base = metadata ? metadata->getInfo(0) : guidToPlainStr(newGuid());
        const std::string name = TDXFFile::clearBlocName(base);
        std::string unique = name;
        // Three prototypes whose cleaned name is Tree become Tree, Tree 1 and Tree 2. Each
        // candidate is tested again, since Tree 1 may itself be another object's name.
        for (int32_t counter = 1; names.contains(unique); ++counter)
            unique = name + " " + std::to_string(counter);
        names.insert(unique);
        // Only the block name is made unique; objects with equal names share a layer name.
        TDXFObjectBlocksData item{object, newTextCopy(TDXFFile::clearName(base)), newTextCopy(unique)};
        addItem(&item);
        m_declared.push_back(object);
        Adxf.tablesBlock(unique);
    }
}

PDXFObjectBlocksData TDXFObjectBlocks::getDeclared(int32_t Aind) {
    // Goes through the object, not a stored index, because later additions shift positions in the
    // sorted table. Aind must lie between 1 and the number of declared blocks.
    return getBlock(m_declared[Aind - 1]);
}

PDXFObjectBlocksData TDXFObjectBlocks::getBlock(const TObject* Arefobj) {
    const int32_t ind = getIndex(Arefobj);
    return ind > 0 ? getItemData(ind) : nullptr;
}

bool TDXFObjectBlocks::insertBlock(TDXFFile& Adxf, const TObject* Arefobj) {
    const PDXFObjectBlocksData entry = getBlock(Arefobj);
    if (!entry)
        return false;
    Adxf.blockInsert(entry->blocName, 0, 0, 0, 1, 1, 0);
    return true;
}

void TDXFObjectBlocks::decompose(const TMatrix& Amatrix, double& Aangle, double& AscaleX, double& AscaleY) {
    const TMatrix& m = Amatrix;
    // With m[0] near zero the angle is fixed at 90 degrees and the signs below make up for it. A
    // turn by -90 degrees (m[0] = 0, m[1] = -1, m[4] = 1, m[5] = 0) gives 90 degrees with both
    // scales -1, which is the same placement.
    const double a = std::fabs(m[0]) > 1e-8 ? static_cast<double>(std::atan2(m[1], m[0])) : M_PI / 2;
    const double dx = std::hypot(m[0], m[1]);
    const double dy = std::hypot(m[4], m[5]);
    // A scale is negative when the axis image points away from the turned axis.
    auto sign = [](double Aux, double Auy, double Amx, double Amy) {
        const double toward = std::hypot(Aux - Amx, Auy - Amy);
        const double away = std::hypot(Aux + Amx, Auy + Amy);
        return toward > away ? -1.0 : 1.0;
    };
    AscaleX = dx * sign(dx * std::cos(a), dx * std::sin(a), m[0], m[1]);
    AscaleY = dy * sign(-dy * std::sin(a), dy * std::cos(a), m[4], m[5]);
    Aangle = a * 180 / M_PI;
}

bool TDXFObjectBlocks::insertBlock(TDXFFile& Adxf, const TObject* Arefobj, const TMatrix& Amatrix) {
    const PDXFObjectBlocksData entry = getBlock(Arefobj);
    if (!entry)
        return false;
    double angle = 0, sx = 1, sy = 1;
    decompose(Amatrix, angle, sx, sy);
    Adxf.blockInsert(entry->blocName, Amatrix[12], Amatrix[13], Amatrix[14], sx, sy, angle);
    return true;
}

} // namespace vx
