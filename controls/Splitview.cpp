/*
 * Lays out the child panes in a row (mVertical, the default after Opening) or a column, with a gap
 * of the divider thickness between each pair, and draws a grip in each gap. The mouse drags a gap
 * to resize the two panes beside it, and a double-click collapses or expands one of them. Owner
 * hooks supply the thickness, the collapsibility, min/max sizes and the expanded size. mCollapsed
 * records collapsed panes across layout, drag and double-click. For each gap a SplitBar widget is
 * kept in step (KeepBars for the count, PlaceBars for the geometry, OrderBars for the Tab order)
 * so the keyboard and screen readers can move it; Opening must run to adopt the children and order
 * the bars.
 */
#include "controls/Splitview.h"

#include "controls/SplitBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

Splitview::Splitview(QWidget* parent) : Canvas(parent) {
    // The cursor follows the bars without a button held.
    setMouseTracking(true);
}

Splitview::~Splitview() {
    // Children die after this destructor; their destroyed() must not reach us.
    for (QWidget* view : std::as_const(mSubviews)) {
        disconnect(view, nullptr, this, nullptr);
        view->removeEventFilter(this);
    }
}

QList<QWidget*>& Splitview::Subviews() { return mSubviews; }

// Null and already managed widgets are ignored, so adding twice keeps one entry and one bar.
void Splitview::AddSubview(QWidget* subview) {
    if (!subview || mSubviews.contains(subview))
        return;
    // Positions are local to the control, so a subview must be our child.
    if (subview->parentWidget() != this) {
        // Qt hides a widget when its parent changes, so it is shown again unless the owner had
        // hidden it explicitly.
        const bool hiddenByOwner =
            subview->testAttribute(Qt::WA_WState_ExplicitShowHide) && subview->testAttribute(Qt::WA_WState_Hidden);
        subview->setParent(this);
        if (!hiddenByOwner)
            subview->show();
    }
    mSubviews.append(subview);
    // destroyed() reaches Forget, and the filter feeds Enter events to eventFilter for the cursor.
    connect(subview, &QObject::destroyed, this, &Splitview::Forget);
    subview->installEventFilter(this);
    KeepBars();
}

void Splitview::RemoveSubview(QWidget* subview) {
    // Only stops managing the widget; it keeps its parent and is neither hidden nor deleted.
    const qsizetype index = Subviews().indexOf(subview);
    if (index < 0)
        return;
    mSubviews.removeAt(index);
    mCollapsed.remove(subview);
    // Disconnecting keeps a later deletion of the widget from reaching Forget.
    disconnect(subview, nullptr, this, nullptr);
    subview->removeEventFilter(this);
    KeepBars();
}

// A deleted subview must not stay behind as a dangling pointer.
void Splitview::Forget(QObject* view) {
    // The pointer is only compared to the stored entries, never used as a widget.
    mSubviews.removeAll(static_cast<QWidget*>(view));
    mCollapsed.remove(static_cast<QWidget*>(view));
    KeepBars();
}

bool Splitview::Vertical() const { return mVertical; }

void Splitview::setVertical(bool value) {
    // Re-lays out at once; the existing sizes are read along the new axis.
    mVertical = value;
    AdjustSubviews();
}

bool Splitview::IsSubviewCollapsed(QWidget* subview) const { return mCollapsed.contains(subview); }

void Splitview::Opening() {
    // Collapse marks from before opening are dropped, and the layout becomes side by side. The
    // grip is built from whatever strip SetDividerPicture stored before this point.
    mCollapsed.clear();
    setVertical(true);
    CreateDividerImage();
    const QObjectList kids = children();
    for (QObject* kid : kids) {
        auto* view = qobject_cast<QWidget*>(kid);
        // SplitBars are this control's own children and must not become panes.
        if (view && !view->isWindow() && !qobject_cast<SplitBar*>(view))
            AddSubview(view);
    }
    // The owner has set its panes' Tab order by now.
    OrderBars();
}

void Splitview::Event_Close() { Q_EMIT Close(); }

// ---- geometry by orientation -------------------------------------------

int Splitview::SizeOf(const QWidget* view) const { return mVertical ? view->width() : view->height(); }

int Splitview::PositionOf(const QWidget* view) const { return mVertical ? view->x() : view->y(); }

