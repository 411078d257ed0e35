#pragma once

#include <QAccessibleWidget>

class SmartColorWell;

// What screen readers learn of a colour well: a button, named by its label,
// whose value and description are the colour it shows ("#RRGGBB"), and whose
// press opens the colour picker as a click does. Qt would describe the
// self-drawn well as a plain, nameless area.
class SmartColorWellAccessible : public QAccessibleWidget {
public:
    explicit SmartColorWellAccessible(SmartColorWell* well);

    // Makes Qt describe every colour well this way; once is enough, before
    // the first well is described (a well's constructor calls it).
    static void Install();

    QString text(QAccessible::Text kind) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    SmartColorWell* Well() const;
};
