/*
 * Walks a subtree of scene nodes in pre-order without a stack, finding the way back up through the
 * owner links. Both iterators share step and keep their whole state in the caller's struct. Init
 * must come first, then First, then Next until it returns false.
 */
#include "scene/graph/UoglSceneNodeIterator.h"

#include "scene/graph/UoglSceneNodeInterface.h"

namespace vx {

namespace {

// One pre-order step from Acurrent (at Aindex in its owner) inside the subtree of Aroot;
// false at the end.
bool step(ToglSceneNodeInterface* Aroot, ToglSceneNodeInterface*& Acurrent, int32_t& Aindex) {
    if (!Acurrent)
        return false;
    if (Acurrent->hasChilds()) {
        Acurrent = Acurrent->getChild(1);
        Aindex = 1;
        return true;
    }
    // The climb uses local copies, so at the end the iterator still stands on the last node and a
    // further Next returns false again.
    ToglSceneNodeInterface* node = Acurrent;
    int32_t index = Aindex;
    while (node != Aroot) {
        ToglSceneNodeInterface* owner = node->owner();
        // Positions start at 1, so a sibling follows while index is below the count: at 1 of 2 the
        // walk moves to 2.
        if (index < owner->getChildCount()) {
            Acurrent = owner->getChild(index + 1);
            Aindex = index + 1;
            return true;
        }
        node = owner;
        index = node == Aroot ? 0 : node->getOwnerIndex();
    }
    return false;
}

} // namespace

void sceneNodeIteratorInit(ToglSceneNodeIterator& Aiterator, ToglSceneNodeInterface* Aroot) {
    Aiterator = ToglSceneNodeIterator{Aroot, nullptr, 0};
}

bool sceneNodeIteratorFirst(ToglSceneNodeIterator& Aiterator) {
    Aiterator.current = Aiterator.root;
    Aiterator.index = 0;
    return Aiterator.root != nullptr;
}

bool sceneNodeIteratorNext(ToglSceneNodeIterator& Aiterator) {
    return step(Aiterator.root, Aiterator.current, Aiterator.index);
}

void sceneNodeIteratorDone(ToglSceneNodeIterator&) {}

void sceneNodeTagIteratorInit(ToglSceneNodeTagIterator& Aiterator, ToglSceneNodeInterface* Aroot) {
    Aiterator = ToglSceneNodeTagIterator{Aroot, nullptr, 0, 0};
}

bool sceneNodeTagIteratorFirst(ToglSceneNodeTagIterator& Aiterator, int32_t Atag) {
    // Starting on the root and stepping at once is what excludes the root from the matches.
    Aiterator.current = Aiterator.root;
    Aiterator.index = 0;
    Aiterator.tag = Atag;
    return sceneNodeTagIteratorNext(Aiterator);
}

bool sceneNodeTagIteratorNext(ToglSceneNodeTagIterator& Aiterator) {
    while (step(Aiterator.root, Aiterator.current, Aiterator.index))
        if (Aiterator.current->tag() == Aiterator.tag)
            return true;
    return false;
}

void sceneNodeTagIteratorDone(ToglSceneNodeTagIterator&) {}

} // namespace vx
