#pragma once

#include "controls/ElidedLabel.h"
#include "core/DialogBase.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for an entry's secure code, or for a new one when SecureCode is
// empty. Each prompt is a fresh object; OK and Cancel only hide it, so the
// caller can read ButtonPushed and the typed code after ShowModal returns.
class SecureCodeWindow : public DialogBase {
    Q_OBJECT

public:
    explicit SecureCodeWindow(QWidget* parent = nullptr);
    ~SecureCodeWindow() override;
    void ShowModal();

    int ButtonPushed = -1;  // -1 open, 0 accepted, 1 cancelled
    QString SecureCode;     // the code OK must receive; "" accepts any non-empty code

    QPushButton* btnOK;
    ElidedLabel* stDescription;
    QLabel* Canvas1;
    QPushButton* btnCancel;
    QLineEdit* edSecureCode;
    QLabel* stMsg1;
    QCheckBox* cbShow;

    void Event_Open();
    void cbShow_Action();
    void btnOK_Action();
    void btnCancel_Action();

protected:
    void reject() override;
};
