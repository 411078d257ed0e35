#pragma once

#include <QAccessibleWidget>

class LinkLabel;

// What screen readers learn of a LinkLabel: a link named by its text, whose
// press (or jump) action opens it as a click does.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* link);

    // Makes Qt describe every LinkLabel this way; once is enough.
    static void Install();

    QString text(QAccessible::Text kind) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
};
