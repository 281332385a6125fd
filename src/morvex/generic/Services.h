#pragma once

// Services that replace the generic answer of single catalogue methods; the generated
// dispatch calls them by the names the catalogue gives.

#include <cstdint>
#include <memory>

#include "morvex/generic/GenericObject.h"

namespace vx::morvex {

// The object a service class needs for AclassTag, null when the generic object serves.
std::shared_ptr<TMvxGenericObject> makeServiceObject(int32_t AclassTag);

// Object ids: a class and an instance GUID; the empty id has neither.
int64_t objectIdType(int64_t Aid);
int64_t objectIdInstance(int64_t Aid);
int32_t objectIdCompare(int64_t Alhs, int64_t Arhs);
int32_t objectIdIsEqual(int64_t Alhs, int64_t Arhs);
int64_t objectIdEmpty();
int32_t objectIdIsEmpty(int64_t Aid);

// Object trees of projects and tree facets.
int64_t treeOf(int64_t Aowner);
int32_t treeCanDrop(int64_t Aowner, int64_t AparentID, int64_t AchildID);
void treeDrop(int64_t Aowner, int64_t AparentID, int64_t AchildID);
void treeDropBefore(int64_t Aowner, int64_t AchildID, int64_t AchildBeforeID);

// Objects held by a project or container: the objects whose ids its tree holds.
int64_t holderFindByGuid(int64_t Aself, int64_t AinstanceID);
int64_t holderFindById(int64_t Aself, int64_t Aid);
void holderAllObjects(int64_t Aself, int64_t* AaimObjects);
void holderAllIdsByComponent(int64_t Aself, int64_t* AaimObjectIDs, int32_t AcomponentType);

// Derived objects: current after a successful update, until invalidated.
int32_t updatableIsUpToDate(int64_t Aself);
int32_t updatableTryUpdate(int64_t Aself);
void updatableInvalidate(int64_t Aself);

// Message protocols: they collect the log's messages between start and end.
std::shared_ptr<TMvxGenericObject> makeProtocol();
void protocolStart(int64_t Aself);
void protocolEnd(int64_t Aself);
int32_t protocolHasMessages(int64_t Aself);
int64_t protocolSummarize(int64_t Aself);
void protocolWriteToLog(int64_t Aself);
// Writes the summary to the file at Afile: true overwrites, false appends.
int32_t protocolSaveText(int64_t Aself, int64_t Afile, int32_t AoverwriteOrAppend);
void protocolReset(int64_t Aself);

} // namespace vx::morvex
