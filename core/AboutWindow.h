#pragma once

#include "core/DialogBase.h"

#include <QString>

class LinkLabel;
class QLabel;
class QPushButton;

// The About box: program name, version, copyright and two links that hand
// the support address to the mail program and the web site to the browser
// (a click, or Tab to one and Space). OK has the keyboard as it opens;
// Escape closes it, as OK does, and Return does nothing. One live instance
// at a time; closing it destroys it.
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
    LinkLabel* stEmail = nullptr;
    LinkLabel* stURL = nullptr;
    QLabel* Canvas1 = nullptr;
    QPushButton* btnOk = nullptr;

    void Event_Open();
    void stEmail_MouseDown();
    void stURL_MouseDown();
    void btnOk_Action();

private:
    explicit AboutWindow(QWidget* parent);
    void BuildControls();
    QLabel* AddLabel(const QString& name, int pointSize, bool bold = false);
    LinkLabel* AddLink(const QString& name, const QString& helpTag);
};
