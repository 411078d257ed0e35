#pragma once

#include <QLabel>

// A line of plain text that opens something, as a link on a web page does:
// blue, with a pointing hand over it. Tab reaches it (a focus frame shows
// that it has the keyboard); a press of the left button or Space opens it
// (Activated). Return and Enter go on to the window. Screen readers hear a link named by its text,
// which they can press (see LinkLabelAccessible).
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void Activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
