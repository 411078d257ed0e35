/*
 * Gathers the program's shared helpers: modal messages and yes/no questions, the secure-code gate,
 * masking, packing of field columns into newline-joined text, and version formatting. Every helper
 * that shows a window first checks whether the application is quitting; if it is, the helper
 * returns at once, with false where a result is expected. Packed texts put EndOfLine between
 * items, and SingleLine stops a value from adding items of its own.
 */
#include "core/Globals.h"

#include "core/App.h"
#include "core/FieldList.h"
#include "core/NotifyBoxWindow.h"
#include "core/NotifyWindow.h"
#include "core/Pictures.h"
#include "core/SecurityPrompts.h"
#include "core/YesNoWindow.h"
#include "data/PackedFields.h"
#include "data/SecureCode.h"
#include "lists/ListBox.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStringList>

namespace Globals {

bool Yes = false;
bool AbortParsing = false;
bool LaunchWindowClosePushed = false;

namespace {

// Once the program is quitting no new modal loop may start: it would never end.
bool Quitting() { return App::Instance() && App::Instance()->IsQuitting(); }

// Builds the window on the stack, so it is destroyed as soon as the modal loop in ShowMessage
// returns.
template <typename Window>
void ShowIn(const QPixmap& icon, const QString& text) {
    if (Quitting())
        return;
    Window window;
    window.ShowMessage(icon, text);
}

}  // namespace

void ErrorMsg(const QString& text) { ShowIn<NotifyWindow>(close_48(), text); }
void InfoMsg(const QString& text) { ShowIn<NotifyWindow>(info_48(), text); }
void ErrorBox(const QString& text) { ShowIn<NotifyBoxWindow>(close_48(), text); }
void InfoBox(const QString& text) { ShowIn<NotifyBoxWindow>(info_48(), text); }

// The answer is read from the shared Yes flag after ShowModal returns, not taken from the window;
// while quitting no window opens and the answer is no.
bool AskUser(const QString& question) {
    if (Quitting())
        return false;
    YesNoWindow window;
    window.stMsg->setText(question);
    window.ShowModal();
    return Yes;
}

QString SecureCodeToStore(const QString& typed) { return SingleLine(typed).trimmed(); }

// Returns true without asking when no code is stored. Quitting is checked again after the prompt
// closes, so a right code typed just as the program starts to quit still keeps the entry shut.
bool GetSecureCode(const QString& description, const QString& secureCode) {
    if (Quitting())
        return false;
    if (!SecureCode::Present(secureCode))
        return true;
    SecurityPrompts* prompts = SecurityPrompts::Instance();
    // Without a prompt nobody can give the code, so the entry stays shut.
    if (!prompts)
        return false;
    const bool given = prompts->AskSecureCode(description, secureCode);
    return given && !Quitting();
}

QString Mask(const QString& text, bool hide) {
    if (!hide)
        return text;
    // One star per character as the user sees it, not per UTF-16 unit.
    const qsizetype characters = text.toUcs4().size();
    return QString(characters, QLatin1Char('*'));
}

// EndOfLine separates items rather than ending them: "a\nb" holds two, and "\n" alone holds two
// empty items.
int PackedCount(const QString& packed) {
    if (packed.isEmpty())
        return 0;
    return static_cast<int>(packed.count(EndOfLine)) + 1;
}

// A negative index, or one past the last item, gives an empty string, the same as an empty item.
QString PackedItem(const QString& packed, int index) {
    if (index < 0)
        return QString();
    const QStringList items = packed.split(EndOfLine);
    return index < items.size() ? items.at(index) : QString();
}

QString SingleLine(const QString& text) { return PackedFields::SingleLine(text); }

void SetUpFieldList(ListBox* list) {
    list->SetHeading(0, QStringLiteral("Field"));
    list->SetHeading(1, QStringLiteral("Value"));
    list->SetHeading(2, QStringLiteral("Mask"));
    list->SetHeading(3, QStringLiteral("TrueValue"));
    list->SetColumnWidths(QStringLiteral("40%,60%"));
    list->setAccessibleName(QStringLiteral("Fields"));
}

void FieldsToListBox(const QString& names, const QString& values, const QString& masks, ListBox* list) {
    FieldList::Of(list)->Fill(names, values, masks);
}

// Each cell is made single-line first, so a line break inside a value cannot become an extra item;
// rows are joined in list order, and a list with no rows gives "".
QString ListBoxColToFieldStr(const ListBox* list, int column) {
    QStringList items;
    for (int row = 0; row < list->ListCount(); ++row)
        items << SingleLine(list->Cell(row, column));
    return items.join(EndOfLine);
}

QColor GetThemeColor(int brush) {
    const QPalette palette = QApplication::palette();
    switch (brush) {
    case 56:
        return palette.color(QPalette::Base);
    case 57:
        return palette.color(QPalette::AlternateBase);
    default:
        return palette.color(QPalette::Window);
    }
}

QString GetVersionStr() { return FormatVersion(QStringLiteral(BRINDLECOVE_VERSION)); }

// Only the first two dotted parts count, and a missing or non-numeric part reads as 0, so "1"
// gives "1.00"; the width 2 is a minimum, so a minor of 123 gives "1.123".
QString FormatVersion(const QString& dottedVersion) {
    const QStringList parts = dottedVersion.split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return QString::number(major) + QLatin1Char('.') + QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0'));
}

}  // namespace Globals
