/*
 * Exercises SmartColorWell through a subclass that opens up its protected members and records
 * colour drags, while a Picker replaces the static SelectColor hook and answers at once. Most
 * tests build a well with MakeWell, which sizes it and runs Event_Open without showing it. They
 * then drive it with synthetic mouse, key or drop events and check the stored colour, the count of
 * ColorChange signals and pixels of ComposeImage. Tests that depend on focus or on window activity
 * first parent the well into a window with ShowActive. Each Picker lives on one test's stack, so
 * cleanup clears the hook after every test.
 */
#include "controls/SmartColorWell.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Widens access to the protected members the tests read, and overrides the drag hook so a started
// drag only appends its colour text to dragged.
class TestWell : public SmartColorWell {
public:
    using SmartColorWell::ComposeImage;
    using SmartColorWell::integer2Color;
    using SmartColorWell::mouseDownAndWithin;
    using SmartColorWell::pickingColor;
    using SmartColorWell::withinColorBox;
    using SmartColorWell::withinControl;

    // Holds one entry per started drag, in order; drag() expects exactly one entry even after two
    // qualifying moves.
    QStringList dragged;  // texts of started colour drags

protected:
    // The two int arguments are ignored here; only the colour text is kept.
    void DragColorText(const QString& text, int, int) override { dragged.append(text); }
};

// A colour picker that answers at once and remembers how it was asked.
struct Picker {
    // Returned to the well as the picked colour. When empty, an invalid QColor is returned, which
    // pickerAnswers shows the well treats as a cancel that leaves the colour and its signals
    // alone.
    std::optional<QColor> answer;  // nullopt: the user cancels
    // Counts how often the well asked; tests compare it with 0 or 1 to tell whether a click, key
    // or drag reached the picker.
    int calls = 0;
    QColor initial;
    QString prompt;
    // Captured while the picker is being asked, because that is the moment the well is in its
    // picking state; click, keyboard and lookFollowsState check it afterwards.
    bool wellShownAsPicking = false;
    // Used only for wellShownAsPicking; while it is null that check reads false.
    TestWell* well = nullptr;

    // The lambda captures this and reads answer and well at call time, so they may be set after
    // Install. The Picker must outlive every pick, which is why cleanup resets the hook.
    void Install() {
        SmartColorWell::SelectColor = [this](const QColor& c, const QString& text) {
            ++calls;
            initial = c;
            prompt = text;
            // The well counts as shown picking only when pickingColor is set and pixel (1,1), on
            // the bevel, is fully opaque; lookFollowsState uses this to show that a disabled or
            // inactive well is drawn normally while the picker is open.
            wellShownAsPicking = well && well->pickingColor && qAlpha(well->ComposeImage().pixel(1, 1)) == 255;
            // QColor() is invalid, the value that stands for a cancelled pick.
            return answer.value_or(QColor());
        };
    }
};

// Shows `well` in a window of its own and brings that window to the front.
bool ShowActive(QWidget& window, SmartColorWell* well) {
    window.resize(100, 50);
    // Reparenting hands the well to the window, which then deletes it; callers therefore release
    // it from its unique_ptr or create it with a bare new.
    well->setParent(&window);
    well->setGeometry(10, 10, 60, 24);
    window.show();
    window.activateWindow();
    // Returns false if the window is not activated in time, and callers turn that into a test
    // failure with QVERIFY.
    return QTest::qWaitForWindowActive(&window);
}

// Runs Event_Open directly so the well gets its opening settings without being shown; hitTests
// relies on the default 60 x 24 size giving a Margin of 5.
std::unique_ptr<TestWell> MakeWell(QSize size = {60, 24}) {
    auto well = std::make_unique<TestWell>();
    well->resize(size);
    well->Event_Open();
    return well;
}

// These send a left-button press, release or move at widget coordinates; only the press takes
// modifiers, which drag() uses to hold Ctrl or Alt.
void Press(QWidget* w, QPoint at, Qt::KeyboardModifiers keys = {}) { QTest::mousePress(w, Qt::LeftButton, keys, at); }
void Release(QWidget* w, QPoint at) { QTest::mouseRelease(w, Qt::LeftButton, {}, at); }
void MoveTo(QWidget* w, QPoint at) { QTest::mouseMove(w, at); }

}  // namespace

