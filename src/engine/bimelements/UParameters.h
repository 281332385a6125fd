#pragma once

// What travels between an element and the property grid that shows its settings: the
// grid's context and the two records of loading rows and of one changed row. The engine
// layer knows the form, the grid and its rows only by name; the widgets live above it.

#include <cstdint>

#include "core/ClassRegistry.h"

namespace vx {

class TFormIni;
class TParamViewOwn;
class TParamViewEntry;

// How the root entry of a grid is found; the UI kit installs it with its grid.
using TParamViewRootLookup = TParamViewEntry* (*)(const TParamViewOwn& Acontrol);
void setParamViewRootLookup(TParamViewRootLookup Alookup);

class TParameters : public TObject {
    VX_CLASS(TParameters)
public:
    TFormIni* m_owner = nullptr;        // not owned
    TParamViewOwn* m_control = nullptr; // not owned
    TObject* m_context = nullptr;       // not owned
    TObject* m_parameter1 = nullptr;
    bool m_ownParameter1 = false;
    TObject* m_parameter2 = nullptr;
    bool m_ownParameter2 = false;

    TParameters(TFormIni* Aowner, TParamViewOwn* Acontrol, TObject* Acontext)
        : m_owner(Aowner), m_control(Acontrol), m_context(Acontext) {}
    ~TParameters() override;
    TParameters(const TParameters&) = delete;
    TParameters& operator=(const TParameters&) = delete;

    // Keeps Aparameter for the element's editors, freeing the previous one when it was
    // owned.
    void setParameter1(TObject* Aparameter, bool Aown);
    void setParameter2(TObject* Aparameter, bool Aown);
    void setContext(TObject* Acontext) { m_context = Acontext; }
    // The grid's root entry; null without a grid or before the UI kit installed its look-up.
    TParamViewEntry* getRoot() const;
};

// Which rows an element adds, and below which entry.
struct TBIMElementLoadParameter {
    TParameters* m_parameters = nullptr;
    TParamViewEntry* m_root = nullptr;
    TObjectClass m_filter = nullptr;
    bool m_enabled = false;

    bool init(TParameters* Aparameters, TParamViewEntry* Aroot, TObjectClass Afilter, bool Aenabled) {
        m_parameters = Aparameters;
        m_root = Aroot;
        m_filter = Afilter;
        m_enabled = Aenabled;
        return Aenabled;
    }
    bool init(const TBIMElementLoadParameter& Aparameter) {
        return init(Aparameter.m_parameters, Aparameter.m_root, Aparameter.m_filter, Aparameter.m_enabled);
    }
    void setRoot(TParamViewEntry* Aroot) { m_root = Aroot; }
    void setEnabled(bool Aenabled) { m_enabled = Aenabled; }
    void done() {}
};

// One changed row, and what the element asks the grid to do afterwards.
struct TBIMElementSetParameter {
    TParameters* m_parameters = nullptr;
    TParamViewEntry* m_entry = nullptr;
    int32_t m_stage = 0;
    bool m_confirmed = false;
    bool m_needConfirm = false;
    bool m_needLoadParameter = false;
    bool m_needSetParameter = false;
    bool m_needLogic = false;
    bool m_needCaption = false;
    bool m_needUpdate = false;
    bool m_needUpdateLimits = false;
    bool m_needUpdateShow2d = false;
    bool m_needUpdateShow3d = false;

    void init(TParameters* Aparameters, TParamViewEntry* Aentry) {
        *this = TBIMElementSetParameter{};
        m_parameters = Aparameters;
        m_entry = Aentry;
    }
    void setStage(int32_t Astage) { m_stage = Astage; }
    void done() {}
};

} // namespace vx
