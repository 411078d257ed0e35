#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Small helpers shared by the entry-editing dialogs.
namespace EditingSupport {

// ID of the category selected in the main window; nullopt when none.
std::optional<qint64> SelectedCategoryId();

// A row was deleted while the user worked on it: says so and refreshes the
// main window's lists. Nothing has been written.
void ReportGoneEntry();
void ReportGoneCategory();

// Shows the database's last error and rolls back what was not committed.
void ReportDatabaseError();

}  // namespace EditingSupport
