#pragma once

// The scene of a world model that the noise calculation walks: it remembers which element
// of the application each of its contents stands for, and the application behind it knows
// which contents stand for waterways, whose cuts count as water in a section.

#include <string>

#include "core/UDBSort.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

class TDBObject;
class ToglContentInterface;

class TSonicSceneNodeInterface : public ToglSceneNode {
    VX_CLASS(TSonicSceneNodeInterface)
public:
    explicit TSonicSceneNodeInterface(ToglObjects* Aobjects = nullptr, std::string Aname = {},
                                      int32_t Atag = 0);
    ~TSonicSceneNodeInterface() override;

    // Whether Acontent, a content somewhere in this scene, stands for a waterway.
    virtual bool isElementWaterWay(ToglContentInterface* Acontent) = 0;

    // Maps the content (by its id) to the element it stands for (not owned); a content
    // mapped again stands for the newer element.
    void add(ToglContentInterface* Acontent, TObject* Aelement);
    // The same for every content of the list.
    void add(const TDBObject& Acontents, TObject* Aelement);
    // The element the content stands for, null when it was never mapped.
    TObject* tryGetElementFromContent(ToglContentInterface* Acontent) const;

private:
    TDBSortGuidObjectMap m_contentElementReferences{false, 64};
};

} // namespace vx
