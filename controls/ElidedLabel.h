#pragma once

#include <QLabel>

// A one-line plain-text label that shows as much of its text as fits and
// ends it with "…" when it does not; the whole text then shows as its tool
// tip. text() (and so what a screen reader reads) is always the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as it is drawn at the label's present width.
    QString ShownText() const;
    bool IsElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
