#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// A yes/no question. Return answers No; closing the window answers nothing,
// which counts as No.
class YesNoWindow : public QDialog {
    Q_OBJECT

public:
    explicit YesNoWindow(QWidget* parent = nullptr);

    QLabel* stMsg;
    QLabel* Canvas1;
    QPushButton* btnYes;
    QPushButton* btnNo;

    void Event_Open();
    void btnYes_Action();
    void btnNo_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
