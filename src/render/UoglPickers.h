#pragma once

// Selecting scene contents in a 3-D view, by a ray through the mouse position or by
// content directly. A view holds a pickers list; each picker turns a request into pick
// results (what was hit, where, in which scene node), which the view reads to highlight
// and report the selection. Results refer to contents, scene nodes and pickers without
// owning them: whoever frees those resets the results first.

#include <cstdint>
#include <memory>

#include "core/UDBAbstract.h"
#include "core/UDBObject.h"
#include "core/UTrustee.h"
#include "platform/Guid.h"
#include "scene/objects/types/UoglRay.h"

namespace vx {

class TAnalyzerRay;
class TAnalyzerRayIntersectionImaginar;
class ToglContentInterface;
class ToglPickerInterface;
class ToglSceneNodeInterface;

// One pick result.
struct ToglPickersResultDBData {
    // Where the ray met the content (world coordinates); zero when no ray was involved.
    TFloat3d vertex;
    // The triangle hit, zero when none.
    ToglTriangle triangle;
    TGUID context;
    // The content hit (a collapsed group for a hit on its member) and the group member.
    ToglContentInterface* first;
    ToglContentInterface* second;
    ToglSceneNodeInterface* scene;
    ToglPickerInterface* picker;
    // The tick count in milliseconds when the result was added.
    uint32_t time;

    // The picker draws its marker over the first content, or over the second without one.
    void render() const;
};

// The results, 1-based.
class ToglPickersResultDB : public TDBAbstract {
    VX_CLASS(ToglPickersResultDB)
public:
    ToglPickersResultDB();

    int32_t add(const TFloat3d& Avertex, const ToglTriangle& Atriangle, const TGUID& Acontext,
                ToglContentInterface* Afirst, ToglContentInterface* Asecond, ToglSceneNodeInterface* Ascene,
                ToglPickerInterface* Apicker);
    // A result of a content without hit point or scene node; 0 (nothing added) when
    // Afirst is no content.
    int32_t add(TObject* Afirst, ToglPickerInterface* Apicker);
    // The first result whose content, member or scene node is Aobject; 0 when none.
    int32_t search(const TObject* Aobject) const;
    ToglPickersResultDBData* getItemData(int32_t Aind) {
        return static_cast<ToglPickersResultDBData*>(getItem(Aind));
    }
    const ToglPickersResultDBData* getItemData(int32_t Aind) const {
        return static_cast<const ToglPickersResultDBData*>(getItem(Aind));
    }
};

// The results behind a reader/writer lock: callers bracket their access with it.
class ToglPickersResult : public TTrustee {
    VX_CLASS(ToglPickersResult)
public:
    ToglPickersResult();
    ~ToglPickersResult() override;

    void reset();
    int32_t add(const TFloat3d& Avertex, const ToglTriangle& Atriangle, const TGUID& Acontext,
                ToglContentInterface* Afirst, ToglContentInterface* Asecond, ToglSceneNodeInterface* Ascene,
                ToglPickerInterface* Apicker) {
        return m_results->add(Avertex, Atriangle, Acontext, Afirst, Asecond, Ascene, Apicker);
    }
    int32_t add(TObject* Afirst, ToglPickerInterface* Apicker) { return m_results->add(Afirst, Apicker); }
    bool hasData() const { return m_results->hasData(); }
    bool contains(const TObject* Aobject) const { return m_results->search(Aobject) > 0; }
    int32_t getCount() const { return m_results->maxind(); }
    ToglPickersResultDBData* getData(int32_t Aind) { return m_results->getItemData(Aind); }
    const ToglPickersResultDBData* getData(int32_t Aind) const { return m_results->getItemData(Aind); }
    // The first result made by a picker of class ApickerClass or one derived from it.
    bool getFromPicker(TObjectClass ApickerClass, int32_t& index) const;

private:
    std::unique_ptr<ToglPickersResultDB> m_results;
};

class ToglPickerInterface : public TObject {
    VX_CLASS(ToglPickerInterface)
public:
    // An inactive picker takes no part in ray picks.
    bool active() const { return m_active; }
    void setActive(bool Aactive) { m_active = Aactive; }

    // Draws the picker's marker over a picked content.
    virtual void render(ToglContentInterface* Acontent) = 0;

private:
    bool m_active = true;
};

class ToglPickerInterfacePick : public ToglPickerInterface {
    VX_CLASS(ToglPickerInterfacePick)
public:
    // The list the next request writes to; not owned.
    void setResults(ToglPickersResult* Aresults) { m_results = Aresults; }
    // Which scene nodes and contents may be picked; empty lets all.
    const ToglAllowContentFunc& onScenePickAllow() const { return m_onScenePickAllow; }
    void setOnScenePickAllow(ToglAllowContentFunc Aallow) { m_onScenePickAllow = std::move(Aallow); }
    const ToglAllowContentFunc& onContentPickAllow() const { return m_onContentPickAllow; }
    void setOnContentPickAllow(ToglAllowContentFunc Aallow) { m_onContentPickAllow = std::move(Aallow); }

