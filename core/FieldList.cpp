/*
 * Keeps each row's real value in a hash held by a child object of the list, keyed by a
 * counter-made string in the list's hidden fourth column. Fill and Put write the hash and the
 * shown, possibly masked, cells together; Value and PackedValues reach a value through its row's
 * key, so they follow whatever row order the list holds. A value that is replaced or dropped is
 * overwritten first.
 */
#include "core/FieldList.h"

#include "core/Globals.h"
#include "lists/ListBox.h"
#include "platform/SecretText.h"

namespace {

constexpr int kKeyColumn = 3;

QString MaskText(bool masked) { return masked ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

FieldList::FieldList(ListBox* list) : QObject(list), list_(list) {}

FieldList* FieldList::Of(ListBox* list) {
    // Only a direct child counts, so repeated calls hand back the same FieldList for a list.
    if (auto* existing = list->findChild<FieldList*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FieldList(list);
}

FieldList::~FieldList() { WipeValues(); }

void FieldList::WipeValues() {
    for (QString& value : values_)
        SecretText::Wipe(value);
    values_.clear();
}

// Keys count up from "1" and only grow, so within one list a key never comes back to name another
// row's value.
QString FieldList::NewKey() { return QString::number(++lastKey_); }

void FieldList::Fill(const QString& names, const QString& values, const QString& masks) {
    list_->DeleteAllRows();
    WipeValues();
    // Splitting an empty string yields one empty item; testing first makes an empty name column
    // give no rows rather than one unnamed row.
    const QStringList nameItems = names.isEmpty() ? QStringList() : names.split(Globals::EndOfLine);
    const QStringList valueItems = values.split(Globals::EndOfLine);
    const QStringList maskItems = masks.split(Globals::EndOfLine);
    QList<QStringList> rows;
    for (int i = 0; i < nameItems.size(); ++i) {
        const QString value = i < valueItems.size() ? valueItems.at(i) : QString();
        // The stored mask text is kept as it is; any case of "True" hides.
        const QString mask = i < maskItems.size() ? maskItems.at(i) : QString();
        const bool hide = mask.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        const QString key = NewKey();
        values_.insert(key, value);
        rows.append({nameItems.at(i), Globals::Mask(value, hide), mask, key});
    }
    list_->AddRows(rows);
}

int FieldList::Put(int row, const QString& name, const QString& value, bool masked) {
    if (row < 0) {
        list_->AddRow({name, QString(), QString(), NewKey()});
        row = list_->LastIndex();
    }
    QString key = list_->Cell(row, kKeyColumn);
    // A row whose key has no value here gets a fresh key instead of reusing the one it shows.
    if (!values_.contains(key)) {
        key = NewKey();
        list_->SetCell(row, kKeyColumn, key);
    } else {
        SecretText::Wipe(values_[key]);
    }
    values_.insert(key, value);
    list_->SetCell(row, 1, Globals::Mask(value, masked));
    list_->SetCell(row, 2, MaskText(masked));
    return row;
}

QString FieldList::Value(int row) const {
    if (row < 0 || row >= list_->ListCount())
        return QString();
    return values_.value(list_->Cell(row, kKeyColumn));
}

QString FieldList::PackedValues() const {
    QStringList items;
    for (int row = 0; row < list_->ListCount(); ++row)
        items << Globals::SingleLine(Value(row));
    return items.join(Globals::EndOfLine);
}
