#pragma once

#include <QScrollArea>

class QLabel;

// A word-wrapped label in a frameless area that scrolls only when it must:
// sideways when one word (a long path, say) is wider than the room, down
// when the text is taller than half the screen. Otherwise it looks and sizes
// like the label alone, its height following its width.
class ScrollingLabel : public QScrollArea {
    Q_OBJECT

public:
    // Takes `label` as its content; the label keeps its name, text and format.
    explicit ScrollingLabel(QLabel* label, QWidget* parent = nullptr);

    QLabel* Label() const { return label_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int TallestHeight() const;

    QLabel* label_;
};
