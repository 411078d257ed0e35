#pragma once

#include "core/DialogBase.h"
#include "data/find/FoundHits.h"

class ListBox;
class QCheckBox;
class QKeyEvent;
class HelpIcon;
class QLabel;
class QLineEdit;
class QPushButton;

// "Find": searches every entry's description, field names, field values,
// file and notes for a text, lists one row per column that holds it, and
// shows a found entry read-only. Reads the database only; its lasting state
// is the two options, kept in the preferences "Whole" and "Case".
class FindWindow : public DialogBase {
    Q_OBJECT

public:
    // The open window, or a new one with an empty search and no results.
    static FindWindow* Instance();
    static bool Exists();

    void ShowModal();

    QLabel* stMsg;
    QLabel* Canvas1;
    QLineEdit* edFind;
    QPushButton* btnFind;
    QPushButton* btnGoTo;
    QPushButton* btnClose;
    ListBox* Listbox1;
    QCheckBox* cbWhole;
    QCheckBox* cbCase;
    HelpIcon* Canvas2;
    QLabel* StaticText1;

    // Result list columns. FoundInColumn holds the FindColumn number of the
    // hit, empty for an entry behind a secure code. Every cell is read from
    // the hits when shown.
    enum Column { CategoryColumn, DescriptionColumn, ContentColumn, CategoryIDColumn, EntryIDColumn, FoundInColumn };

    void edFind_TextChange();
    void edFind_KeyDown();
    void edFind_MouseDown(const QPoint& at);
    void btnFind_Action();
    void btnGoTo_Action();
    void btnClose_Action();
    bool Listbox1_KeyDown(QKeyEvent* event);
    void Listbox1_Open();
    void Listbox1_Change();
    void Listbox1_DoubleClick();
    void Canvas2_MouseDown();
    void Event_Open();
    void Event_Close();

public Q_SLOTS:
    void done(int result) override;

private:
    friend class ImplicitInstance<FindWindow>;
    FindWindow();
    void BuildLayout();
    void ConnectEvents();
    bool FillResults(const QString& text);  // false when it failed and told the user
    void ShowHitsInColumns();
    QString ContentText(int row) const;

    bool closed_ = false;
    // The hits the result list shows, row by row.
    FoundHits hits_;
};
