#pragma once

#include "core/DialogBase.h"

class QLabel;
class QPushButton;

// The program's message window: a text, an icon and an OK button that
// Return pushes. Escape does nothing and there is no close box, so a
// message is always acknowledged with OK. A word too long for the line
// (a long path) scrolls instead of widening the window.
class NotifyWindow : public DialogBase {
    Q_OBJECT

public:
    explicit NotifyWindow(QWidget* parent = nullptr);

    // Sets icon and text, then runs modally until OK.
    void ShowMessage(const QPixmap& icon, const QString& text);

    QLabel* stMsg;
    QLabel* Canvas1;
    QPushButton* btnOk;

    void Event_Open();
    void btnOk_Action();

protected:
    void reject() override;  // Escape and the window manager's close do nothing
};
