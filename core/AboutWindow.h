#pragma once

#include "core/DialogBase.h"

#include <QString>

class QLabel;
class QPushButton;

// The About box: program name, version, copyright and two links that hand
// the support address to the mail program and the web site to the browser.
// One live instance at a time; closing it destroys it.
class AboutWindow : public DialogBase {
    Q_OBJECT

public:
    // The live window, or a new one (over `parent`, else the active window).
    static AboutWindow* Instance(QWidget* parent = nullptr);

    static QString SupportEmail();    // as shown in the window
    static QString WebsiteAddress();  // as shown in the window, without a scheme
    static QString WebsiteURL();      // what is handed to the browser

    QLabel* stProgramName = nullptr;
    QLabel* stVersion = nullptr;
    QLabel* stCopyright = nullptr;
    QLabel* stEmail = nullptr;
    QLabel* stURL = nullptr;
    QLabel* Canvas1 = nullptr;
    QPushButton* btnOk = nullptr;

    void Event_Open();
    bool stEmail_MouseDown();
    bool stURL_MouseDown();
    void btnOk_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AboutWindow(QWidget* parent);
    void BuildControls();
    QLabel* AddLabel(const QString& name, int pointSize, bool bold = false);
    void MakeLink(QLabel* label, const QString& helpTag);
};
