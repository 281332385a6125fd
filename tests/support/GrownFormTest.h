#pragma once

// What a user sees of a dialog enlarged far beyond its natural size: its layout settled at the
// new size, and where its controls then lie.

#include <QApplication>
#include <QLayout>
#include <QWidget>

namespace vx::test {

// Shows Aform at Awidth x Aheight with its layout settled.
inline void grow(QWidget& Aform, int Awidth, int Aheight) {
    Aform.show();
    Aform.resize(Awidth, Aheight);
    Aform.layout()->activate();
    QApplication::processEvents();
}

// The room between the bottom of Aabove and the top of Abelow, in their window's pixels.
inline int gapBelow(const QWidget& Aabove, const QWidget& Abelow) {
    const QWidget& window = *Aabove.window();
    return Abelow.mapTo(&window, QPoint(0, 0)).y() - Aabove.mapTo(&window, QPoint(0, Aabove.height())).y();
}

} // namespace vx::test
