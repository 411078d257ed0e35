#pragma once

#include <QWidget>

class Splitview;

// A split view's bar as the keyboard and screen readers know it: a stop in
// the Tab chain laid over the bar the split view draws, moved by the arrow
// keys along the split (Home and End to either end), and collapsing or
// expanding a pane with Space as a double-click does (a stray Return does
// nothing). The mouse passes through it to the split view, which drags the
// bars itself.
class SplitBar : public QWidget {
    Q_OBJECT

public:
    // How far one arrow key moves the bar.
    static constexpr int kStep = 10;

    SplitBar(Splitview* owner, int divider);

    Splitview* Owner() const { return owner_; }
    // The bar's number in its split view: 1 for the bar after the first pane.
    int Divider() const { return divider_; }
    void SetDivider(int divider) { divider_ = divider; }
    // Where the bar is: the size of the pane before it, and how far that may go.
    int Position() const;
    int Minimum() const;
    int Maximum() const;
    // Moves the bar as a drag to that place would.
    void MoveTo(int position);

    // Lays the bar over the drawn one; screen readers hear where it went.
    void Place(const QRect& area);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Splitview* owner_;
    int divider_;
    int heardAt_ = -1;
};