void Splitview::SetSize(QWidget* view, int size) {
    // Negative sizes from callers are raised to 0.
    size = std::max(0, size);
    if (mVertical)
        view->resize(size, view->height());
    else
        view->resize(view->width(), size);
}

void Splitview::SetPosition(QWidget* view, int position) {
    if (mVertical)
        view->move(position, view->y());
    else
        view->move(view->x(), position);
}

int Splitview::OwnSize() const { return mVertical ? width() : height(); }

// The next pane, or the previous one for the last: with 3 panes, 0→1, 1→2, 2→1. With one pane it
// gives -1, which is why callers need at least two.
int Splitview::NeighbourIndex(int index) const { return index < mSubviews.size() - 1 ? index + 1 : index - 1; }

// ---- owner hooks -------------------------------------------------------

int Splitview::GetDividerThickness() {
    // An unset hook or an answer of 0 means 8. The result is also cached in mDividerThickness.
    mDividerThickness = DividerThickness ? DividerThickness() : 0;
    if (mDividerThickness == 0)
        mDividerThickness = 8;
    return mDividerThickness;
}

// An unset hook means the pane cannot collapse.
bool Splitview::RaiseCanCollapse(QWidget* view) { return CanCollapseSubview && CanCollapseSubview(view); }

// The hook fills size and returns true when it sets a limit; unset means no limit.
bool Splitview::RaiseMinSize(QWidget* view, int& size) { return MinSizeOfSubview && MinSizeOfSubview(view, size); }

bool Splitview::RaiseMaxSize(QWidget* view, int& size) { return MaxSizeOfSubview && MaxSizeOfSubview(view, size); }

// 0, or an unset hook, lets ExpandView split the space in half.
int Splitview::RaiseExpandingView(QWidget* view) { return ExpandingView ? ExpandingView(view) : 0; }

// ---- layout ------------------------------------------------------------

void Splitview::AdjustSubviews() {
    // n counts the gaps, which is one fewer than the panes.
    const int n = int(mSubviews.size()) - 1;
    if (n < 0)
        return;
    // E.g. width 400, 3 panes, thickness 8: avail = 400 - 16 = 384.
    const int avail = OwnSize() - n * GetDividerThickness();
    QList<int> sizes(n + 1);
    int total = 0;
    for (int k = 0; k <= n; ++k) {
        sizes[k] = SizeOf(mSubviews[k]);
        total += sizes[k];
    }
    // Take a shrink from the last open pane first; a growth goes wholly to it.
    if (total != avail) {
        // Shrink example: sizes 100,100,50, avail 120, excess 130. The last pane takes 50 and goes
        // to 0 with 80 left over, and the middle one takes 80: result 100,20,0. Growth: a negative
        // excess makes the last open pane larger by that much. Collapsed panes are skipped.
        int excess = total - avail;
        for (int k = n; k >= 0; --k) {
            if (IsSubviewCollapsed(mSubviews[k]))
                continue;
            total -= std::min(sizes[k], excess);
            sizes[k] -= excess;
            excess = -sizes[k];
            if (sizes[k] < 0)
                sizes[k] = 0;
            if (total <= avail)
                break;
        }
    }
    int offset = 0;
    // Panes are laid end to end from 0, each followed by a gap, and each fills the control across
    // the split.
    for (int k = 0; k <= n; ++k) {
        if (mVertical)
            mSubviews[k]->setGeometry(offset, 0, sizes[k], height());
        else
            mSubviews[k]->setGeometry(0, offset, width(), sizes[k]);
        offset += sizes[k] + GetDividerThickness();
    }
    // The bar widgets follow the new pane sizes.
    PlaceBars();
}

void Splitview::LayOutIfResized() {
    // LastWidth and LastHeight hold the size last seen here, so a repaint at the same size keeps
    // any dragged layout.
    if (width() != LastWidth || height() != LastHeight)
        AdjustSubviews();
    LastWidth = width();
    LastHeight = height();
}

void Splitview::resizeEvent(QResizeEvent* event) {
    // Lay out at once on a live resize; before opening the first paint does it.
    if (IsOpen())
        LayOutIfResized();
    Canvas::resizeEvent(event);
}

// ---- painting ----------------------------------------------------------

