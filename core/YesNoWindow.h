#pragma once

#include "core/DialogBase.h"

class QLabel;
class QPushButton;

// A yes/no question. Return answers No; closing the window answers nothing,
// which counts as No. A word too long for the line scrolls instead of
// widening the window.
class YesNoWindow : public DialogBase {
    Q_OBJECT

public:
    explicit YesNoWindow(QWidget* parent = nullptr);

    // Runs modally until answered, sized for the question in stMsg.
    void ShowModal();

    QLabel* stMsg;
    QLabel* Canvas1;
    QPushButton* btnYes;
    QPushButton* btnNo;

    void Event_Open();
    void btnYes_Action();
    void btnNo_Action();
};
