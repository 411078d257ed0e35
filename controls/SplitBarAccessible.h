#pragma once

#include <QAccessibleWidget>

class SplitBar;

// What screen readers learn of a split view's bar: a separator that takes
// the keyboard, named after the panes on either side ("Divider between
// Categories and Passwords"), whose value is the size of the pane before it
// in pixels, which a screen reader may set.
class SplitBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SplitBarAccessible(SplitBar* bar);

    // Makes Qt describe every SplitBar this way; once is enough.
    static void Install();

    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    SplitBar* Bar() const;
};
