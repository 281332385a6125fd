#pragma once

// Depth-first walks over a subtree of scene nodes, in pre-order, never leaving it.

#include <cstdint>

namespace vx {

class ToglSceneNodeInterface;

struct ToglSceneNodeIterator {
    ToglSceneNodeInterface* root = nullptr;
    ToglSceneNodeInterface* current = nullptr;
    int32_t index = 0; // of the current node among its owner's children; 0 for the root
};

struct ToglSceneNodeTagIterator {
    ToglSceneNodeInterface* root = nullptr;
    ToglSceneNodeInterface* current = nullptr;
    int32_t tag = 0;
    int32_t index = 0;
};

// Every node of the subtree, the root first.
void sceneNodeIteratorInit(ToglSceneNodeIterator& Aiterator, ToglSceneNodeInterface* Aroot);
bool sceneNodeIteratorFirst(ToglSceneNodeIterator& Aiterator);
bool sceneNodeIteratorNext(ToglSceneNodeIterator& Aiterator);
void sceneNodeIteratorDone(ToglSceneNodeIterator& Aiterator);

// The nodes below the root that carry a tag; the root itself is never reported.
void sceneNodeTagIteratorInit(ToglSceneNodeTagIterator& Aiterator, ToglSceneNodeInterface* Aroot);
bool sceneNodeTagIteratorFirst(ToglSceneNodeTagIterator& Aiterator, int32_t Atag);
bool sceneNodeTagIteratorNext(ToglSceneNodeTagIterator& Aiterator);
void sceneNodeTagIteratorDone(ToglSceneNodeTagIterator& Aiterator);

} // namespace vx
