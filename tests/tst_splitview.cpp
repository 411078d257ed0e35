/*
 * Exercises Splitview, a control that lays out its direct child widgets as panes, side by side
 * when vertical and stacked otherwise, with a divider bar between neighbours (8 pixels unless the
 * owner says otherwise). TestSplitview opens up protected members and records each painted region
 * and each divider drawn. Owner installs the callbacks that give a pane's least and greatest size
 * and whether it may collapse, and MakeView builds a laid-out 400 x 300 control. Tests drive it by
 * mouse (drag, double-click, hover), keyboard on the focusable SplitBar children, and the
 * accessibility interface, then compare pane widths, positions and collapsed state.
 */
#include "controls/SplitBar.h"
#include "controls/Splitview.h"
#include "core/Pictures.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <memory>

namespace {

// One divider rectangle exactly as passed to DrawDivider. The defaulted equality lets QCOMPARE
// check whole lists of them.
struct Bar {
    int x, y, w, h;
    bool operator==(const Bar&) const = default;
};

class TestSplitview : public Splitview {
public:
    using Splitview::GetDividerThickness;
    using Splitview::GripFromStrip;
    using Splitview::mCollapsed;
    using Splitview::mDotPicture;
    using Splitview::MouseInDivider;

    // bars gathers every divider drawn and painted gathers every region painted. Tests clear both
    // before the step they check.
    QList<Bar> bars;
    QRegion painted;

protected:
    // Accumulates the regions, so a test can prove the whole control was repainted after a
    // collapse or expand.
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        Splitview::paintEvent(event);
    }
    // Records the rectangle and then draws as usual, so the grip still appears in rendered images.
    void DrawDivider(QPainter& g, int x, int y, int w, int h) override {
        bars.append({x, y, w, h});
        Splitview::DrawDivider(g, x, y, w, h);
    }
};

// The owner's answers, as the main window gives them unless a test says otherwise.
struct Owner {
    // Returning false when the answer is 0 makes the control treat the size as unanswered, as if
    // no owner replied.
    int minimum = 120;  // 0: MinSizeOfSubview unhandled
    bool canCollapseLeft = true;
    bool canCollapseRight = true;
    int maxLeft = 0;   // 0: unhandled
    // Applies to every pane other than `left`. For example, with minRight 500 and minimum 120, the
    // right pane's least size is 500 and the left's is 120.
    int minRight = 0;  // overrides minimum for the right pane when set
    // Counts the least-size questions, so a test can tell whether a mouse move made the control
    // recompute.
    int minQuestions = 0;

    // The callbacks keep `this` and `left`, so the answers follow later changes to the fields.
    // Only `left` can be given a greatest size.
    void Attach(Splitview& view, QWidget* left) {
        view.MinSizeOfSubview = [this, left](QWidget* v, int& size) {
            ++minQuestions;
            const int answer = (v != left && minRight) ? minRight : minimum;
            if (!answer)
                return false;
            size = answer;
            return true;
        };
        view.CanCollapseSubview = [this, left](QWidget* v) { return v == left ? canCollapseLeft : canCollapseRight; };
        view.MaxSizeOfSubview = [this, left](QWidget* v, int& size) {
            if (v != left || !maxLeft)
                return false;
            size = maxLeft;
            return true;
        };
    }
};

// A side-by-side control 400 x 300 with panes of the given widths and the real grip, opened and laid out.
std::unique_ptr<TestSplitview> MakeView(const QList<int>& widths, QSize size = {400, 300}) {
    // Panes become children in the order given and are gathered as subviews by Event_Open.
    // AdjustSubviews then keeps every pane but the last at its width and gives the last the rest:
    // {100, 200} becomes widths 100 and 292, with the bar at 100 to 107.
    auto view = std::make_unique<TestSplitview>();
    view->resize(size);
    for (int w : widths)
        (new QWidget(view.get()))->resize(w, 50);
    // The real grip picture, so tests that draw bars match what the program shows.
    view->SetDividerPicture(PicSeparatorDot());  // as the main window gives it
    view->Event_Open();
    view->AdjustSubviews();
    return view;
}

// Widths in subview order, the order the control lays them out.
QList<int> Widths(Splitview& view) {
    QList<int> result;
    for (QWidget* v : view.Subviews())
        result.append(v->width());
    return result;
}

QList<int> Lefts(Splitview& view) {
    QList<int> result;
    for (QWidget* v : view.Subviews())
        result.append(v->x());
    return result;
}

// Mid-height press and release, well inside any side-by-side bar.
void Click(QWidget* view, int x) {
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(x, 150));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(x, 150));
}

// Leaves the button down, so callers decide where and whether to release.
void Drag(QWidget* view, int fromX, int toX) {
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(fromX, 150));
    QTest::mouseMove(view, QPoint(toX, 150));
}

// Sent straight to the view with no button held, the way a plain hover arrives.
void HoverAt(QWidget* view, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}