QImage Splitview::GripFromStrip(const QPixmap& strip) {
    // The strip holds the picture in its left h×h square and its mask in the next one. A strip
    // narrower than 2h gives a null image, and then no grip is drawn.
    const int h = strip.height();
    if (strip.isNull() || h <= 0 || strip.width() < 2 * h)
        return {};
    const QImage source = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage grip(h, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < h; ++x) {
            const QRgb pixel = source.pixel(x, y);
            const QRgb mask = source.pixel(x + h, y);
            // A mask pixel is seen over white: white is transparent, black opaque.
            const int maskGrey = (qGray(mask) * qAlpha(mask) + 255 * (255 - qAlpha(mask))) / 255;
            // Scaled by the picture's own alpha, so the mask can only make a pixel more
            // transparent.
            const int alpha = (255 - maskGrey) * qAlpha(pixel) / 255;
            grip.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha));
        }
    }
    return grip;
}

// Takes effect only when CreateDividerImage runs, which Opening does.
void Splitview::SetDividerPicture(const QPixmap& strip) { mDotStrip = strip; }

void Splitview::CreateDividerImage() { mDotPicture = GripFromStrip(mDotStrip); }

void Splitview::DrawDivider(QPainter& g, int x, int y, int w, int h) {
    if (mDotPicture.isNull())
        return;
    const int p = mDotPicture.height();
    // The square grip is centred in the gap: a gap at x 100, 8 wide, with a 6-pixel grip gives
    // left 101.
    const int left = static_cast<int>(x + w / 2.0 - p / 2.0);
    const int top = static_cast<int>(y + h / 2.0 - p / 2.0);
    g.drawImage(left, top, mDotPicture);
}

void Splitview::DrawDividers(QPainter& g) {
    // s walks the same contiguous layout as AdjustSubviews: each gap starts after its pane.
    int s = 0;
    for (int k = 1; k < mSubviews.size(); ++k) {
        const int z = SizeOf(mSubviews[k - 1]);
        const int t = GetDividerThickness();
        if (mVertical)
            DrawDivider(g, s + z, 0, t, height());
        else
            DrawDivider(g, 0, s + z, width(), t);
        s += z + t;
    }
}

void Splitview::paintEvent(QPaintEvent*) {
    // Laying out here covers the first paint before opening and any resize the resize event
    // skipped.
    LayOutIfResized();
    QPainter g(this);
    DrawDividers(g);
}

// ---- mouse -------------------------------------------------------------

int Splitview::MouseInDivider(int x, int y) {
    // Returns the 1-based number of the gap under the point, or -1 for none. Both edges count:
    // after a 100-pixel pane with thickness 8, 100 through 108 hit gap 1.
    int s = 0;
    for (int k = 1; k < mSubviews.size(); ++k) {
        s += SizeOf(mSubviews[k - 1]);
        const int t = GetDividerThickness();
        const int along = mVertical ? x : y;
        if (s <= along && along <= s + t)
            return k;
        s += t;
    }
    return -1;
}

