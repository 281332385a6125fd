// The contract channel's services: the channel end and the contracts it hands out, read
// field by field in the shapes the binding gives them.

#include <cstring>

#include "core/UBBox.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/contracts_services.h"
#include "morvex/catalogue/contracts_tags.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/contracts/ContractChannel.h"

namespace vx::morvex {

namespace {

using contracts::TContractData;
using contracts::TMvxContract;
using contracts::TMvxContractChannel;
using contracts::TProjection;

// The services below test the result: without a channel they do nothing or return 0.
std::shared_ptr<TMvxContractChannel> channelOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxContractChannel>(Aself, MVX_CLASS_TContractChannel);
}

std::shared_ptr<TMvxContract> contractOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxContract>(Aself, MVX_CLASS_TContract);
}

// The data of a contract; an empty one for a reference that is none.
const TContractData& dataOf(const std::shared_ptr<TMvxContract>& Acontract) {
    // Static because a reference to it is returned. It lets the getters read fields without
    // testing for a missing contract first.
    static const TContractData empty;
    return Acontract ? Acontract->data() : empty;
}

// An empty path gives 0 and no location object, so the caller can tell that the contract names no
// file.
MvxRef locationOrNil(const std::string& Apath) {
    return Apath.empty() ? 0 : newRef<TMvxLocation>(Apath);
}

MvxRef colorOf(const std::array<double, 4>& Acolor) {
    return color4CreateRGBA(Acolor[0], Acolor[1], Acolor[2], Acolor[3]);
}

// Shared by all services that report a projection. The texts are new references handed over
// through replaceSlot; the meridian is a plain number.
void projectionOut(const TProjection& Aprojection, MvxRef* aimPlanSystem, double* aimMeridian,
                   MvxRef* aimNTv2) {
    replaceSlot(aimPlanSystem, newText8(Aprojection.planSystem));
    *aimMeridian = Aprojection.meridian;
    replaceSlot(aimNTv2, newText8(Aprojection.ntv2));
}

// The source at Aindex of a list, or null outside it.
template <class T>
const T* sourceAt(const std::vector<T>& Alist, int32_t Aindex) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // empty list gives null for any index.
    return Aindex >= 0 && static_cast<size_t>(Aindex) < Alist.size() ? &Alist[static_cast<size_t>(Aindex)]
                                                                     : nullptr;
}

