#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What screen readers learn of a combo box: its accessible name (the label a
// sighted user reads), with the box's text as its value. Qt on Linux names
// every combo box after its current text instead, so a screen reader would
// announce the "Field name" box as "Password" or "URL". A box without an
// accessible name is still named after its text.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* box);

    // Makes Qt describe every combo box made from now on this way; once is
    // enough. Qt keeps the description it first gave a box, so this runs
    // before the windows make theirs.
    static void Install();

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    QComboBox* Box() const;
};
