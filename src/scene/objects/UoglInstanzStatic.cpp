#include "scene/objects/UoglInstanzStatic.h"

#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "geometry/UProjectorInterface.h"
#include "scene/objects/UoglEngineInterface.h"

#include <algorithm>

namespace vx {

VX_REGISTER_CLASS(ToglInstanzStatic, TDBAbstract)

namespace {

// The oldest stream version kept four bytes of padding after the flags.
constexpr int32_t OLDEST_PADDING = 4;

} // namespace

void ToglInstanzStaticData::setVisible(bool Avisible) {
    if (Avisible)
        m_flags |= OGL_INSTANCE_VISIBLE;
    else
        m_flags &= ~OGL_INSTANCE_VISIBLE;
}

void ToglInstanzStaticData::loadFromStream(TDataStreamInterface& Astream) {
    int32_t flags = 0;
    TMatrix matrix{};
    Astream.readInt(flags);
    if (Astream.version() == STREAM_VERSION_STRM)
        Astream.readSkip(OLDEST_PADDING);
    TMatrixHelper::loadFromStream(Astream, matrix);
    if (Astream.error() == 0)
        init(matrix, flags);
}

void ToglInstanzStaticData::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeInt(m_flags);
    if (Astream.version() == STREAM_VERSION_STRM)
        Astream.writeSkip(OLDEST_PADDING);
    TMatrixHelper::writeToStream(Astream, m_matrix);
}

ToglInstanzStatic::ToglInstanzStatic(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglInstanzStaticData), Aautoinc) {}

ToglInstanzStatic::~ToglInstanzStatic() {
    if (ToglEngineInterface* engine = getOglEngine())
        engine->event_deleteInstances(this);
}

int32_t ToglInstanzStatic::add(const TMatrix& Amatrix, int32_t Aflags) {
    // A full list grows by half its size (at least the step): forests and rails append
    // hundreds of thousands of instances one at a time, and fixed steps would copy the
    // whole list again every few dozen. The stored step is left as it is.
    if (maxind() == getDimension()) {
        const int64_t wanted = static_cast<int64_t>(maxind()) + std::max(getAutoInc(), maxind() / 2);
        checkDimension(static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)));
    }
    ToglInstanzStaticData item;
    item.init(Amatrix, Aflags);
    return addItem(&item);
}

void ToglInstanzStatic::setVisibleInd(int32_t Aind, bool Avisible) {
    getItemData(Aind)->setVisible(Avisible);
    m_changed = true;
}

void ToglInstanzStatic::setVisible(bool Avisible) {
    ToglInstanzStaticData* data = items();
    for (int32_t i = 0; i < maxind(); ++i)
        data[i].setVisible(Avisible);
    m_changed = true;
}

void ToglInstanzStatic::assign(const ToglInstanzStatic& Asource, int32_t Amode) {
    if (Amode < 2 || Amode > 4) {
        TDBAbstract::assign(Asource);
        return;
    }
    // Counted first: Asource may be this list.
    const int32_t count = Asource.maxind();
    checkIncDimension(count);
    for (int32_t i = 1; i <= count; ++i) {
        ToglInstanzStaticData item = *Asource.getItemData(i);
        if (Amode == 2 && !item.isVisible())
            continue;
        if (Amode != 2)
            item.setVisible(Amode == 3);
        addItem(&item);
    }
}

void ToglInstanzStatic::multiply(const TMatrix& Amatrix) {
    ToglInstanzStaticData* data = items();
    for (int32_t n = 0; n < maxind(); ++n) {
        const TMatrix m = data[n].m_matrix;
        TMatrix& r = data[n].m_matrix;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Stored matrices were made this way; summing in doubles would move every
                // instance by a rounding step on the next save.
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum = static_cast<float>(sum + static_cast<double>(Amatrix[i + 4 * k]) * m[k + 4 * j]);
                r[i + 4 * j] = sum;
            }
    }
    m_changed = true;
}

void ToglInstanzStatic::project(const TProjectorInterface& Aprojector) {
    ToglInstanzStaticData* data = items();
    for (int32_t i = 0; i < maxind(); ++i) {
        TMatrix& m = data[i].m_matrix;
        double z = 0.0;
        if (Aprojector.project(makeFloat2d(m[12], m[13]), z))
            m[14] = static_cast<float>(z);
    }
    m_changed = true;
}

void ToglInstanzStatic::loadFromStream(TDataStreamInterface& Astream) {
    // The base guards the stored step and count (a step of 0 would never grow the list).
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        ToglInstanzStaticData item;
        item.init();
        item.loadFromStream(Astream);
        if (Astream.error() == 0)
            addItem(&item);
    }
}

void ToglInstanzStatic::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->writeToStream(Astream);
}

void ToglInstanzStatic::loadFromXML(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& child = *Axmltag.getChildAt(i);
        if (child.m_tagid != "matrix")
            continue;
        TMatrix matrix{};
        TMatrixHelper::makeMatrix(matrix, child.m_plaintext);
        add(matrix, child.getParamInt("flags", OGL_INSTANCE_VISIBLE));
    }
}

void ToglInstanzStatic::writeToXML(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglInstanzStaticData& item = *getItemData(i);
        TXMLTag* child = Axmltag.newChild("matrix");
        child->m_plaintext = TMatrixHelper::makeString(item.m_matrix);
        if (item.m_flags != OGL_INSTANCE_VISIBLE)
            child->setParamInt("flags", item.m_flags);
    }
}

} // namespace vx
