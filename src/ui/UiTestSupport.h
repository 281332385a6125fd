#pragma once

// Helpers the widget tests share: sending a mouse event and reading a painted pixel.

#include "ui/UCanvas.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace vx::uitest {

// A move carries no button; a press or release is of the left button, with Abuttons held
// afterwards.
inline void mouse(QWidget* Awidget, QEvent::Type Atype, QPoint Aat, Qt::MouseButtons Abuttons) {
    const Qt::MouseButton button = Atype == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Atype, QPointF(Aat), QPointF(Awidget->mapToGlobal(Aat)), button, Abuttons,
                      Qt::NoModifier);
    QApplication::sendEvent(Awidget, &event);
}

inline TColor pixel(const QImage& Aimage, int Ax, int Ay) {
    return fromQColor(Aimage.pixelColor(Ax, Ay));
}

} // namespace vx::uitest
