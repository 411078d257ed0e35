#pragma once

// A shown, focused list of rows named "a row 0", "b row 1", … (typing a
// letter goes to a row other than the first) with a hidden second column,
// exactly `kShownRows` rows high, and the steps a user or the program takes
// on it. Shared by the list's own test and the test that reads the list over
// the accessibility bus.

#include "lists/ListBox.h"

#include <QList>
#include <QString>

class ShownList {
public:
    static constexpr int kRows = 50;
    static constexpr int kRowHeight = 20;
    static constexpr int kShownRows = 10;  // the list's height in rows

    static QString RowName(int row);
    static QList<int> Rows(int first, int last);  // first to last, both in

    explicit ShownList(QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection, int count = kRows);
    ShownList(const ShownList&) = delete;
    ShownList& operator=(const ShownList&) = delete;

    // Gives the list the keyboard; true once its window is active.
    bool Ready();

    // The row whose top is at the viewport's top.
    int TopRow() const;

    // The selected rows as the selection model has them, ascending.
    QList<int> SelectedRows() const;

    // Steps a user or the program takes, separated by spaces: a key
    // ("Shift+Down", "Ctrl+Space"), "click:5", "shift-click:5",
    // "ctrl-click:5", "type:m" (type-to-select, as the windows' key handlers
    // do it), "select:12" (the program selects row 12), "unselect" (no row
    // selected, the current row kept) or "refill" (the rows again, none of
    // them current, as a list refilled while it has the keyboard). False
    // (with a warning) for a step it does not know.
    bool Run(const QString& steps);

    ListBox list{2};

private:
    void Fill();

    int count_;
};
