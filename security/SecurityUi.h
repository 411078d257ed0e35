#pragma once

#include <QString>

class Database;
class QDialog;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QWidget;

// Building blocks shared by the master-password and secure-code dialogs.
namespace SecurityUi {

// A push button that never reacts to Return on its own.
QPushButton* NewButton(const QString& caption, const QString& name, QWidget* parent);
// A masked, empty text field without length limit.
QLineEdit* NewSecretField(const QString& name, QWidget* parent);
// A plain-text label (names typed by the user must never be read as markup).
QLabel* NewLabel(const QString& text, const QString& name, QWidget* parent);
// A fixed-size picture holder.
QLabel* NewPicture(const QPixmap& picture, int size, const QString& name, QWidget* parent);
// The small caption used by the reveal boxes.
void UseSmallText(QWidget* widget);
// Shows a secret field plainly or masked.
void Reveal(QLineEdit* field, bool plainly);
// The designed size, or larger when the fonts need more room; never resizable.
void FixSize(QDialog* dialog, int width, int height);
// Makes the front window the dialog's parent, so that it shows over it.
void PlaceOverFrontWindow(QDialog* dialog);
// The database's last error for a message: two line ends, "Database error: ",
// the code, a line end and the engine's message.
QString ErrorDetails(const Database* db);

}  // namespace SecurityUi
