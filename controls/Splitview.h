#pragma once

#include "controls/Canvas.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSet>

#include <functional>

class QPainter;
class SplitBar;

// Self-drawn split pane. Its direct child widgets are its subviews, laid out
// in one row (Vertical) or one column with a bar between neighbours; the bars
// can be dragged, and double-clicked to collapse or expand a pane. The
// keyboard does the same on a SplitBar laid over each bar: Tab stops there
// after the pane before it, and F6 in a pane goes to the bar beside it (F6
// on a bar goes on to the pane after it).
//
// The owner tunes it only through the hooks below. An unassigned hook answers
// 0 / false, which the control takes as "use the default".
class Splitview : public Canvas {
    Q_OBJECT
    Q_PROPERTY(bool Vertical READ Vertical WRITE setVertical)

public:
    explicit Splitview(QWidget* parent = nullptr);
    // The divider's grip: a strip 2h wide and h high (image left, mask right).
    // Set before the control opens; without one the divider has no grip.
    void SetDividerPicture(const QPixmap& strip);
    ~Splitview() override;

    // Owner hooks (answers as documented; unassigned = 0 / false).
    std::function<int()> DividerThickness;  // 0 means 8
    std::function<bool(QWidget* subview)> CanCollapseSubview;
    std::function<bool(QWidget* subview, int& size)> MinSizeOfSubview;
    std::function<bool(QWidget* subview, int& size)> MaxSizeOfSubview;
    std::function<int(QWidget* subview)> ExpandingView;  // 0 means half

    // The live list, not a copy: changes made through it change the control.
    QList<QWidget*>& Subviews();
    void AddSubview(QWidget* subview);
    void RemoveSubview(QWidget* subview);

    bool Vertical() const;
    void setVertical(bool value);  // always lays out again, even if unchanged

    bool IsSubviewCollapsed(QWidget* subview) const;
    void AdjustSubviews();
    void CollapseView(QWidget* subview);
    void ExpandView(QWidget* subview);

    // Emits Close; the owner calls it when it really closes the window.
    void Event_Close();

    // Bar `divider` (1 for the bar after the first pane), as its SplitBar
    // moves it: where it is, as the size of the pane before it; the sizes a
    // drag could give that pane; a move there as a drag would make it; and
    // what a double-click on it does.
    int DividerPosition(int divider) const;
    QPair<int, int> DividerRange(int divider);
    void MoveDivider(int divider, int position);
    void DoubleClickDivider(int divider);
    // The bars the keyboard and screen readers reach, one per bar drawn.
    QList<SplitBar*> Bars() const { return mBars; }

Q_SIGNALS:
    void Close();

protected:
    // Opening gathers the direct children as subviews.
    void Opening() override;
    virtual void DrawDivider(QPainter& g, int x, int y, int w, int h);
    int GetDividerThickness();
    int MouseInDivider(int x, int y);
    void AdjustSubviewsAroundDivider(int x, int y);
    bool IsDoubleClick();
    void CreateDividerImage();
    // The grip square from a strip 2h wide and h high (image left, mask
    // right, white = transparent); null when the strip does not fit.
    static QImage GripFromStrip(const QPixmap& strip);

    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseMove(int x, int y);
    void Event_MouseExit();
    void Event_MouseUp(int x, int y) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QList<QWidget*> mSubviews;
    QSet<QWidget*> mCollapsed;
    bool mVertical = false;
    int mDividerThickness = 0;
    int mCurrentDivider = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int LastWidth = 0;
    int LastHeight = 0;
    qint64 mClickTime = 0;
    QImage mDotPicture;
    QPixmap mDotStrip;
    int mLastX = 0;
    int mLastY = 0;
    QList<SplitBar*> mBars;

private:
    static qint64 Ticks();
    static qint64 DoubleClickTicks();

    int SizeOf(const QWidget* view) const;
    int PositionOf(const QWidget* view) const;
    void SetSize(QWidget* view, int size);
    void SetPosition(QWidget* view, int position);
    int OwnSize() const;
    int NeighbourIndex(int index) const;
    void DrawDividers(QPainter& g);
    void LayOutIfResized();
    void Forget(QObject* view);
    bool RaiseCanCollapse(QWidget* view);
    bool RaiseMinSize(QWidget* view, int& size);
    bool RaiseMaxSize(QWidget* view, int& size);
    int RaiseExpandingView(QWidget* view);
    // A pane's size in the owner's minimum and maximum; below the minimum a
    // pane that may collapse is recorded collapsed and gets 0.
    int WithinLimits(QWidget* pane, int size);
    // One SplitBar per bar, each over its bar, in the Tab chain after the
    // pane before it.
    void KeepBars();
    void PlaceBars();
    void OrderBars();
};
