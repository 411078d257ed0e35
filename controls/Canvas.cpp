/*
 * Base for self-drawn controls. Event_Open runs Opening and emits Open only the first time,
 * whether the owner calls it or the first show does.
 */
#include "controls/Canvas.h"

#include <QMouseEvent>

Canvas::Canvas(QWidget* parent) : QWidget(parent) {}

void Canvas::Event_Open() {
    if (mOpened)
        return;
    mOpened = true;
    Opening();
    Q_EMIT Open();
}

bool Canvas::IsOpen() const { return mOpened; }

void Canvas::TrackPress(bool taken) { mTrackingPress = taken; }

bool Canvas::TrackingPress() const { return mTrackingPress; }

void Canvas::showEvent(QShowEvent* event) {
    Event_Open();
    QWidget::showEvent(event);
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
    // Releases of other buttons, and releases of presses the control did not claim through
    // TrackPress, are ignored so they pass on.
    if (event->button() != Qt::LeftButton || !mTrackingPress) {
        event->ignore();
        return;
    }
    mTrackingPress = false;
    const QPoint at = event->position().toPoint();
    // The release position is passed to Event_MouseUp in local coordinates.
    Event_MouseUp(at.x(), at.y());
}