    // Adds Acontent itself as a result (nothing for an object that is no content).
    void pick(TObject* Acontent);
    // The content in the accent colour, half transparent, over everything of the scene.
    void render(ToglContentInterface* Acontent) override;
    // Adds what the ray picks.
    virtual void pick(const ToglRay& Aray) = 0;

protected:
    // Whether a scene node, and a content, may be picked (null ones may).
    bool allowScene(ToglSceneNodeInterface* Ascene) const;
    bool allowContent(ToglContentInterface* Acontent) const;

    ToglPickersResult* m_results = nullptr;

private:
    ToglAllowContentFunc m_onScenePickAllow;
    ToglAllowContentFunc m_onContentPickAllow;
};

// Picks with the nearest-hit ray analyser; hits the allow callbacks refuse do not count.
class ToglObjectPicker : public ToglPickerInterfacePick {
    VX_CLASS(ToglObjectPicker)
public:
    ToglObjectPicker();
    ~ToglObjectPicker() override;

    bool pickSubContent() const { return m_pickSubContent; }
    void setPickSubContent(bool Apick) { m_pickSubContent = Apick; }
    // With shapes, objects made for plan shapes are picked where the ray meets their
    // middle height inside the shape, not by their triangles, and every hit on a text
    // or a shape object is kept; without, only the nearest hit counts.
    void setShapes(bool Ashapes);

protected:
    std::unique_ptr<TAnalyzerRayIntersectionImaginar> m_analyzer;

private:
    void pickFilter(double Atv, bool& AisIntersection);
    bool shapeSetObject(TObject* Aobject);
    void shapeDetected(double Atv);

    bool m_pickSubContent = false;
};

// Picks in one scene tree (not owned): each ray adds at most the nearest content, and
// nothing already picked.
class ToglSceneObjectPicker : public ToglObjectPicker {
    VX_CLASS(ToglSceneObjectPicker)
public:
    explicit ToglSceneObjectPicker(ToglSceneNodeInterface* Ascene = nullptr) : m_scene(Ascene) {}

    using ToglPickerInterfacePick::pick;
    void pick(const ToglRay& Aray) override;

private:
    ToglSceneNodeInterface* m_scene;
};

// The pickers of a view, owned, behind a reader/writer lock.
class ToglPickersInterface : public TTrustee {
    VX_CLASS(ToglPickersInterface)
public:
    ToglPickersInterface();
    ~ToglPickersInterface() override;

    // Empties the results, then frees every picker.
    void reset();
    bool hasPicker() const { return m_picker->hasData(); }
    void add(std::unique_ptr<ToglPickerInterface> Apicker);
    // Takes Apicker out of the list and hands it back; null when the list has no such one.
    std::unique_ptr<ToglPickerInterface> deletePicker(ToglPickerInterface* Apicker);
    bool has(TObjectClass ApickerClass) const { return get(ApickerClass) != nullptr; }
    // The first picker of class ApickerClass or one derived from it; null when none.
    ToglPickerInterface* get(TObjectClass ApickerClass) const;
    void setActive(bool Aactive);
    // Sets the callback on every picker now in the list; pickers added later keep theirs.
    void setOnScenePickAllow(const ToglAllowContentFunc& Aallow);
    void setOnContentPickAllow(const ToglAllowContentFunc& Aallow);

    // Every active picker in order picks along the ray into Aresults, emptied first with
    // Areset; whether Aresults then hold anything.
    bool pickRayInto(const ToglRay& Aray, ToglPickersResult& Aresults, bool Areset);
    // Aresults become Acontent alone (nothing for an object that is no content), made by
    // the first picker, active or not; without pickers they stay empty.
    void pickContentInto(TObject* Acontent, ToglPickersResult& Aresults);
    // The same for every content of Acontents, in order; a scene node in the list gives
    // its contents, then its children's.
    void pickContentsInto(const TDBObjectBase& Acontents, ToglPickersResult& Aresults);

    // Empties the results unless a request is filling them; whether there were any.
    virtual bool resetResults() = 0;

private:
    ToglPickerInterfacePick* firstPick() const;
    template <class Visit>
    void forEachPick(const Visit& Avisit) const;

    std::unique_ptr<TDBObject> m_picker;
};

class ToglPickersAbstract : public ToglPickersInterface {
    VX_CLASS(ToglPickersAbstract)
public:
    ToglPickersAbstract();
    ~ToglPickersAbstract() override;

    ToglPickersResult* results() const { return m_results.get(); }
    bool resetResults() override;
    bool hasData();
    bool pick(const ToglRay& Aray, bool Areset) { return pickRayInto(Aray, *m_results, Areset); }
    void pick(TObject* Acontent) { pickContentInto(Acontent, *m_results); }
    void picks(const TDBObjectBase& Acontents) { pickContentsInto(Acontents, *m_results); }

private:
    std::unique_ptr<ToglPickersResult> m_results;
};

class ToglPickers : public ToglPickersAbstract {
    VX_CLASS(ToglPickers)
public:
    // Enabled: adds a scene picker on Ascene; disabled: empties the results and frees
    // every picker.
    void setPickers(bool Aenabled, ToglSceneNodeInterface* Ascene);
};

} // namespace vx