void Splitview::Event_MouseMove(int x, int y) {
    if (MouseInDivider(x, y) != -1)
        setCursor(mVertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    else
        unsetCursor();
}

void Splitview::Event_MouseExit() { unsetCursor(); }

// Returning false leaves the press untracked, so no drag follows.
bool Splitview::Event_MouseDown(int x, int y) {
    mCurrentDivider = MouseInDivider(x, y);
    if (mCurrentDivider == -1)
        return false;
    const QWidget* left = mSubviews[mCurrentDivider - 1];
    if (mVertical)
        OffsetX = x - (left->x() + left->width());
    else
        OffsetY = y - (left->y() + left->height());
    return true;
}

void Splitview::Event_MouseDrag(int x, int y) {
    // Repeated moves to the same point do no work.
    if (x == mLastX && y == mLastY)
        return;
    mLastX = x;
    mLastY = y;
    const int d = mCurrentDivider;
    if (d < 1 || d >= mSubviews.size())
        return;
    // Converts the pointer to the size of the pane before the gap: left pane at 0, press at 104 on
    // a gap at 100 (offset 4), drag to 154 → size 150.
    MoveDivider(d, (mVertical ? x - OffsetX : y - OffsetY) - PositionOf(mSubviews[d - 1]));
}

int Splitview::DividerPosition(int divider) const {
    // Out-of-range numbers give 0 rather than failing.
    return divider >= 1 && divider < mSubviews.size() ? SizeOf(mSubviews[divider - 1]) : 0;
}

// Inner bars stop where one of their two panes reaches 0.
QPair<int, int> Splitview::DividerRange(int divider) {
    if (divider < 1 || divider >= mSubviews.size())
        return {0, 0};
    const QWidget* left = mSubviews[divider - 1];
    const QWidget* right = mSubviews[divider];
    // The last gap may go as far as the control's end less one thickness, e.g. 400 - 8 - 0 = 392;
    // an inner gap, only across its two panes.
    const int hi = divider == mSubviews.size() - 1 ? OwnSize() - GetDividerThickness() - PositionOf(left)
                                                   : SizeOf(left) + SizeOf(right);
    return {0, std::max(0, hi)};
}

void Splitview::MoveDivider(int divider, int position) {
    if (divider < 1 || divider >= mSubviews.size())
        return;
    const auto [lo, hi] = DividerRange(divider);
    const int p = PositionOf(mSubviews[divider - 1]) + std::clamp(position, lo, hi);
    // AdjustSubviewsAroundDivider reads mCurrentDivider, so it must be set first; a keyboard move
    // therefore also changes the gap a mouse-up double-click refers to.
    mCurrentDivider = divider;
    if (mVertical)
        AdjustSubviewsAroundDivider(p, 0);
    else
        AdjustSubviewsAroundDivider(0, p);
    update();
}

// x or y is the gap's new absolute position. span, the two panes plus the gap, stays fixed, so no
// other pane moves.
void Splitview::AdjustSubviewsAroundDivider(int x, int y) {
    const int d = mCurrentDivider;
    if (d < 1 || d >= mSubviews.size())
        return;
    QWidget* left = mSubviews[d - 1];
    QWidget* right = mSubviews[d];
    const int t = GetDividerThickness();
    const int pos = mVertical ? x : y;
    const int span = SizeOf(left) + SizeOf(right) + t;
    // The left pane's limits first; the right pane's, being checked last, win.
    int newL = WithinLimits(left, pos - PositionOf(left));
    // E.g. span 208, thickness 8, a non-collapsible left minimum of 50, pos 30: newL 50, right
    // asked for 150. If the right maximum is 100, newR is 100 and newL becomes 100.
    int newR = WithinLimits(right, span - newL - t);
    newL = span - newR - t;
    // Limits that cannot all be met must still leave both panes at 0 or more.
    newL = std::clamp(newL, 0, std::max(0, span - t));
    newR = span - newL - t;

    SetSize(left, newL);
    SetPosition(right, PositionOf(left) + newL + t);
    SetSize(right, newR);
    // A pane brought to 0 is hidden, and one above 0 is shown.
    left->setVisible(newL > 0);
    right->setVisible(newR > 0);
    // A pane that a drag opened again is no longer collapsed.
    if (newL > 0)
        mCollapsed.remove(left);
    if (newR > 0)
        mCollapsed.remove(right);
    PlaceBars();
}

int Splitview::WithinLimits(QWidget* pane, int size) {
    // Below the minimum, a collapsible pane is marked collapsed in mCollapsed and given 0, and any
    // other pane is raised to the minimum. The maximum is checked after, so it wins over a larger
    // minimum.
    int minSize = 0;
    int maxSize = 0;
    if (RaiseMinSize(pane, minSize) && size < minSize) {
        if (RaiseCanCollapse(pane)) {
            mCollapsed.insert(pane);
            size = 0;
        } else {
            size = minSize;
        }
    }
    if (RaiseMaxSize(pane, maxSize) && maxSize < size)
        size = maxSize;
    return size;
}

void Splitview::Event_MouseUp(int, int) {
    // The gap is the one found at the last press; -1, when the press missed the gaps, is ignored
    // by DoubleClickDivider.
    if (IsDoubleClick())
        DoubleClickDivider(mCurrentDivider);
}

void Splitview::DoubleClickDivider(int divider) {
    const int d = divider;
    if (d < 1 || d >= mSubviews.size())
        return;
    QWidget* left = mSubviews[d - 1];
    QWidget* right = mSubviews[d];
    // A collapsed pane beside the bar comes back first, so a double-click
    // can never hide both.
    if (IsSubviewCollapsed(left))
        return ExpandView(left);
    if (IsSubviewCollapsed(right))
        return ExpandView(right);
    // With neither pane collapsed, the left one collapses if it may, otherwise the right one.
    if (RaiseCanCollapse(left))
        CollapseView(left);
    else if (RaiseCanCollapse(right))
        CollapseView(right);
}

qint64 Splitview::Ticks() {
    // Counted from the monotonic clock's origin (boot), like a system tick count.
    QElapsedTimer now;
    now.start();
    // 60 ticks a second: 500 ms is 30 ticks.
    return now.msecsSinceReference() * 60 / 1000;
}

// Same conversion, e.g. a 400 ms interval is 24 ticks.
qint64 Splitview::DoubleClickTicks() { return qint64(QApplication::doubleClickInterval()) * 60 / 1000; }

bool Splitview::IsDoubleClick() {
    // A first release stores its time and returns false. A release within the interval of the
    // stored time returns true and leaves that time as it is.
    const qint64 now = Ticks();
    if (now - mClickTime <= DoubleClickTicks())
        return true;
    mClickTime = now;
    return false;
}

void Splitview::CollapseView(QWidget* subview) {
    const int i = int(mSubviews.indexOf(subview));
    if (i < 0 || mSubviews.size() < 2)
        return;
    // The neighbour takes the whole shared size. E.g. panes 100 and 200 at 0 and 108, thickness 8:
    // collapsing the first gives 0 and 300 at 8, and the gap stays beside the empty pane.
    QWidget* neighbour = mSubviews[NeighbourIndex(i)];
    mCollapsed.insert(subview);
    subview->setVisible(false);
    const int a = SizeOf(subview);
    const int b = SizeOf(neighbour);
    SetSize(subview, 0);
    SetSize(neighbour, a + b);
    if (NeighbourIndex(i) > i)
        SetPosition(neighbour, PositionOf(subview) + GetDividerThickness());
    PlaceBars();
    update();  // the bars moved
}

void Splitview::ExpandView(QWidget* subview) {
    const int i = int(mSubviews.indexOf(subview));
    if (i < 0 || mSubviews.size() < 2)
        return;
    QWidget* neighbour = mSubviews[NeighbourIndex(i)];
    mCollapsed.remove(subview);
    subview->setVisible(true);
    // The two panes' sizes add up to total; the hook's size is used, or half of total when it
    // answers 0: 0 and 300 become 150 and 150.
    const int total = SizeOf(subview) + SizeOf(neighbour);
    int l = RaiseExpandingView(subview);
    if (l == 0)
        l = static_cast<int>(total / 2.0);
    // An answer beyond the shared space would leave a negative pane.
    l = std::clamp(l, 0, std::max(0, total));
    SetSize(subview, l);
    SetSize(neighbour, total - l);
    // Whichever pane comes second is moved to follow the first plus one gap.
    if (NeighbourIndex(i) < i)
        SetPosition(subview, PositionOf(neighbour) + SizeOf(neighbour) + GetDividerThickness());
    else
        SetPosition(neighbour, PositionOf(subview) + SizeOf(subview) + GetDividerThickness());
    PlaceBars();
    update();  // the bars moved
}

// ---- the bars for the keyboard and screen readers ----------------------

void Splitview::KeepBars() {
    // One bar per gap. Bars are added and removed only at the end, so bar k always stays number k.
    const qsizetype wanted = std::max<qsizetype>(0, mSubviews.size() - 1);
    while (mBars.size() > wanted)
        delete mBars.takeLast();
    while (mBars.size() < wanted) {
        auto* bar = new SplitBar(this, int(mBars.size()) + 1);
        bar->show();
        mBars.append(bar);
    }
    PlaceBars();
    // Before opening, Opening orders the bars itself.
    if (IsOpen())
        OrderBars();
}

void Splitview::PlaceBars() {
    int s = 0;
    // Bounded by both lists, since layout can run while they differ in count.
    for (int k = 1; k < mSubviews.size() && k <= mBars.size(); ++k) {
        const int z = SizeOf(mSubviews[k - 1]);
        const int t = GetDividerThickness();
        mBars[k - 1]->Place(mVertical ? QRect(s + z, 0, t, height()) : QRect(0, s + z, width(), t));
        s += z + t;
    }
}

namespace {

// The pane itself or anything inside it.
bool InPane(const QWidget* widget, const QWidget* pane) { return widget == pane || pane->isAncestorOf(widget); }

// The pane's widget that Tab reaches last, null when Tab reaches none.
QWidget* LastTabStopIn(QWidget* pane) {
    // One full turn of the focus chain from the pane. Only the Tab policy is checked, so hidden or
    // disabled widgets still count.
    QWidget* last = nullptr;
    QWidget* at = pane;
    do {
        if (InPane(at, pane) && (at->focusPolicy() & Qt::TabFocus))
            last = at;
        at = at->nextInFocusChain();
    } while (at && at != pane);
    return last;
}

// Gives the keyboard to the pane's first widget that takes it by Tab.
void FocusPane(QWidget* pane) {
    // Unlike LastTabStopIn, skips widgets that are hidden or disabled. If none qualifies, the
    // focus stays where it was.
    QWidget* at = pane;
    do {
        if (InPane(at, pane) && (at->focusPolicy() & Qt::TabFocus) && at->isVisible() && at->isEnabled()) {
            at->setFocus(Qt::TabFocusReason);
            return;
        }
        at = at->nextInFocusChain();
    } while (at && at != pane);
}

}  // namespace

void Splitview::OrderBars() {
    // Each bar goes right after the last Tab stop of the pane before it, so Tab runs pane, bar,
    // next pane. A pane with no stop leaves its bar where it was in the Tab order.
    for (int k = 1; k < mSubviews.size() && k <= mBars.size(); ++k)
        if (QWidget* before = LastTabStopIn(mSubviews[k - 1]))
            setTabOrder(before, mBars[k - 1]);
}

// F6 comes up from a pane or a bar that has no use for it.
void Splitview::keyPressEvent(QKeyEvent* event) {
    // Only a bare F6 (keypad allowed) with a focus widget and at least one bar is handled;
    // anything else goes to Canvas.
    QWidget* focus = QApplication::focusWidget();
    if (event->key() != Qt::Key_F6 || (event->modifiers() & ~Qt::KeypadModifier) || !focus || mBars.isEmpty()) {
        Canvas::keyPressEvent(event);
        return;
    }
    // Accepted even when the focus lies in no pane, so F6 stops here either way.
    event->accept();
    if (auto* bar = qobject_cast<SplitBar*>(focus); bar && mBars.contains(bar)) {
        // Bar k moves the focus to the pane after it, index k.
        FocusPane(mSubviews[bar->Divider()]);
        return;
    }
    for (int k = 0; k < mSubviews.size(); ++k)
        if (InPane(focus, mSubviews[k])) {
            // Pane k goes to the bar after it; the last pane goes to the bar before it. With 3
            // panes, pane 2 goes to mBars[1].
            mBars[std::min<qsizetype>(k, mBars.size() - 1)]->setFocus(Qt::ShortcutFocusReason);
            return;
        }
}

// ---- Qt mouse events ---------------------------------------------------

void Splitview::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Only a left press on a gap is tracked; other presses are ignored and pass to the parent
    // widget.
    TrackPress(event->button() == Qt::LeftButton && Event_MouseDown(at.x(), at.y()));
    if (!TrackingPress())
        event->ignore();
}

void Splitview::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A drag needs both a tracked press and the left button still held; otherwise only the cursor
    // is updated.
    if (TrackingPress() && (event->buttons() & Qt::LeftButton))
        Event_MouseDrag(at.x(), at.y());
    else
        Event_MouseMove(at.x(), at.y());
}

// The panes inherit our cursor; moving from a bar onto a pane leaves the
// control as far as the cursor is concerned.
bool Splitview::eventFilter(QObject* watched, QEvent* event) {
    // Only the managed panes are checked; Enter on widgets inside a pane is not watched here.
    if (event->type() == QEvent::Enter && mSubviews.contains(static_cast<QWidget*>(watched)))
        Event_MouseExit();
    return Canvas::eventFilter(watched, event);
}

void Splitview::leaveEvent(QEvent* event) {
    // Leaving the control restores the cursor, so a split cursor does not linger outside.
    Event_MouseExit();
    Canvas::leaveEvent(event);
}