class TstColorWell : public QObject {
    Q_OBJECT

private slots:
    // SelectColor is static, so a hook left pointing at a finished test's Picker would be called
    // through a dangling this by the next test.
    void cleanup() { SmartColorWell::SelectColor = nullptr; }

    // With Margin at 0, heights 20 and 19 give different default margins, 5 and 2. A positive
    // Margin is kept and a negative one is clamped to 0.
    void marginAtOpening_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("expected");
        QTest::newRow("20 high") << 20 << 0 << 5;
        QTest::newRow("19 high") << 19 << 0 << 2;
        QTest::newRow("own margin kept") << 20 << 3 << 3;
        QTest::newRow("negative becomes 0") << 20 << -4 << 0;
    }
    // Also checks that opening happens once: Open is emitted on the first show, and a later direct
    // Event_Open call emits nothing more.
    void marginAtOpening() {
        QFETCH(int, height);
        QFETCH(int, margin);
        QFETCH(int, expected);
        TestWell well;
        well.resize(40, height);
        well.Margin = margin;
        QSignalSpy opened(&well, &SmartColorWell::Open);
        well.show();  // opening runs on the first show
        QCOMPARE(well.Margin, expected);
        QCOMPARE(well.PickerPromptText, QStringLiteral("Pick a color:"));
        QVERIFY(well.acceptDrops());
        QCOMPARE(opened.count(), 1);
        well.Event_Open();
        QCOMPARE(opened.count(), 1);
    }

    // Each channel takes 8 bits of the integer, red highest: 0xFFB91B splits into FF, B9 and 1B,
    // that is 255, 185 and 27.
    void integerToColour_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("FFB91B") << 0xFFB91B << QColor(255, 185, 27);
        QTest::newRow("zero") << 0 << QColor(0, 0, 0);
        QTest::newRow("FFFFFF") << 0xFFFFFF << QColor(255, 255, 255);
        // 0x00FFFF is the largest value with red 0 and 0x010000 the smallest with red 1, which
        // checks that green and blue never spill into red.
        QTest::newRow("just below a red step") << 0x00FFFF << QColor(0, 255, 255);
        QTest::newRow("one red step") << 0x010000 << QColor(1, 0, 0);
        QTest::newRow("010203") << 0x010203 << QColor(1, 2, 3);
        // Toward zero, not down: -1 / 65536 is 0, so nothing carries into green.
        QTest::newRow("negative truncates toward zero") << -1 << QColor(0, 0, 0);
    }
    void integerToColour() {
        QFETCH(int, n);
        QFETCH(QColor, colour);
        TestWell well;
        QCOMPARE(well.integer2Color(n), colour);
    }

    // The text is a '#' plus two zero-padded, upper-case hex digits per channel, and
    // setColorFromHexString reads that same text back to the same colour.
    void hexText_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("text");
        QTest::newRow("black") << QColor(0, 0, 0) << "#000000";
        QTest::newRow("single digits padded") << QColor(1, 2, 3) << "#010203";
        QTest::newRow("upper case") << QColor(255, 185, 27) << "#FFB91B";
    }
    void hexText() {
        QFETCH(QColor, colour);
        QFETCH(QString, text);
        TestWell well;
        well.setColor(colour);
        QCOMPARE(well.getColorAsHexString(), text);
        TestWell other;
        other.setColorFromHexString(text);
        QCOMPARE(other.getColor(), colour);
    }

    // The leading hash is optional and hex digits may be in either case; each form sets the colour
    // and emits ColorChange once, carrying the new colour.
    void textForms_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("with hash") << "#FFB91B";
        QTest::newRow("without hash") << "FFB91B";
        QTest::newRow("lower case") << "#ffb91b";
    }
    void textForms() {
        QFETCH(QString, text);
        TestWell well;
        QSignalSpy changes(&well, &SmartColorWell::ColorChange);
        well.setColorFromHexString(text);
        QCOMPARE(well.getColor(), QColor(255, 185, 27));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().value<QColor>(), QColor(255, 185, 27));
    }

    // setColorFromHexString ignores a text equal to the last one it handled, compared without
    // regard to case, until setColor or pickColor changes the colour; a direct write to
    // ColorSelected does not lift the block.
    void sameTextIsIgnoredUntilTheColourChangesOtherwise() {
        TestWell well;
        QSignalSpy changes(&well, &SmartColorWell::ColorChange);
        well.setColorFromHexString("#FFB91B");
        well.ColorSelected = Qt::green;  // direct assignment: no event, no marker change
        well.setColorFromHexString("#FFB91B");
        well.setColorFromHexString("#ffb91b");
        QCOMPARE(well.getColor(), QColor(Qt::green));
        QCOMPARE(changes.count(), 1);

        // A real change through setColor clears the remembered text, so the same string applies
        // again.
        well.setColor(Qt::blue);
        QCOMPARE(changes.count(), 2);
        well.setColorFromHexString("#FFB91B");
        QCOMPARE(well.getColor(), QColor(255, 185, 27));
        QCOMPARE(changes.count(), 3);

        Picker picker;
        picker.answer = QColor(Qt::red);
        picker.Install();
        // A confirmed pick clears the remembered text as well.
        well.pickColor();
        QCOMPARE(changes.count(), 4);
        well.setColorFromHexString("#FFB91B");
        QCOMPARE(well.getColor(), QColor(255, 185, 27));
        QCOMPARE(changes.count(), 5);
    }

    // A new well's remembered text is empty, so an empty string is ignored. A bare "#" is not
    // ignored: it yields black with one ColorChange.
    void emptyAndBareHash() {
        TestWell fresh;
        QSignalSpy freshChanges(&fresh, &SmartColorWell::ColorChange);
        fresh.ColorSelected = Qt::red;
        fresh.setColorFromHexString("");  // equals the empty marker: ignored
        QCOMPARE(fresh.getColor(), QColor(Qt::red));
        fresh.setColorFromHexString("#");
        QCOMPARE(fresh.getColor(), QColor(Qt::black));
        QCOMPARE(freshChanges.count(), 1);
    }

    // The initial colour is black, so setting black again emits nothing; setColor emits
    // ColorChange only when the value differs.
    void setColorRaisesOnlyOnChange() {
        TestWell well;
        QSignalSpy changes(&well, &SmartColorWell::ColorChange);
        well.setColor(Qt::black);
        QCOMPARE(changes.count(), 0);
        well.setColor(QColor(1, 2, 3));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(well.getColor(), QColor(1, 2, 3));
        well.setColor(QColor(1, 2, 3));
        QCOMPARE(changes.count(), 1);
    }

    // With width 60 and Margin 5 the colour box spans x from 5 through 55, so its right bound of
    // 60 - 5 is inclusive. Columns 0 to 4 and 56 to 59 are bevel, still inside the control, which
    // ends before x = 60.
    void hitTests_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("inBox");
        QTest::addColumn<bool>("inControl");
        QTest::newRow("left edge of box") << 5 << true << true;
        QTest::newRow("bevel before box") << 4 << false << true;
        QTest::newRow("one past the box") << 55 << true << true;
        QTest::newRow("bevel after box") << 56 << false << true;
        QTest::newRow("last column") << 59 << false << true;
        QTest::newRow("width") << 60 << false << false;
        QTest::newRow("left of control") << -1 << false << false;
    }
    // y = 12 is mid-height of 24, so only x decides each row.
    void hitTests() {
        QFETCH(int, x);
        QFETCH(bool, inBox);
        QFETCH(bool, inControl);
        auto well = MakeWell();  // 60 x 24, Margin 5
        QCOMPARE(well->withinColorBox(x, 12), inBox);
        QCOMPARE(well->withinControl(x, 12), inControl);
    }

    // A click anywhere in the control, bevel included, opens the picker when both press and
    // release fall inside; a release at x 65, past the 60-pixel width, opens nothing.
    void click_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("picks");
        QTest::newRow("colour box") << QPoint(30, 12) << QPoint(30, 12) << true;
        QTest::newRow("bevel") << QPoint(1, 1) << QPoint(1, 1) << true;
        QTest::newRow("released outside") << QPoint(30, 12) << QPoint(65, 12) << false;
    }
    void click() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(bool, picks);
        auto well = MakeWell();
        well->setColor(QColor(255, 185, 27));
        Picker picker;
        picker.well = well.get();
        picker.Install();
        QStringList order;
        // The MouseUp handler records picker.calls when it fires, so the expected strings prove
        // that MouseDown comes first and that the picker runs before MouseUp is emitted.
        connect(well.get(), &SmartColorWell::MouseDown,
                [&](int x, int y) { order << QStringLiteral("down %1,%2").arg(x).arg(y); });
        connect(well.get(), &SmartColorWell::MouseUp, [&](int x, int y) {
            order << QStringLiteral("up %1,%2 after %3 picks").arg(x).arg(y).arg(picker.calls);
        });

        Press(well.get(), press);
        // mouseDownAndWithin is set by a press inside the control and cleared by any release.
        QVERIFY(well->mouseDownAndWithin);
        Release(well.get(), release);
        QVERIFY(!well->mouseDownAndWithin);
        QCOMPARE(picker.calls, picks ? 1 : 0);
        QCOMPARE(order,
                 QStringList(
                     {QStringLiteral("down %1,%2").arg(press.x()).arg(press.y()),
                      QStringLiteral("up %1,%2 after %3 picks").arg(release.x()).arg(release.y()).arg(picks ? 1 : 0)}));
        if (picks) {
            QCOMPARE(picker.initial, QColor(255, 185, 27));
            QCOMPARE(picker.prompt, QStringLiteral("Pick a color:"));
            QVERIFY(picker.wellShownAsPicking);
        }
        // pickingColor is cleared again once the picker returns, whether or not a pick happened.
        QVERIFY(!well->pickingColor);
    }

    // Tab reaches the well; Space, Return and Enter open the picker, other
    // keys and a key with Ctrl do not.
    void keyboard_data() {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<bool>("picks");
        QTest::newRow("Space") << QKeyCombination(Qt::Key_Space) << true;
        QTest::newRow("Return") << QKeyCombination(Qt::Key_Return) << true;
        // Enter is sent with KeypadModifier, as the keypad key would send it.
        QTest::newRow("Enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter) << true;
        QTest::newRow("A") << QKeyCombination(Qt::Key_A) << false;
        QTest::newRow("Ctrl+Space") << QKeyCombination(Qt::ControlModifier, Qt::Key_Space) << false;
    }
    // before is created first and takes focus, so a single Tab must land on the well, which proves
    // the well accepts tab focus.
    void keyboard() {
        QFETCH(QKeyCombination, key);
        QFETCH(bool, picks);
        QWidget window;
        auto* before = new QLineEdit(&window);
        // Released because ShowActive parents the well to window, which deletes it.
        TestWell* well = MakeWell().release();
        QVERIFY(ShowActive(window, well));
        well->setColor(Qt::red);
        Picker picker;
        picker.well = well;
        picker.answer = QColor(1, 2, 3);
        picker.Install();
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), well);
        QTest::keyClick(well, key.key(), key.keyboardModifiers());
        QCOMPARE(picker.calls, picks ? 1 : 0);
        QCOMPARE(well->getColor(), picks ? QColor(1, 2, 3) : QColor(Qt::red));
        if (picks)
            QVERIFY(picker.wellShownAsPicking);
    }

    // Unlike setColor, a confirmed pick emits ColorChange even when the chosen colour equals the
    // current one; a cancel emits nothing.
    void pickerAnswers_data() {
        QTest::addColumn<std::optional<QColor>>("answer");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("changes");
        QTest::newRow("cancelled") << std::optional<QColor>() << QColor(Qt::red) << 0;
        QTest::newRow("same colour confirmed") << std::optional<QColor>(QColor(Qt::red)) << QColor(Qt::red) << 1;
        QTest::newRow("new colour") << std::optional<QColor>(QColor(1, 2, 3)) << QColor(1, 2, 3) << 1;
    }
    void pickerAnswers() {
        QFETCH(std::optional<QColor>, answer);
        QFETCH(QColor, colour);
        QFETCH(int, changes);
        auto well = MakeWell();
        well->setColor(Qt::red);
        QSignalSpy spy(well.get(), &SmartColorWell::ColorChange);
        Picker picker;
        picker.answer = answer;
        picker.Install();
        well->pickColor();
        QCOMPARE(well->getColor(), colour);
        QCOMPARE(spy.count(), changes);
        if (changes)
            QCOMPARE(spy.first().first().value<QColor>(), colour);
    }

    // A drag starts only when EnableColorDrag is set or Ctrl or Alt is held, the press is on the
    // colour box, and the pointer moves far enough: a move of 4 pixels starts it and 3 does not. x
    // 2 lies on the 5-pixel bevel. Any other gesture ends as a click and opens the picker once.
    void drag_data() {
        QTest::addColumn<bool>("enableDrag");
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("moveBy");
        QTest::addColumn<bool>("drags");
        const auto none = Qt::KeyboardModifiers();
        QTest::newRow("no drag without key") << false << none << QPoint(20, 12) << 4 << false;
        QTest::newRow("enabled, 4 pixels") << true << none << QPoint(20, 12) << 4 << true;
        QTest::newRow("enabled, 3 pixels") << true << none << QPoint(20, 12) << 3 << false;
        QTest::newRow("Ctrl held") << false << Qt::KeyboardModifiers(Qt::ControlModifier) << QPoint(20, 12) << 4
                                   << true;
        QTest::newRow("Alt held") << false << Qt::KeyboardModifiers(Qt::AltModifier) << QPoint(20, 12) << 4 << true;
        QTest::newRow("enabled, pressed on bevel") << true << none << QPoint(2, 12) << 4 << false;
    }
    void drag() {
        QFETCH(bool, enableDrag);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(QPoint, press);
        QFETCH(int, moveBy);
        QFETCH(bool, drags);
        auto well = MakeWell();
        well->setColor(QColor(255, 185, 27));
        well->EnableColorDrag = enableDrag;
        Picker picker;
        picker.Install();

        Press(well.get(), press, keys);
        MoveTo(well.get(), press + QPoint(0, moveBy));
        MoveTo(well.get(), press + QPoint(moveBy, moveBy));  // a second move starts no second drag
        Release(well.get(), press + QPoint(moveBy, moveBy));
        QCOMPARE(well->dragged, drags ? QStringList({"#FFB91B"}) : QStringList());
        // A started drag replaces the click, so the picker is asked only when no drag began.
        QCOMPARE(picker.calls, drags ? 0 : 1);
    }

    // While the button is held, mouseDownAndWithin follows the pointer: it turns off outside the
    // 60 x 24 area and on again on return. A release at y 30, below the 24-pixel height, opens no
    // picker.
    void pressedLookFollowsPointer() {
        auto well = MakeWell();
        Picker picker;
        picker.Install();
        Press(well.get(), {30, 12});
        QVERIFY(well->mouseDownAndWithin);
        MoveTo(well.get(), {70, 12});
        QVERIFY(!well->mouseDownAndWithin);
        MoveTo(well.get(), {31, 12});
        QVERIFY(well->mouseDownAndWithin);
        MoveTo(well.get(), {30, 30});
        Release(well.get(), {30, 30});
        QVERIFY(!well->mouseDownAndWithin);
        QCOMPARE(picker.calls, 0);
    }

    void drop_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("colour text") << "#0000FF" << QColor(Qt::blue);
        QTest::newRow("no text") << QString() << QColor(Qt::red);
    }
    // On drag enter the well accepts data carrying text, and on drop it sets its colour from that
    // text; data with only URLs is refused and the colour stays red.
    void drop() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        auto well = MakeWell();
        well->setColor(Qt::red);
        QMimeData data;
        // A null text marks the row whose data carries a file URL instead of text.
        if (text.isNull())
            data.setUrls({QUrl::fromLocalFile("/tmp/picture.png")});
        else
            data.setText(text);
        QDragEnterEvent enter(QPoint(30, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(well.get(), &enter);
        QCOMPARE(enter.isAccepted(), !text.isNull());
        QDropEvent drop(QPointF(30, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(well.get(), &drop);
        QCOMPARE(well->getColor(), colour);
    }

    // A disabled well or an inactive window draws the bevel at about half alpha (127). The colour
    // box is dimmed when the window is inactive, or, when disabled, only if AlsoDimColor is set.
    void lookFollowsState_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("alsoDim");
        QTest::addColumn<int>("bevelAlpha");
        QTest::addColumn<int>("boxAlpha");
        QTest::newRow("normal") << true << true << false << 255 << 255;
        QTest::newRow("disabled") << false << true << false << 127 << 255;
        QTest::newRow("disabled, colour dimmed too") << false << true << true << 127 << 127;
        QTest::newRow("inactive window") << true << false << false << 127 << 127;
    }
    void lookFollowsState() {
        QFETCH(bool, enabled);
        QFETCH(bool, active);
        QFETCH(bool, alsoDim);
        QFETCH(int, bevelAlpha);
        QFETCH(int, boxAlpha);
        QWidget window;
        auto* well = new TestWell;
        well->setColor(QColor(255, 185, 27));
        well->AlsoDimColor = alsoDim;
        QVERIFY(ShowActive(window, well));
        // When active is false, this second window takes activation and leaves the well's window
        // inactive.
        QWidget other;
        other.resize(50, 50);
        other.show();
        QWidget& front = active ? window : other;
        front.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&front));
        QCOMPARE(well->isActiveWindow(), active);
        well->setEnabled(enabled);

        // Pixel (1,12) is on the bevel and (30,12) inside the colour box.
        const QImage look = well->ComposeImage();
        // Half transparent within rounding.
        QVERIFY2(qAbs(qAlpha(look.pixel(1, 12)) - bevelAlpha) <= 1,
                 qPrintable(QString::number(qAlpha(look.pixel(1, 12)))));
        QVERIFY2(qAbs(qAlpha(look.pixel(30, 12)) - boxAlpha) <= 1,
                 qPrintable(QString::number(qAlpha(look.pixel(30, 12)))));

        // While the picker is open the well looks normal.
        Picker picker;
        picker.well = well;
        picker.Install();
        well->pickColor();
        QVERIFY(picker.wellShownAsPicking);
        // The picker's answer is empty, so the pick is cancelled; once it returns, the bevel is
        // dimmed again as before.
        QVERIFY(qAbs(qAlpha(well->ComposeImage().pixel(1, 12)) - bevelAlpha) <= 1);
    }

    void drawsColourAndPressedLook() {
        QWidget window;
        auto* well = new TestWell;
        QVERIFY(ShowActive(window, well));
        well->setColor(QColor(255, 185, 27));
        // The resting box shows the exact colour, with no dimming in an active, enabled window.
        QColor box = QColor::fromRgba(well->ComposeImage().pixel(30, 12));
        QCOMPARE(box, QColor(255, 185, 27));
        Picker picker;
        picker.Install();
        Press(well, {30, 12});
        box = QColor::fromRgba(well->ComposeImage().pixel(30, 12));
        // The pressed look keeps the hue within 1 and lowers the HSV value by 0.44: (255,185,27)
        // has value 255/255 = 1.0, so about 0.56 is expected.
        QVERIFY(qAbs(box.hsvHue() - QColor(255, 185, 27).hsvHue()) <= 1);
        QVERIFY(qAbs(box.valueF() - (1.0 - 0.44)) < 0.01);
        Release(well, {30, 12});

        // The whole widget paints, and the owner may paint over it.
        int painted = 0;
        // Paint is emitted during painting with an active painter, and it fires once per render.
        connect(well, &SmartColorWell::Paint, [&](QPainter* g) {
            QVERIFY(g && g->isActive());
            ++painted;
        });
        QImage image(well->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        well->render(&image);
        QCOMPARE(painted, 1);
        // These degenerate and very wide sizes only have to render; nothing is compared.
        for (QSize size : {QSize(1, 1), QSize(8, 6), QSize(200, 19)}) {
            TestWell tiny;
            tiny.resize(size);
            tiny.Event_Open();
            QImage pic(size, QImage::Format_ARGB32);
            tiny.render(&pic);
        }
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot. The moc
// include supplies the Q_OBJECT code for TstColorWell, which is defined in this file.
QTEST_MAIN(TstColorWell)
#include "tst_colorwell.moc"
