#pragma once

#include <cstdint>

#include "core/UDBAbstract.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class TProjectorInterface;
class TXMLTag;

// Bit 0 of an instance's flags: it is drawn. The other bits belong to the caller.
inline constexpr int32_t OGL_INSTANCE_VISIBLE = 1;

// One placement of a shared object: its flags and its matrix (columns first, the
// translation at 12 to 14).
struct ToglInstanzStaticData {
    int32_t m_flags;
    TMatrix m_matrix;

    void init() { init(TMatrix{}, 0); }
    void init(const TMatrix& Amatrix, int32_t Aflags) {
        m_flags = Aflags;
        m_matrix = Amatrix;
    }
    void setVisible(bool Avisible);
    bool isVisible() const { return (m_flags & OGL_INSTANCE_VISIBLE) != 0; }
    // Flags, padding in the oldest stream version, then the matrix. Loading leaves the
    // record alone when the stream fails.
    void loadFromStream(TDataStreamInterface& Astream);
    void writeToStream(TDataStreamInterface& Astream) const;
};
static_assert(sizeof(ToglInstanzStaticData) == 68);

using PoglInstanzStaticData = ToglInstanzStaticData*;

// The placements of one shared object. The changed mark is set by the visibility
// switches, multiply and project, and cleared by the owner.
class ToglInstanzStatic : public TDBAbstract {
    VX_CLASS(ToglInstanzStatic)
public:
    explicit ToglInstanzStatic(int32_t Aautoinc = 64);
    // Tells the current render engine first, so that it drops what it keeps for the list.
    ~ToglInstanzStatic() override;

    bool changed() const { return m_changed; }
    void setChanged(bool Achanged) { m_changed = Achanged; }
    ToglInstanzStaticData* items() { return static_cast<ToglInstanzStaticData*>(getDataPtr()); }
    const ToglInstanzStaticData* items() const {
        return static_cast<const ToglInstanzStaticData*>(getDataPtr());
    }

    int32_t add(const TMatrix& Amatrix, int32_t Aflags);
    ToglInstanzStaticData* getItemData(int32_t Aind) {
        return static_cast<ToglInstanzStaticData*>(getItem(Aind));
    }
    const ToglInstanzStaticData* getItemData(int32_t Aind) const {
        return static_cast<const ToglInstanzStaticData*>(getItem(Aind));
    }
    void setVisibleInd(int32_t Aind, bool Avisible);
    void setVisible(bool Avisible);
    bool isVisibleInd(int32_t Aind) const { return getItemData(Aind)->isVisible(); }

    using TDBAbstract::assign;
    // Mode 2 appends the visible instances of Asource, 3 all of them made visible, 4 all
    // of them made invisible; any other mode makes this list a copy of Asource.
    void assign(const ToglInstanzStatic& Asource, int32_t Amode);
    // Every matrix M becomes Amatrix x M, each element summed in single precision.
    void multiply(const TMatrix& Amatrix);
    // Every instance takes the height the projector gives at its plan position; those
    // without one keep theirs.
    void project(const TProjectorInterface& Aprojector);

    // Growth step, count, then each instance; loading appends whole instances only.
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    // One "matrix" child per instance; loading appends one instance per such child.
    void loadFromXML(const TXMLTag& Axmltag);
    void writeToXML(TXMLTag& Axmltag) const;

private:
    bool m_changed = false;
};

} // namespace vx
