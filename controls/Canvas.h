#pragma once

#include <QWidget>

// The base of the self-drawn controls. It turns Qt's events into the
// control's own: Open once, on the first show unless the owner opens the
// control earlier; and a left press the control takes, followed until the
// left button comes up, which ends in Event_MouseUp.
class Canvas : public QWidget {
    Q_OBJECT

public:
    explicit Canvas(QWidget* parent = nullptr);

    // Runs the control's opening and emits Open, the first time only.
    void Event_Open();
    bool IsOpen() const;

Q_SIGNALS:
    void Open();

protected:
    // The control's own set-up at opening, before Open is emitted.
    virtual void Opening() = 0;
    // The left button came up after a press the control took; local (x, y).
    virtual void Event_MouseUp(int x, int y) = 0;

    // Whether the press now going on is the control's: its press handler
    // says so, and the release of the left button ends it.
    void TrackPress(bool taken);
    bool TrackingPress() const;

    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool mOpened = false;
    bool mTrackingPress = false;
};