// A source of one file into the out slots; nothing for an index outside its list.
void fileSourceOut(const contracts::TFileSource* Asource, MvxRef* aimPlanSystem, double* aimMeridian,
                   MvxRef* aimNTv2, MvxRef* aimFile) {
    // The out slots keep what they held, so a caller must stay below the matching count to know
    // that they were filled.
    if (Asource == nullptr)
        return;
    projectionOut(Asource->projection, aimPlanSystem, aimMeridian, aimNTv2);
    replaceSlot(aimFile, locationOrNil(Asource->file));
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeContractChannel() {
    return std::make_shared<TMvxContractChannel>();
}

// Sets the client type, from which open derives the name it serves, and opens nothing yet. That
// leaves room to add data roots before contractChannelOpen; after it comes contractChannelOnFrame,
// again and again, with contractChannelTakeNext fetching what arrived.
MvxRef contractChannelGet(MvxRef AclientType) {
    const std::string type = text8(AclientType);
    if (type.empty())
        return 0;
    auto channel = std::make_shared<TMvxContractChannel>();
    channel->setClientType(type);
    return THandleTable::instance().add(std::move(channel));
}

// Roots add up over the calls, and the first one replaces the home folder, which counts while
// there is none. A root added late also counts for contracts already waiting, since their files
// are checked again when they are taken.
void contractChannelAddDataRoot(MvxRef Aself, MvxRef Afolder) {
    if (auto channel = channelOf(Aself))
        channel->addDataRoot(text16Utf8(Afolder));
}

int32_t contractChannelOpen(MvxRef Aself) {
    auto channel = channelOf(Aself);
    // Also 1 when the channel was open already.
    return channel && channel->open() ? 1 : 0;
}

// New senders and messages are picked up here and nowhere else, so it has to be called regularly.
// It does not wait: if another thread is using the channel, the call does nothing and the next one
// catches up.
void contractChannelOnFrame(MvxRef Aself) {
    if (auto channel = channelOf(Aself))
        channel->pump();
}

// Contracts still waiting are answered as failed. One already taken stays readable, but its
// connection is dropped and its later answers go nowhere.
void contractChannelClose(MvxRef Aself) {
    if (auto channel = channelOf(Aself))
        channel->close();
}

// Set once a sender's exit message has been handled in a frame call. The channel stays open until
// the caller closes it.
int32_t contractChannelExitRequested(MvxRef Aself) {
    auto channel = channelOf(Aself);
    return channel && channel->exitRequested() ? 1 : 0;
}

int32_t contractChannelHasPending(MvxRef Aself) {
    auto channel = channelOf(Aself);
    return channel && channel->hasPending() ? 1 : 0;
}

// Can return 0 although contractChannelHasPending said 1, when the files of the waiting contracts
// no longer pass the check. The contract belongs to the caller, and giving it up without an answer
// reports a failure to the sender.
MvxRef contractChannelTakeNext(MvxRef Aself) {
    auto channel = channelOf(Aself);
    return channel ? channel->takeNext() : 0;
}

// Has no connection, so progress and final answers sent through such a contract do nothing.
std::shared_ptr<TMvxGenericObject> makeContract() {
    return std::make_shared<TMvxContract>();
}

MvxRef contractName(MvxRef Aself) {
    return newText16(dataOf(contractOf(Aself)).name);
}

MvxRef contractResID(MvxRef Aself) {
    return newText8(dataOf(contractOf(Aself)).resId);
}

MvxRef contractResourceFile(MvxRef Aself) {
    return locationOrNil(dataOf(contractOf(Aself)).resourceFile);
}

void contractSourceProjection(MvxRef Aself, MvxRef* aimPlanSystem, double* aimMeridian, MvxRef* aimNTv2) {
    projectionOut(dataOf(contractOf(Aself)).source, aimPlanSystem, aimMeridian, aimNTv2);
}

void contractTargetProjection(MvxRef Aself, MvxRef* aimPlanSystem, double* aimMeridian, MvxRef* aimNTv2) {
    projectionOut(dataOf(contractOf(Aself)).target, aimPlanSystem, aimMeridian, aimNTv2);
}

MvxRef contractOrigin(MvxRef Aself) {
    const auto& origin = dataOf(contractOf(Aself)).origin;
    return newRef<TMvxPoint2>(MvxPoint2{origin[0], origin[1]});
}

void contractBorder(MvxRef Aself, int32_t* aimExcludeIntersectedSectors, MvxRef* aimPolygon,
                    MvxRef* aimRect) {
    const TContractData& data = dataOf(contractOf(Aself));
    *aimExcludeIntersectedSectors = data.excludeIntersectedSectors ? 1 : 0;
    const MvxRef polygon = polygon2DCreate();
    for (const auto& [x, y] : data.polygon) {
        // The loop gives up its own reference to each point once the point has been added.
        const MvxRef point = newRef<TMvxPoint2>(MvxPoint2{x, y});
        chain2Add(polygon, point);
        THandleTable::instance().release(point);
    }
    replaceSlot(aimPolygon, polygon);
    // The middle two values change places: a rect of 10, 20, 30, 40 fills the box as 10, 30, 20,
    // 40. Without a contract the box is marked empty, so that it does not pass for a real border.
    replaceSlot(aimRect, newRef<TMvxBox2>(MvxBox2{data.rect[0], data.rect[2], data.rect[1], data.rect[3],
                                                  contractOf(Aself) ? BBOX_DEFINED : BBOX_EMPTY}));
}

void contractQuality(MvxRef Aself, double* aimCellx, double* aimCelly, double* aimSectorX, double* aimSectorY,
                     double* aimResolutionX, double* aimResolutionY) {
    const auto& quality = dataOf(contractOf(Aself)).quality;
    // The order of this list is the order of the values in quality: cell, sector, resolution, each
    // x before y. Changing one without the other mixes them up silently.
    double* const out[6] = {aimCellx, aimCelly, aimSectorX, aimSectorY, aimResolutionX, aimResolutionY};
    for (size_t i = 0; i < 6; ++i)
        *out[i] = quality[i];
}

MvxRef contractRuleDefinitionFile(MvxRef Aself) {
    return locationOrNil(dataOf(contractOf(Aself)).ruleDefinitionFile);
}

int32_t contractNumEnvironmentSources(MvxRef Aself) {
    return static_cast<int32_t>(dataOf(contractOf(Aself)).environments.size());
}

void contractEnvironmentSourceAt(MvxRef Aself, MvxRef* aimPlanSystem, double* aimMeridian, MvxRef* aimNTv2,
                                 MvxRef* aimFile, MvxRef* aimRuleRoot, int32_t Aindex) {
    // Held in a local because source points into the contract's data and must stay valid to the
    // end.
    auto contract = contractOf(Aself);
    const auto* source = sourceAt(dataOf(contract).environments, Aindex);
    if (source == nullptr)
        return;
    projectionOut(source->projection, aimPlanSystem, aimMeridian, aimNTv2);
    replaceSlot(aimFile, locationOrNil(source->file));
    TMvxGuidBytes bytes{};
    // The id is copied byte by byte as it lies in memory, with no field reordered. Should the two
    // sizes ever differ, the build stops here before memcpy could read or write past an end.
    static_assert(sizeof(bytes) == sizeof(source->ruleRoot));
    std::memcpy(bytes.bytes, &source->ruleRoot, sizeof(bytes));
    replaceSlot(aimRuleRoot, newRef<TMvxGuid>(bytes));
}

MvxRef contractImageDefaultColor(MvxRef Aself) {
    return colorOf(dataOf(contractOf(Aself)).imageDefaultColor);
}

int32_t contractNumImageSources(MvxRef Aself) {
    return static_cast<int32_t>(dataOf(contractOf(Aself)).images.size());
}

void contractImageSourceAt(MvxRef Aself, MvxRef* aimPlanSystem, double* aimMeridian, MvxRef* aimNTv2,
                           MvxRef* aimImageFile, MvxRef* aimGeoRefFile, double* aimAlpha,
                           int32_t* aimHasTransparentColor, MvxRef* aimTransparentColor,
                           uint8_t* aimColorTolerance, int32_t Aindex) {
    auto contract = contractOf(Aself);
    const auto* source = sourceAt(dataOf(contract).images, Aindex);
    if (source == nullptr)
        return;
    projectionOut(source->projection, aimPlanSystem, aimMeridian, aimNTv2);
    replaceSlot(aimImageFile, locationOrNil(source->imageFile));
    replaceSlot(aimGeoRefFile, locationOrNil(source->geoRefFile));
    *aimAlpha = source->alpha;
    *aimHasTransparentColor = source->hasTransparentColor ? 1 : 0;
    // A colour object is made just when the flag is set; otherwise the slot gets 0, so the flag is
    // to be tested first. The tolerance is written in both cases.
    replaceSlot(aimTransparentColor, source->hasTransparentColor ? colorOf(source->transparentColor) : 0);
    *aimColorTolerance = source->colorTolerance;
}

int32_t contractNumPointSources(MvxRef Aself) {
    return static_cast<int32_t>(dataOf(contractOf(Aself)).points.size());
}

void contractPointSourceAt(MvxRef Aself, MvxRef* aimPlanSystem, double* aimMeridian, MvxRef* aimNTv2,
                           MvxRef* aimFile, int32_t Aindex) {
    // Keeps the contract alive while fileSourceOut reads the source inside it.
    auto contract = contractOf(Aself);
    fileSourceOut(sourceAt(dataOf(contract).points, Aindex), aimPlanSystem, aimMeridian, aimNTv2, aimFile);
}

int32_t contractNumBuildingSources(MvxRef Aself) {
    return static_cast<int32_t>(dataOf(contractOf(Aself)).buildings.size());
}

void contractBuildingSourceAt(MvxRef Aself, MvxRef* aimPlanSystem, double* aimMeridian, MvxRef* aimNTv2,
                              MvxRef* aimFile, int32_t Aindex) {
    auto contract = contractOf(Aself);
    fileSourceOut(sourceAt(dataOf(contract).buildings, Aindex), aimPlanSystem, aimMeridian, aimNTv2, aimFile);
}

// May be sent any number of times before the final answer, since it does not finish the contract.
void contractSendProgress(MvxRef Aself, int32_t Amin, int32_t Amax, int32_t Acurrent) {
    if (auto contract = contractOf(Aself))
        contract->progress(Amin, Amax, Acurrent);
}

// Handled, failed and failed with detail share one finish: the first of them to be called is sent,
// and later ones are ignored.
void contractSendHandled(MvxRef Aself) {
    if (auto contract = contractOf(Aself))
        contract->finish(contracts::handledMessage());
}

void contractSendFailed(MvxRef Aself, MvxRef Areason) {
    if (auto contract = contractOf(Aself))
        contract->finish(contracts::failedMessage(text16Utf8(Areason), {}));
}

void contractSendFailedDetail(MvxRef Aself, MvxRef Areason, MvxRef Adetail) {
    if (auto contract = contractOf(Aself))
        contract->finish(contracts::failedMessage(text16Utf8(Areason), text16Utf8(Adetail)));
}

} // namespace vx::morvex
