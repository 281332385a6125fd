/*
 * Gathers mouse moves as point-and-shift records in a list and hands them out as one net motion.
 * Moves are appended by add, and getMovesAndClear reduces them to a difference and empties the
 * list. Adding and clearing take the write guard, plain queries the read guard.
 */
#include "render/UoglPositionBuffer.h"

namespace vx {

VX_REGISTER_CLASS(ToglVPControlInteractivePositionBufferDB, TDBAbstract)
VX_REGISTER_CLASS(ToglVPControlInteractivePositionBuffer, TTrustee)

ToglVPControlInteractivePositionBufferDB::ToglVPControlInteractivePositionBufferDB(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglVPControlInteractivePositionBufferData), Aautoinc) {}

int32_t ToglVPControlInteractivePositionBufferDB::add(const TPoint& Apoint, TShiftState Ashift) {
    const ToglVPControlInteractivePositionBufferData data{Apoint, Ashift};
    return addItem(&data);
}

void ToglVPControlInteractivePositionBuffer::add(const TPoint& Apoint, TShiftState Ashift) {
    TWriteGuard<TTrustee> guard(*this);
    m_positions.add(Apoint, Ashift);
}

bool ToglVPControlInteractivePositionBuffer::hasData() {
    TReadGuard<TTrustee> guard(*this);
    return m_positions.hasData();
}

TShiftState ToglVPControlInteractivePositionBuffer::getLastShift() {
    TReadGuard<TTrustee> guard(*this);
    // Check and read share one guard, so no clear can empty the list between them.
    return m_positions.hasData() ? m_positions.getItemData(m_positions.maxind()).shift : 0;
}

void ToglVPControlInteractivePositionBuffer::getMovesAndClear(int32_t& dx, int32_t& dy, TPoint& lastPoint) {
    TWriteGuard<TTrustee> guard(*this);
    if (!m_positions.hasData()) {
        dx = dy = 0;
        return;
    }
    // Indices start at 1. Moves at (10, 10), (15, 9) and (21, 25) give dx 11 and dy 15; a single
    // move gives 0 and 0. Reading and clearing under one write guard keeps a move added meanwhile
    // for the next call.
    const TPoint first = m_positions.getItemData(1).point;
    lastPoint = m_positions.getItemData(m_positions.maxind()).point;
    dx = lastPoint.x - first.x;
    dy = lastPoint.y - first.y;
    m_positions.clear();
}

void ToglVPControlInteractivePositionBuffer::clear() {
    TWriteGuard<TTrustee> guard(*this);
    m_positions.clear();
}

} // namespace vx
