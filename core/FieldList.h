#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class ListBox;

// The real values of a four-column field list (name, shown value, mask
// text, row key), kept beside the list instead of in its model: an
// accessibility client can read every cell of the model, hidden columns
// included, and a masked value must not be among them. The hidden fourth
// column holds only the key of the row's value here, so a value stays with
// its row whatever moves, copies or removes the row's cells.
class FieldList : public QObject {
    Q_OBJECT

public:
    // The list's values, made on first use; they go with the list.
    static FieldList* Of(ListBox* list);
    // Overwrites the values no other string shares (masked ones among them).
    ~FieldList() override;

    // Refills the list from an entry's three packed columns.
    void Fill(const QString& names, const QString& values, const QString& masks);
    // Gives row `row` this value and mask (shown masked when `masked`); -1
    // adds a row named `name`. Returns the row.
    int Put(int row, const QString& name, const QString& value, bool masked);
    QString Value(int row) const;
    // Every row's value in the rows' order, one per line.
    QString PackedValues() const;

private:
    explicit FieldList(ListBox* list);
    QString NewKey();
    void WipeValues();

    ListBox* list_;
    QHash<QString, QString> values_;  // by row key
    quint64 lastKey_ = 0;
};