// The white fill and DrawChildren without DrawWindowBackground leave every pixel the control does
// not paint white, and the grip checks compare against that white.
QImage Render(QWidget& view) {
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

class TstSplitview : public QObject {
    Q_OBJECT

private slots:
    // Some tests shorten the double-click interval; this puts it back to 400 ms for the next test.
    void cleanup() { QApplication::setDoubleClickInterval(400); }

    // An unanswered thickness and an answer of 0 both give the 8-pixel default. With 5 the second
    // pane starts at 105 and is 400 - 100 - 5 = 295 wide.
    void thickness_data() {
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("unhandled") << false << 0 << 8;
        QTest::newRow("zero") << true << 0 << 8;
        QTest::newRow("five") << true << 5 << 5;
    }
    void thickness() {
        QFETCH(bool, handled);
        QFETCH(int, answer);
        QFETCH(int, expected);
        auto view = MakeView({100, 200});
        if (handled)
            view->DividerThickness = [answer] { return answer; };
        view->AdjustSubviews();
        QCOMPARE(view->GetDividerThickness(), expected);
        QCOMPARE(Lefts(*view), QList<int>({0, 100 + expected}));
        QCOMPARE(Widths(*view), QList<int>({100, 400 - 100 - expected}));
    }

    // The panes start at 100 and 200. Growing to 400 gives the last pane 400 - 108 = 292, and 250
    // gives 142. At 50 the last pane stops at 0 and the left gives up the rest: 50 - 8 = 42. With
    // the last pane marked collapsed, the change falls on the left pane instead: 400 - 8 - 200 =
    // 192. Stacked at 300 high, the heights become 100 and 192.
    void layout_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("controlSize");
        QTest::addColumn<bool>("lastCollapsed");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("growth to last pane") << true << 400 << false << QList<int>{100, 292} << QList<int>{0, 108};
        QTest::newRow("shrink from last pane") << true << 250 << false << QList<int>{100, 142} << QList<int>{0, 108};
        QTest::newRow("shrink passes on") << true << 50 << false << QList<int>{42, 0} << QList<int>{0, 50};
        QTest::newRow("last collapsed") << true << 400 << true << QList<int>{192, 200} << QList<int>{0, 200};
        QTest::newRow("stacked") << false << 300 << false << QList<int>{100, 192} << QList<int>{0, 108};
    }
    void layout() {
        QFETCH(bool, vertical);
        QFETCH(int, controlSize);
        QFETCH(bool, lastCollapsed);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, positions);
        auto view = MakeView({});
        QWidget left(view.get());
        QWidget right(view.get());
        left.resize(100, 100);
        right.resize(200, 200);
        view->AddSubview(&left);
        view->AddSubview(&right);
        // Marked directly rather than through CollapseView, so the pane keeps its 200 width and
        // only the collapsed mark steers the layout.
        if (lastCollapsed)
            view->mCollapsed.insert(&right);
        view->resize(vertical ? QSize(controlSize, 300) : QSize(400, controlSize));
        view->setVertical(vertical);
        if (vertical) {
            QCOMPARE(Widths(*view), sizes);
            QCOMPARE(Lefts(*view), positions);
            // Side by side, each pane fills the full 300 height from the top.
            QCOMPARE(QList<int>({left.y(), right.y(), left.height(), right.height()}), QList<int>({0, 0, 300, 300}));
        } else {
            QCOMPARE(QList<int>({left.height(), right.height()}), sizes);
            QCOMPARE(QList<int>({left.y(), right.y()}), positions);
            QCOMPARE(left.x(), 0);
            QCOMPARE(right.width(), 400);
        }
    }

    void layoutWithFewSubviews() {
        // No panes means no dividers drawn.
        auto none = MakeView({});
        none->AdjustSubviews();
        Render(*none);
        QVERIFY(none->bars.isEmpty());

        auto one = MakeView({100});
        // A single pane fills the whole control.
        QCOMPARE(Widths(*one), QList<int>({400}));
        one->Subviews().first()->resize(50, 50);
        // Collapse and expand do nothing to a lone pane, and since no layout runs, the manual 50
        // width stays.
        one->ExpandView(one->Subviews().first());  // needs a neighbour: ignored
        one->CollapseView(one->Subviews().first());
        QCOMPARE(Widths(*one), QList<int>({50}));
        QVERIFY(!one->IsSubviewCollapsed(one->Subviews().first()));
    }

    // Setting the same orientation again still lays out, so the manually narrowed last pane is set
    // back to 292.
    void reassigningVerticalLaysOutAgain() {
        auto view = MakeView({100, 200});
        view->Subviews()[1]->resize(50, 300);
        view->setVertical(true);
        QCOMPARE(Widths(*view), QList<int>({100, 292}));
    }

    // The first paint places what the owner sized beforehand; later paints
    // lay out only when the control's own size changed.
    void paintLaysOutOnlyAfterResize() {
        // Nothing is laid out before the first paint, which then keeps the owner's 100 and places
        // the bar at 100.
        TestSplitview view;
        view.resize(400, 300);
        QWidget left(&view), right(&view);
        left.resize(100, 50);
        right.resize(200, 50);
        view.Event_Open();
        Render(view);
        QCOMPARE(Widths(view), QList<int>({100, 292}));
        QCOMPARE(view.bars, QList<Bar>({{100, 0, 8, 300}}));

        // Without a size change the paint does not lay out, so both widths stay as set. The bar is
        // still drawn after the left pane's actual width, at 150.
        left.resize(150, 300);
        view.bars.clear();
        Render(view);
        QCOMPARE(Widths(view), QList<int>({150, 292}));
        QCOMPARE(view.bars, QList<Bar>({{150, 0, 8, 300}}));

        // A size change lays out again: the left keeps 150 and the last gets 500 - 158 = 342.
        view.resize(500, 300);
        Render(view);
        QCOMPARE(Widths(view), QList<int>({150, 342}));
    }

    // A zero-width middle pane puts the bars next to each other at 100 and 108. Stacked with
    // 100-high panes, the bars sit at y 100 and 208.
    void barsFollowSizes() {
        auto view = MakeView({100, 0, 200});
        Render(*view);
        QCOMPARE(view->bars, QList<Bar>({{100, 0, 8, 300}, {108, 0, 8, 300}}));
        view->bars.clear();
        view->resize(400, 300);
        for (QWidget* v : view->Subviews())
            v->resize(400, 100);
        view->setVertical(false);
        Render(*view);
        QCOMPARE(view->bars, QList<Bar>({{0, 100, 400, 8}, {0, 208, 400, 8}}));
    }

    // The strip's left half is the picture and its right half the mask, where black keeps a pixel
    // and white drops it. The single white pixel at (6, 0) therefore removes the grip's top-left
    // pixel.
    void gripIsCentredAndMasked() {
        // Red grip, fully opaque except its top-left pixel.
        QImage strip(12, 6, QImage::Format_RGB32);
        strip.fill(Qt::black);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                strip.setPixel(x, y, qRgb(255, 0, 0));
        strip.setPixel(6, 0, qRgb(255, 255, 255));
        auto view = MakeView({100, 200});
        view->mDotPicture = TestSplitview::GripFromStrip(QPixmap::fromImage(strip));
        QCOMPARE(view->mDotPicture.size(), QSize(6, 6));
        const QImage image = Render(*view);
        // The 6 x 6 grip sits centred in the bar at 100 to 107 by 0 to 299: x from 101 to 106 and
        // y from 147 to 152. (101, 147) is the masked corner, (107, 152) and (106, 153) lie just
        // outside, and the bar itself leaves (100, 150) white.
        QCOMPARE(image.pixel(101, 147), qRgb(255, 255, 255));  // masked out
        QCOMPARE(image.pixel(102, 147), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(106, 152), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(107, 152), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(106, 153), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(100, 150), qRgb(255, 255, 255));
    }

    // A null picture, or a strip too narrow to hold a mask, leaves the bar centre undrawn in both
    // orientations.
    void gripPictureSources_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("real strip") << "real" << true;
        QTest::newRow("missing picture") << "none" << false;
        QTest::newRow("too narrow for a mask") << "narrow" << false;
    }
    void gripPictureSources() {
        QFETCH(QString, source);
        QFETCH(bool, drawn);
        for (bool vertical : {true, false}) {
            auto view = MakeView({100, 200});
            if (source == "none")
                view->mDotPicture = TestSplitview::GripFromStrip(QPixmap());
            else if (source == "narrow")
                view->mDotPicture = TestSplitview::GripFromStrip(PicSeparatorDot().copy(0, 0, 8, 6));
            else
                QCOMPARE(view->mDotPicture.size(), QSize(6, 6));
            // Fixed pane sizes so the bar lands at x 100 side by side or at y 100 stacked, which
            // puts the centres checked at (104, 150) and (200, 104).
            view->Subviews()[0]->resize(100, 100);
            view->Subviews()[1]->resize(200, 200);
            view->setVertical(vertical);
            const QImage image = Render(*view);
            const QPoint centre = vertical ? QPoint(104, 150) : QPoint(200, 104);
            QCOMPARE(image.pixel(centre) != qRgb(255, 255, 255), drawn);
        }
    }

    // The control finds its panes when first shown: direct child widgets only, in creation order.
    // A grandchild and a child with its own window are left out, Open fires once, and side by side
    // is the default.
    void gathersDirectChildrenOnce() {
        Splitview view;
        view.resize(400, 300);
        QWidget first(&view), second(&view);
        QWidget grandchild(&first);
        QDialog window(&view);  // a window of its own is no subview
        int opened = 0;
        connect(&view, &Splitview::Open, [&] { ++opened; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(opened, 1);
        QVERIFY(view.Vertical());
        QCOMPARE(view.Subviews(), QList<QWidget*>({&first, &second}));

        QWidget late(&view);
        // A later Event_Open neither fires Open again nor gathers the child made since.
        view.Event_Open();
        QCOMPARE(opened, 1);
        QCOMPARE(view.Subviews().size(), 2);

        // Adding a pane already present is ignored.
        view.AddSubview(&first);
        QCOMPARE(view.Subviews().size(), 2);
        view.AddSubview(&late);
        QCOMPARE(view.Subviews().size(), 3);
        // Subviews returns a copy, so editing the returned list leaves the control's own list
        // unchanged.
        view.Subviews().removeLast();  // the list is the control's own
        QCOMPARE(view.Subviews().size(), 2);

        QWidget stranger;
        // Adding a widget from elsewhere reparents it to the control and makes it visible within
        // it.
        view.AddSubview(&stranger);
        QCOMPARE(stranger.parentWidget(), &view);
        QVERIFY(stranger.isVisibleTo(&view));
    }

    void removingSubviews() {
        auto view = MakeView({100, 200, 50});
        QWidget* middle = view->Subviews()[1];
        view->CollapseView(middle);
        // Removing a collapsed pane drops its collapsed mark too, so adding it back brings it in
        // expanded.
        view->RemoveSubview(middle);
        QVERIFY(!view->IsSubviewCollapsed(middle));
        QCOMPARE(view->Subviews().size(), 2);
        view->AddSubview(middle);
        QVERIFY(!view->IsSubviewCollapsed(middle));

        // A subview deleted by its owner must not linger.
        delete view->Subviews()[0];
        QCOMPARE(view->Subviews().size(), 2);
        view->AdjustSubviews();
        Render(*view);
    }

    // The bar spans 100 to 107, yet 108, the next pane's first pixel, still counts as the bar.
    // Bars are numbered by the pane that follows, so the only bar is 1.
    void hitTest_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("divider");
        QTest::newRow("pane before") << 99 << -1;
        QTest::newRow("bar start") << 100 << 1;
        QTest::newRow("first pixel of next pane") << 108 << 1;
        QTest::newRow("beyond") << 109 << -1;
    }
    void hitTest() {
        QFETCH(int, x);
        QFETCH(int, divider);
        auto view = MakeView({100, 200});
        QCOMPARE(view->MouseInDivider(x, 299), divider);
        view->setVertical(false);
        // Stacked heights 100 and 192 put the bar at y 100 to 107, so the same coordinates are
        // tested down the split.
        for (QWidget* v : view->Subviews())
            v->resize(400, v == view->Subviews()[0] ? 100 : 192);
        QCOMPARE(view->MouseInDivider(399, x), divider);
    }

    // Bars 1 and 2 meet around the zero-width pane at 108. The shared pixel belongs to the earlier
    // bar, and bar 2 covers 109 to 116.
    void touchingBarsShareTheirPixel() {
        auto view = MakeView({100, 0, 284});
        QCOMPARE(view->MouseInDivider(108, 0), 1);
        QCOMPARE(view->MouseInDivider(109, 0), 2);
        QCOMPARE(view->MouseInDivider(116, 0), 2);
    }

    // The press at 103 is 3 pixels into the bar, so the left pane's new width is toX - 3. Moving
    // to 50 gives 47, below 120, so the pane collapses to 0, or stops at 120 when it may not
    // collapse. Moving to 353 leaves the right pane 400 - 358 = 42, so it collapses. With no least
    // size, far drags only clamp to 0 without collapsing.
    void drag_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("canCollapse");
        QTest::addColumn<int>("maxLeft");
        QTest::addColumn<int>("toX");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("rightLeft");
        QTest::addColumn<bool>("leftCollapsed");
        QTest::addColumn<bool>("rightCollapsed");
        // Pressed at local x 103, 3 pixels into the bar.
        QTest::newRow("within limits") << 120 << true << 0 << 153 << QList<int>{150, 242} << 158 << false << false;
        QTest::newRow("below minimum collapses") << 120 << true << 0 << 50 << QList<int>{0, 392} << 8 << true << false;
        QTest::newRow("below minimum held") << 120 << false << 0 << 50 << QList<int>{120, 272} << 128 << false << false;
        QTest::newRow("maximum of left pane")
            << 120 << true << 150 << 253 << QList<int>{150, 242} << 158 << false << false;
        QTest::newRow("right pane collapses") << 120 << true << 0 << 353 << QList<int>{392, 0} << 400 << false << true;
        QTest::newRow("past lower bound") << 0 << true << 0 << -100 << QList<int>{0, 392} << 8 << false << false;
        QTest::newRow("past upper bound") << 0 << true << 0 << 600 << QList<int>{392, 0} << 400 << false << false;
    }
    void drag() {
        QFETCH(int, minimum);
        QFETCH(bool, canCollapse);
        QFETCH(int, maxLeft);
        QFETCH(int, toX);
        QFETCH(QList<int>, widths);
        QFETCH(int, rightLeft);
        QFETCH(bool, leftCollapsed);
        QFETCH(bool, rightCollapsed);
        auto view = MakeView({100, 200});
        QWidget* left = view->Subviews()[0];
        QWidget* right = view->Subviews()[1];
        // Aggregate order: minimum, then the left and right collapse flags, then maxLeft.
        Owner owner{minimum, canCollapse, canCollapse, maxLeft};
        owner.Attach(*view, left);

        Drag(view.get(), 103, toX);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(toX, 150));

        QCOMPARE(Widths(*view), widths);
        QCOMPARE(right->x(), rightLeft);
        QCOMPARE(left->x(), 0);
        QCOMPARE(view->IsSubviewCollapsed(left), leftCollapsed);
        QCOMPARE(view->IsSubviewCollapsed(right), rightCollapsed);
        // A pane is hidden exactly when its width is 0, whether or not it is marked collapsed.
        QCOMPARE(left->isHidden(), widths[0] == 0);
        QCOMPARE(right->isHidden(), widths[1] == 0);
    }

    // A move to the point already handled must not lay out again. The owner is not asked, and the
    // 170 width set meanwhile survives.
    void repeatedDragPointDoesNothing() {
        auto view = MakeView({100, 200});
        Owner owner;
        owner.Attach(*view, view->Subviews()[0]);
        Drag(view.get(), 103, 153);
        const int questions = owner.minQuestions;
        view->Subviews()[0]->resize(170, 300);
        QTest::mouseMove(view.get(), QPoint(153, 150));
        QCOMPARE(owner.minQuestions, questions);
        QCOMPARE(view->Subviews()[0]->width(), 170);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(153, 150));
    }

    // A press away from every bar starts no drag, so no least size is asked and nothing moves.
    void pressOffTheBarIsNotTaken() {
        auto view = MakeView({100, 200});
        Owner owner;
        owner.Attach(*view, view->Subviews()[0]);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(50, 150));
        QTest::mouseMove(view.get(), QPoint(60, 150));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(60, 150));
        QCOMPARE(owner.minQuestions, 0);
        QCOMPARE(Widths(*view), QList<int>({100, 292}));
    }

    // A collapsed pane that a drag opens again is an ordinary pane again.
    void dragReopensCollapsedPane() {
        // Within one press the left pane collapses at 50 and opens again at 203 as 200 wide, no
        // longer marked collapsed.
        auto view = MakeView({100, 200});
        QWidget* left = view->Subviews()[0];
        Owner owner;
        owner.Attach(*view, left);
        Drag(view.get(), 103, 50);
        QTest::mouseMove(view.get(), QPoint(203, 150));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(203, 150));
        QCOMPARE(Widths(*view), QList<int>({200, 192}));
        QVERIFY(!left->isHidden());
        QVERIFY(!view->IsSubviewCollapsed(left));
    }

    // The right pane cannot be 500 or collapse, so it takes everything but the bar: 392. The left,
    // which would be 400 - 8 - 500 = -108, is held at 0 rather than going negative.
    void unmeetableLimitsKeepPanesNonNegative() {
        auto view = MakeView({100, 200});
        Owner owner;
        owner.canCollapseRight = false;
        owner.minRight = 500;
        owner.Attach(*view, view->Subviews()[0]);
        Drag(view.get(), 103, 153);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(153, 150));
        QCOMPARE(Widths(*view), QList<int>({0, 392}));
        QCOMPARE(view->Subviews()[1]->x(), 8);
    }

    // Panes 100, 100 and 184 put the second bar at 208 to 215. Dragging it stops at its own
    // neighbours: at the far left the middle pane goes to 0 and the first keeps 100. At the far
    // right the last pane goes to 0 at 400 and the middle gets 284.
    void innerBarsStopAtTheirPanes_data() {
        QTest::addColumn<int>("toX");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("lefts");
        QTest::newRow("far left") << 0 << QList<int>{100, 0, 284} << QList<int>{0, 108, 116};
        QTest::newRow("far right") << 399 << QList<int>{100, 284, 0} << QList<int>{0, 108, 400};
    }
    void innerBarsStopAtTheirPanes() {
        QFETCH(int, toX);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, lefts);
        auto view = MakeView({100, 100, 184});
        QCOMPARE(Lefts(*view), QList<int>({0, 108, 216}));
        Drag(view.get(), 208, toX);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(toX, 150));
        QCOMPARE(Widths(*view), widths);
        QCOMPARE(Lefts(*view), lefts);
    }

    void cursorOverBars() {
        auto view = MakeView({100, 200});
        HoverAt(view.get(), {104, 10});
        // The attribute shows the cursor was set on the control itself rather than inherited.
        QVERIFY(view->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(view->cursor().shape(), Qt::SplitHCursor);
        HoverAt(view.get(), {50, 10});
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
        HoverAt(view.get(), {104, 10});
        // Leaving the control restores the arrow, even straight after hovering a bar.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view.get(), &leave);
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
        // The panes inherit the cursor: entering one clears it.
        HoverAt(view.get(), {104, 10});
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(view->Subviews()[1], &enter);
        QCOMPARE(view->Subviews()[1]->cursor().shape(), Qt::ArrowCursor);

        view->setVertical(false);
        for (QWidget* v : view->Subviews())
            v->resize(400, 100);
        HoverAt(view.get(), {10, 104});
        QCOMPARE(view->cursor().shape(), Qt::SplitVCursor);
    }

    void doubleClickCollapsesThenExpands() {
        // A 100 ms interval keeps the waits that separate click pairs short.
        QApplication::setDoubleClickInterval(100);
        auto view = MakeView({100, 200});
        QWidget* left = view->Subviews()[0];
        Owner owner;
        owner.Attach(*view, left);

        // As the desktop delivers it: press, release, press, double-click, release.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(103, 150));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(103, 150));
        QTest::mouseDClick(view.get(), Qt::LeftButton, {}, QPoint(103, 150));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(103, 150));
        QVERIFY(view->IsSubviewCollapsed(left));
        QVERIFY(left->isHidden());
        // The left pane collapses first, leaving the bar at 0 to 7 and the right pane at 8.
        QCOMPARE(Widths(*view), QList<int>({0, 392}));
        QCOMPARE(Lefts(*view), QList<int>({0, 8}));

        // Waiting past the interval keeps the next click from pairing with the previous release.
        // The bar is now at 0, so x 3 hits it and expands the pane into half of 392.
        QTest::qWait(200);
        Click(view.get(), 3);
        Click(view.get(), 3);
        QVERIFY(!view->IsSubviewCollapsed(left));
        QVERIFY(!left->isHidden());
        QCOMPARE(Widths(*view), QList<int>({196, 196}));
        QCOMPARE(Lefts(*view), QList<int>({0, 204}));
    }

    // Dragging to 399 collapses the right pane and dragging to 2 collapses the left. Either way
    // the bar ends at the collapsed widths' first value, and 3 pixels into it is where the
    // double-click lands.
    void doubleClickExpandsThePaneADragCollapsed_data() {
        QTest::addColumn<int>("dragTo");
        QTest::addColumn<QList<int>>("collapsedWidths");
        QTest::newRow("right pane") << 399 << QList<int>{392, 0};
        QTest::newRow("left pane") << 2 << QList<int>{0, 392};
    }
    // Whichever pane is collapsed comes back; the other one is never hidden too.
    void doubleClickExpandsThePaneADragCollapsed() {
        QFETCH(int, dragTo);
        QFETCH(QList<int>, collapsedWidths);
        auto view = MakeView({100, 200});
        Owner owner;
        owner.Attach(*view, view->Subviews()[0]);
        Drag(view.get(), 103, dragTo);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(dragTo, 150));
        QCOMPARE(Widths(*view), collapsedWidths);
        const int bar = collapsedWidths[0] + 3;
        // The wait keeps the drag's press from pairing with the first click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        Click(view.get(), bar);
        Click(view.get(), bar);
        QCOMPARE(Widths(*view), QList<int>({196, 196}));
        QVERIFY(!view->Subviews()[0]->isHidden());
        QVERIFY(!view->Subviews()[1]->isHidden());
        QVERIFY(view->mCollapsed.isEmpty());
    }

    // The bars move, so the whole control is drawn again, grips included.
    void collapseAndExpandRepaint() {
        auto view = MakeView({100, 200});
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QWidget* left = view->Subviews()[0];
        const QRect whole = view->rect();
        for (const bool collapse : {true, false}) {
            // Lets earlier paints settle before the record is cleared, so only this step's
            // painting counts.
            QTest::qWait(50);
            view->painted = QRegion();
            view->bars.clear();
            if (collapse)
                view->CollapseView(left);
            else
                view->ExpandView(left);
            QTRY_VERIFY((QRegion(whole) - view->painted).isEmpty());
            // The last bar drawn sits at 0 after collapsing and at 196, half of 392, after
            // expanding.
            QCOMPARE(view->bars.last().x, collapse ? 0 : 196);
        }
    }

    // The second and third clicks also pair, so the collapsed pane expands again with no wait in
    // between.
    void thirdQuickClickCountsAgain() {
        auto view = MakeView({100, 200});
        QWidget* left = view->Subviews()[0];
        Owner owner;
        owner.Attach(*view, left);
        Click(view.get(), 103);
        Click(view.get(), 103);
        QVERIFY(view->IsSubviewCollapsed(left));
        Click(view.get(), 3);
        QVERIFY(!view->IsSubviewCollapsed(left));
    }

    // A second click after the interval does not act, but it starts a new pair, so a quick third
    // click collapses the pane.
    void slowSecondClickOnlyStoresItsTime() {
        QApplication::setDoubleClickInterval(100);
        auto view = MakeView({100, 200});
        Owner owner;
        owner.Attach(*view, view->Subviews()[0]);
        Click(view.get(), 103);
        QTest::qWait(200);
        Click(view.get(), 103);
        QCOMPARE(Widths(*view), QList<int>({100, 292}));
        Click(view.get(), 103);
        QCOMPARE(Widths(*view), QList<int>({0, 392}));
    }

    // The left pane collapses if it may, otherwise the right. The right collapses to 0 but keeps
    // its x of 108, and when neither may collapse nothing changes.
    void doubleClickChoosesCollapsiblePane_data() {
        QTest::addColumn<bool>("leftMay");
        QTest::addColumn<bool>("rightMay");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("lefts");
        QTest::newRow("left first") << true << true << QList<int>{0, 392} << QList<int>{0, 8};
        QTest::newRow("else right") << false << true << QList<int>{392, 0} << QList<int>{0, 108};
        QTest::newRow("neither") << false << false << QList<int>{100, 292} << QList<int>{0, 108};
    }
    void doubleClickChoosesCollapsiblePane() {
        QFETCH(bool, leftMay);
        QFETCH(bool, rightMay);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, lefts);
        auto view = MakeView({100, 200});
        Owner owner;
        owner.canCollapseLeft = leftMay;
        owner.canCollapseRight = rightMay;
        owner.Attach(*view, view->Subviews()[0]);
        Click(view.get(), 103);
        Click(view.get(), 103);
        QCOMPARE(Widths(*view), widths);
        QCOMPARE(Lefts(*view), lefts);
    }

    // After the collapse the right pane is 392 wide. Giving the hidden left pane width 1 makes the
    // shared total 393, split 196 and 197, with the odd pixel going right. The owner's 300 is
    // honoured, while 900 is cut to the 392 available.
    void expandShares_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("leftWidth");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("half of an odd total") << 0 << 1 << QList<int>{196, 197};
        QTest::newRow("owner's size") << 300 << 0 << QList<int>{300, 92};
        QTest::newRow("answer beyond the total") << 900 << 0 << QList<int>{392, 0};
    }
    void expandShares() {
        QFETCH(int, answer);
        QFETCH(int, leftWidth);
        QFETCH(QList<int>, widths);
        auto view = MakeView({100, 200});
        QWidget* left = view->Subviews()[0];
        view->CollapseView(left);
        left->resize(leftWidth, 300);
        // An answer of 0 leaves ExpandingView unset, so the default half share applies.
        if (answer)
            view->ExpandingView = [answer](QWidget*) { return answer; };
        view->ExpandView(left);
        QCOMPARE(Widths(*view), widths);
        QCOMPARE(view->Subviews()[1]->x(), widths[0] + 8);
    }

    // Collapsing the last pane gives its width to the first and leaves its x at 108. Expanding
    // splits 392 into halves, with the right pane at 196 + 8.
    void collapseAndExpandLastSubview() {
        auto view = MakeView({100, 200});
        QWidget* left = view->Subviews()[0];
        QWidget* right = view->Subviews()[1];
        view->CollapseView(right);
        QVERIFY(right->isHidden());
        QCOMPARE(Widths(*view), QList<int>({392, 0}));
        QCOMPARE(Lefts(*view), QList<int>({0, 108}));
        view->ExpandView(right);
        QVERIFY(!right->isHidden());
        QCOMPARE(Widths(*view), QList<int>({196, 196}));
        QCOMPARE(left->x(), 0);
        QCOMPARE(right->x(), 204);
    }

    // The bar by keyboard: the arrows along the split move it a step as a
    // drag would (a pane's least size and collapse as for the mouse), Home
    // and End to either end, Space as a double-click.
    void barByKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("leftCollapsed");
        QTest::addColumn<bool>("rightCollapsed");
        using K = QList<int>;
        const int left = Qt::Key_Left, right = Qt::Key_Right;
        QTest::newRow("Right, a step") << K{right} << K{160, 232} << false << false;
        QTest::newRow("Left, a step") << K{left} << K{140, 252} << false << false;
        QTest::newRow("Left past the least size collapses") << K{left, left, left, left} << K{0, 392} << true << false;
        QTest::newRow("Right out of a collapse stops at the least size")
            << K{left, left, left, left, right} << K{120, 272} << false << false;
        QTest::newRow("Home") << K{Qt::Key_Home} << K{0, 392} << true << false;
        QTest::newRow("End") << K{Qt::Key_End} << K{392, 0} << false << true;
        QTest::newRow("Space collapses as a double-click") << K{Qt::Key_Space} << K{0, 392} << true << false;
        QTest::newRow("Space again expands") << K{Qt::Key_Space, Qt::Key_Space} << K{196, 196} << false << false;
        QTest::newRow("Return does nothing") << K{Qt::Key_Return} << K{150, 242} << false << false;
        QTest::newRow("Up and Down are across a side-by-side bar")
            << K{Qt::Key_Up, Qt::Key_Down} << K{150, 242} << false << false;
        QTest::newRow("Alt+Right is not the bar's")
            << K{int(Qt::AltModifier) | int(Qt::Key_Right)} << K{150, 242} << false << false;
    }
    void barByKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, widths);
        QFETCH(bool, leftCollapsed);
        QFETCH(bool, rightCollapsed);
        auto view = MakeView({150, 242});
        Owner owner;
        owner.Attach(*view, view->Subviews()[0]);
        QCOMPARE(view->Bars().size(), 1);
        SplitBar* bar = view->Bars()[0];
        // The bar takes focus by Tab, which the key presses and the tab order test rely on.
        QVERIFY(bar->focusPolicy() & Qt::TabFocus);
        for (const int key : keys)
            QTest::keyClick(bar, Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        QCOMPARE(Widths(*view), widths);
        QCOMPARE(view->IsSubviewCollapsed(view->Subviews()[0]), leftCollapsed);
        QCOMPARE(view->IsSubviewCollapsed(view->Subviews()[1]), rightCollapsed);
        // The bar widget tracks the drawn bar: at the first pane's width, 8 wide and full height.
        QCOMPARE(bar->geometry(), QRect(widths[0], 0, 8, 300));  // over the bar drawn
    }

    // Tab stops at the bar between the panes, in reading order; F6 in a pane
    // goes to the bar beside it, and on the bar on to the pane after it.
    void tabAndF6ReachTheBar() {
        QWidget window;
        auto* view = new Splitview(&window);
        // With the control itself unfocusable, Tab moves straight from the first list to the bar.
        view->setFocusPolicy(Qt::NoFocus);
        view->setGeometry(0, 0, 400, 300);
        auto* first = new QListWidget(view);
        auto* second = new QListWidget(view);
        first->setGeometry(0, 0, 150, 300);
        second->setGeometry(158, 0, 242, 300);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(view->Bars().size(), 1);
        QWidget* bar = view->Bars()[0];

        first->setFocus();
        QStringList visited;
        const auto press = [&visited](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget* now = QApplication::focusWidget();
            visited << (qobject_cast<SplitBar*>(now) ? QStringLiteral("bar") : now->objectName());
        };
        first->setObjectName(QStringLiteral("first"));
        second->setObjectName(QStringLiteral("second"));
        // Tab goes from first to bar to second. F6 in second goes to the bar beside it, F6 on the
        // bar goes on to second, and F6 again returns to the bar.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_F6, Qt::Key_F6, Qt::Key_F6})
            press(key);
        QCOMPARE(visited, (QStringList{"bar", "second", "bar", "second", "bar"}));
        first->setFocus();
        // F6 in the first pane also goes to the bar beside it.
        press(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), bar);
    }

    // A screen reader hears a separator named after the panes it divides,
    // its value the size of the pane before it, which it may set.
    void barHeardByScreenReaders() {
        auto view = MakeView({150, 242});
        SplitBar* bar = view->Bars()[0];
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(heard);
        QCOMPARE(heard->role(), QAccessible::Separator);
        QVERIFY(heard->state().focusable);
        // Before the panes have names, the bar is called just "Divider".
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Divider"));
        view->Subviews()[0]->setAccessibleName(QStringLiteral("Categories"));
        view->Subviews()[1]->setAccessibleName(QStringLiteral("Passwords"));
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Divider between Categories and Passwords"));
        QAccessibleValueInterface* value = heard->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 150);
        // The value runs from 0 to 392, the room the two panes share. Setting 200 moves the bar as
        // a drag would, giving 200 and 192.
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 392);
        QCOMPARE(heard->text(QAccessible::Value), QStringLiteral("150"));
        value->setCurrentValue(200);
        QCOMPARE(Widths(*view), QList<int>({200, 192}));
        QCOMPARE(value->currentValue().toInt(), 200);
    }

    // A widget that is not a pane is ignored: collapsing it does nothing and the layout stays as
    // it was.
    void notASubviewIsIgnored() {
        auto view = MakeView({100, 200});
        QWidget stranger;
        view->CollapseView(&stranger);
        view->ExpandView(&stranger);
        QVERIFY(!view->IsSubviewCollapsed(&stranger));
        QCOMPARE(Widths(*view), QList<int>({100, 292}));
    }

    void paintsWhenShown() {
        Splitview view;
        view.resize(400, 300);
        QListWidget* lists[] = {new QListWidget(&view), new QListWidget(&view)};
        // Only the first list is sized; the first paint after showing lays out, putting the second
        // at 138 with 400 - 138 = 262.
        lists[0]->resize(130, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(lists[1]->x(), 138);
        QCOMPARE(lists[1]->width(), 262);
        // A resize of the shown control lays out at once: 600 - 138 = 462.
        view.resize(600, 300);
        QCOMPARE(lists[1]->width(), 462);
        QVERIFY(!view.grab().isNull());
    }
};

QTEST_MAIN(TstSplitview)
#include "tst_splitview.moc"
