/*
 * Reads and writes one cell of a RecordSet through a handle holding the record set, a row and a
 * column; every access goes through RecordSet::cell or setCell, and a handle without a record set
 * reads as NULL and ignores writes. The typed getters convert the cell's QVariant, decoding bytes
 * as UTF-8 and parsing text as a fallback.
 */
#include "database/DatabaseField.h"

#include "database/RecordSet.h"

DatabaseField::DatabaseField(RecordSet* recordSet, int row, int column)
    : recordSet_(recordSet), row_(row), column_(column) {}

bool DatabaseField::IsValid() const { return recordSet_ != nullptr; }

QString DatabaseField::Name() const { return recordSet_ ? recordSet_->ColumnName(column_ + 1) : QString(); }

QVariant DatabaseField::Value() const { return recordSet_ ? recordSet_->cell(row_, column_) : QVariant(); }

bool DatabaseField::IsNull() const { return !Value().isValid(); }

QString DatabaseField::StringValue() const {
    const QVariant value = Value();
    // Byte array values are decoded as UTF-8 rather than left to QVariant's own conversion.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

qint64 DatabaseField::IntegerValue() const {
    const QVariant value = Value();
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double)
        return qint64(value.toDouble());
    const QString text = StringValue().trimmed();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    return qint64(text.toDouble());
}

double DatabaseField::DoubleValue() const {
    const QVariant value = Value();
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
        return value.toDouble();
    return StringValue().trimmed().toDouble();
}

void DatabaseField::SetValue(const QVariant& value) {
    if (recordSet_)
        recordSet_->setCell(row_, column_, value);
}

void DatabaseField::SetStringValue(const QString& value) { SetValue(QVariant(value)); }
