#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// Small helpers shared by the entry-editing dialogs.
namespace EditingSupport {

// A right-click in the widget pops up the Edit menu instead of the
// widget's own menu, as in every text field of the program.
void UseEditMenu(QWidget* widget);

// ID of the category selected in the main window, -1 when none.
qint64 SelectedCategoryId();

// A row was deleted while the user worked on it: says so and refreshes the
// main window's lists. Nothing has been written.
void ReportGoneEntry();
void ReportGoneCategory();

// Shows the database's last error and rolls back what was not committed.
void ReportDatabaseError();

}  // namespace EditingSupport
