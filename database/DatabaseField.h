#pragma once

#include <QString>
#include <QVariant>

class RecordSet;

// One value of a record set's row. A light handle: it is valid while its
// record set lives. A field asked for by an unknown name or position reads
// as NULL and ignores writes.
class DatabaseField {
public:
    DatabaseField() = default;

    bool IsValid() const;
    QString Name() const;

    QVariant Value() const;  // invalid QVariant for SQL NULL
    bool IsNull() const;
    QString StringValue() const;  // "" for NULL
    qint64 IntegerValue() const;  // 0 for NULL or text that is no number
    double DoubleValue() const;

    // Changes reach the database through RecordSet::Edit / Update.
    void SetValue(const QVariant& value);
    void SetStringValue(const QString& value);

private:
    friend class RecordSet;
    DatabaseField(RecordSet* recordSet, int row, int column);

    RecordSet* recordSet_ = nullptr;
    int row_ = -1;
    int column_ = -1;
};
