#pragma once

#include "core/DialogBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Makes a random password of 1 to 30 letters and digits. OK can put it into
// the entry editor's value field. The switches and the length are kept in
// the preferences.
class GenerateWindow : public DialogBase {
    Q_OBJECT

public:
    // The implicit instance: the open generator, or a new one.
    static GenerateWindow* Instance() { return ImplicitInstance<GenerateWindow>::Get(); }

    GenerateWindow();
    ~GenerateWindow() override;

    // n characters from the allowed classes, drawn from the system's secure
    // random source: lower-case letters a-z (each upper case with a chance
    // of one half when `upper`), digits 0-9. At least one class must be on.
    static QString MakePassword(int n, bool letters, bool upper, bool numbers);

    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* StaticText1;
    QLineEdit* edPassword;
    QCheckBox* cbLetters;
    QCheckBox* cbNumbers;
    QCheckBox* cbUpper;
    QLineEdit* edLength;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QPushButton* btnGenerate;
    QCheckBox* cbCopy;
    QLabel* Canvas2;

    void ShowModal();  // closing deletes the generator

    void btnOk_Action();
    void btnCancel_Action();
    void cbLetters_Action();
    void btnGenerate_Action();
    void Event_Open();
    void Event_Close();

protected:
    void done(int result) override;

private:
    bool closed_ = false;
};
