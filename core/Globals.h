#pragma once

#include <QColor>
#include <QString>

class ListBox;

// Shared messages, questions, field-list packing and run flags.
namespace Globals {

// The line end used wherever text is split into or joined from lines.
inline const QString EndOfLine = QStringLiteral("\n");

// Answer of the last yes/no question.
extern bool Yes;
// A running auto-complete must stop.
extern bool AbortParsing;
// The auto-complete window was closed with its Close button.
extern bool LaunchWindowClosePushed;

// Modal messages: the sheet-style window (ErrorMsg, InfoMsg) and the movable
// box used while the main window is hidden (ErrorBox, InfoBox).
void ErrorMsg(const QString& text);
void InfoMsg(const QString& text);
void ErrorBox(const QString& text);
void InfoBox(const QString& text);
// True only when the user pushed "Yes".
bool AskUser(const QString& question);

// One "*" per character when hide is true, else the text unchanged.
QString Mask(const QString& text, bool hide);

// Makes a four-column list a field list (name, shown value, mask text, row
// key; the real values are in its FieldList): its headings, only name and
// shown value in sight, and its name for screen readers.
void SetUpFieldList(ListBox* list);
// Fills a field list from the three packed columns of an entry (see
// FieldList::Fill).
void FieldsToListBox(const QString& names, const QString& values, const QString& masks, ListBox* list);
// Packs one column of a field list, one item per row.
QString ListBoxColToFieldStr(const ListBox* list, int column);
// Item i (0-based) of a packed text; "" past the end.
QString PackedItem(const QString& packed, int index);
// Number of items of a packed text; an empty text holds none.
int PackedCount(const QString& packed);
// Field names and values are single-line: each line break (CR, LF or CRLF)
// becomes a space before packing (see PackedFields).
QString SingleLine(const QString& text);

// Row background for the theme brush numbers the lists use (56 even rows,
// 57 odd rows); other brushes give the window background.
QColor GetThemeColor(int brush);

// "major.minor" with the minor version in at least two digits, e.g. "1.00".
QString GetVersionStr();
// The same rule for any dotted version: "2.5.0" gives "2.05".
QString FormatVersion(const QString& dottedVersion);

// Asks for an entry's secure code; true when the typed code matches. A
// stored code of only blanks is no code: nothing is asked.
bool GetSecureCode(const QString& description, const QString& secureCode);
// What to store for a typed code: single-line like a field value, so it can
// always be typed again, and trimmed, so a code of only blanks is no code.
QString SecureCodeToStore(const QString& typed);

}  // namespace Globals
