/*
 * A colour swatch that opens a colour picker on a click or on Space, Return, Enter or Select,
 * takes dropped hex text, and can be dragged out as hex text. setColor, the picker and drops all
 * write ColorSelected and emit ColorChange, which also tells screen readers. A press records its
 * point and drag state in fields that Event_MouseDrag and Event_MouseUp read later. Each change of
 * state calls draw(), which only schedules a repaint. paintEvent composes a bevel and the colour
 * box into an image and dims it when the well is disabled or its window is inactive.
 */
#include "controls/SmartColorWell.h"

#include "controls/SmartColorWellAccessible.h"

#include <QAccessible>
#include <QColorDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cstdlib>
#include <limits>

// When set, pickColor asks this function instead of QColorDialog, passing the current colour and
// the prompt; an invalid colour it returns means no change.
std::function<QColor(const QColor&, const QString&)> SmartColorWell::SelectColor;

SmartColorWell::SmartColorWell(QWidget* parent) : Canvas(parent) {
    // Both Tab and a click give the well the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    SmartColorWellAccessible::Install();
    // A screen reader tells the new colour.
    connect(this, &SmartColorWell::ColorChange, this, [this] {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    });
}

void SmartColorWell::Opening() {
    // A Margin of 0 means unset, so it is sized from the present height (under 20 pixels gives 2,
    // otherwise 5); a negative one is raised to 0.
    if (Margin == 0)
        Margin = height() < 20 ? 2 : 5;
    Margin = std::max(0, Margin);
    PickerPromptText = QStringLiteral("Pick a color:");
    // Without this, dragEnterEvent and dropEvent are never called.
    setAcceptDrops(true);
}

// ---- colour ------------------------------------------------------------

// The well keeps plain 8-bit RGB, as it stores it.
QColor SmartColorWell::Rgb(const QColor& color) { return QColor(color.red(), color.green(), color.blue()); }

QColor SmartColorWell::getColor() const { return ColorSelected; }

void SmartColorWell::setColor(const QColor& color) {
    // rgb() reports an opaque alpha, so only the 8-bit channels count; setting an equal colour
    // neither redraws nor emits.
    if (color.rgb() == ColorSelected.rgb())
        return;
    ColorSelected = Rgb(color);
    // Forgetting the last parsed text makes setColorFromHexString read the next text again, even
    // one equal to the text it last parsed.
    lastColorAsHexString = QStringLiteral("?");
    draw();
    Q_EMIT ColorChange(ColorSelected);
}

void SmartColorWell::pickColor() {
    QColor c = ColorSelected;
    // While this is set, IsDimmed is false, so the well keeps its full look while the picker holds
    // the active window.
    pickingColor = true;
    draw();
    // The picker runs a modal loop during which this widget can be deleted; the guard then reads
    // null and no member is touched.
    QPointer<SmartColorWell> self(this);
    const QColor chosen =
        SelectColor ? SelectColor(c, PickerPromptText) : QColorDialog::getColor(c, this, PickerPromptText);
    if (!self)  // the window went away while the picker was open
        return;
    pickingColor = false;
    if (chosen.isValid()) {
        c = Rgb(chosen);
        ColorSelected = c;
        lastColorAsHexString = QStringLiteral("?");
        Q_EMIT ColorChange(c);
    }
    // This redraw runs even on cancel, because pickingColor changed.
    draw();
}

QString SmartColorWell::getColorAsHexString() const {
    // Two upper-case hex digits per channel: red 255, green 8, blue 0 give #FF0800.
    return QStringLiteral("#%1%2%3")
        .arg(ColorSelected.red(), 2, 16, QLatin1Char('0'))
        .arg(ColorSelected.green(), 2, 16, QLatin1Char('0'))
        .arg(ColorSelected.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The leading hex digits as a number: no digits read as 0, and an overlong
// run saturates instead of wrapping around.
int SmartColorWell::HexVal(const QString& digits) {
    qint64 value = 0;
    for (const QChar ch : digits) {
        // The position in this digit string is the digit's value; the first character that is not
        // a hex digit ends the number, so "1A2Z" gives 0x1A2, that is 418.
        const int digit = QStringLiteral("0123456789abcdef").indexOf(ch.toLower());
        if (digit < 0)
            break;
        // value never exceeds INT_MAX before this step, so value * 16 + 15 fits in 64 bits.
        value = std::min<qint64>(value * 16 + digit, std::numeric_limits<int>::max());
    }
    return int(value);
}

void SmartColorWell::setColorFromHexString(const QString& text) {
    // The comparison ignores case, so "#ff0000" arriving after "#FF0000" is not parsed again.
    if (QString::compare(text, lastColorAsHexString, Qt::CaseInsensitive) == 0)
        return;
    lastColorAsHexString = text;
    const QColor old = ColorSelected;
    QString digits = text;
    // Only the first '#' is removed, and trimming comes after, so " #00ff00 " reads as 00ff00,
    // that is 65280, which is green.
    const qsizetype hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        digits.remove(hash, 1);
    ColorSelected = integer2Color(HexVal(digits.trimmed()));
    // The remembered text is updated either way; only a real change of colour redraws and emits.
    if (ColorSelected.rgb() != old.rgb()) {
        draw();
        Q_EMIT ColorChange(ColorSelected);
    }
}

QColor SmartColorWell::integer2Color(int n) const {
    // Splits n into base-256 digits: 0x123456 (1193046) gives red 18, green 52, blue 86. Past
    // 0xFFFFFF, red exceeds 255 and is clamped, so the saturated INT_MAX gives white.
    const int red = n / 65536;
    const int green = (n - red * 65536) / 256;
    const int blue = n - red * 65536 - green * 256;
    return QColor(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

// ---- hit tests ---------------------------------------------------------

bool SmartColorWell::withinColorBox(int x, int y) const {
    // Inclusive bounds inset by Margin: for a width of 40 and a Margin of 5, x runs from 5 to 35.
    return Margin <= x && x <= width() - Margin && Margin <= y && y <= height() - Margin;
}

// Half-open bounds over the whole widget.
bool SmartColorWell::withinControl(int x, int y) const { return 0 <= x && x < width() && 0 <= y && y < height(); }

// ---- mouse and drop ----------------------------------------------------

bool SmartColorWell::Event_MouseDown(int x, int y, Qt::KeyboardModifiers modifiers) {
    mouseDownX = x;
    mouseDownY = y;
    draggedColorBox = false;
    mouseDownAndWithin = true;
    draw();
    const bool dragKey = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    // A drag can start only from the colour box, and only when EnableColorDrag is set or Ctrl or
    // Alt is held.
    mouseDownWithinColorBox = withinColorBox(x, y) && (EnableColorDrag || dragKey);
    Q_EMIT MouseDown(x, y);
    return true;
}

void SmartColorWell::Event_MouseDrag(int x, int y) {
    if (mouseDownWithinColorBox) {
        // More than 3 pixels on either axis starts the drag: a press at (10,10) and a move to
        // (14,10) do.
        const bool moved = std::abs(x - mouseDownX) > 3 || std::abs(y - mouseDownY) > 3;
        if (moved && !draggedColorBox) {
            mouseDownAndWithin = false;
            draw();
            draggedColorBox = true;
            // draggedColorBox keeps a second drag from starting during the same press and makes
            // Event_MouseUp skip the picker.
            DragColorText(getColorAsHexString(), x, y);
        }
        return;
    }
    // When no drag is possible, the pressed look follows the pointer in and out of the widget and
    // redraws only when that changes.
    const bool within = withinControl(x, y);
    if (within != mouseDownAndWithin) {
        mouseDownAndWithin = within;
        draw();
    }
}

void SmartColorWell::Event_MouseUp(int x, int y) {
    mouseDownAndWithin = false;
    draw();
    QPointer<SmartColorWell> self(this);
    // A release inside the widget with no drag opens the picker, which may delete the widget;
    // hence the guard before MouseUp.
    if (!draggedColorBox && withinControl(x, y))
        pickColor();
    if (self)
        Q_EMIT MouseUp(x, y);
}

void SmartColorWell::Event_DropObject(const QString& text) { setColorFromHexString(text); }

void SmartColorWell::DragColorText(const QString& text, int, int) {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(text);
    drag->setMimeData(mime);
    // The x and y arguments are unused; the drag shows a 12 by 12 swatch of the colour, held at
    // its middle, and carries the hex text as a copy.
    QPixmap swatch(12, 12);
    swatch.fill(ColorSelected);
    drag->setPixmap(swatch);
    drag->setHotSpot(QPoint(6, 6));
    drag->exec(Qt::CopyAction);
}

void SmartColorWell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Ignored presses go on to the parent widget.
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    TrackPress(Event_MouseDown(at.x(), at.y(), event->modifiers()));
}

void SmartColorWell::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only while TrackingPress() reports the press taken in mousePressEvent.
    if (!TrackingPress())
        return;
    const QPoint at = event->position().toPoint();
    Event_MouseDrag(at.x(), at.y());
}

void SmartColorWell::keyPressEvent(QKeyEvent* event) {
    // The keypad flag alone still counts as plain, so the keypad's Enter opens the picker.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const bool opens = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter || event->key() == Qt::Key_Select;
    // Auto-repeat is passed on, so a held key opens one picker.
    if (!plain || !opens || event->isAutoRepeat()) {
        Canvas::keyPressEvent(event);
        return;
    }
    event->accept();
    pickColor();
}

void SmartColorWell::focusInEvent(QFocusEvent* event) {
    // Redraws so the focus frame shows or goes.
    draw();
    Canvas::focusInEvent(event);
}

void SmartColorWell::focusOutEvent(QFocusEvent* event) {
    draw();
    Canvas::focusOutEvent(event);
}

// Only real text counts: Qt also offers dropped files' URLs as text.
static bool HoldsText(const QMimeData* data) { return data->hasFormat(QStringLiteral("text/plain")); }

void SmartColorWell::dragEnterEvent(QDragEnterEvent* event) {
    // Only plain text is accepted; drops that carry files are refused.
    if (HoldsText(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SmartColorWell::dropEvent(QDropEvent* event) {
    if (!HoldsText(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Event_DropObject(event->mimeData()->text());
}

// ---- drawing -----------------------------------------------------------

void SmartColorWell::draw() { update(); }

void SmartColorWell::changeEvent(QEvent* event) {
    // Both changes can change IsDimmed.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange)
        draw();
    Canvas::changeEvent(event);
}

// Only a window hears ActivationChange; the widgets inside it hear their
// window going active or inactive as these two, and the well redraws, or
// it would keep the look it had when it was last painted.
bool SmartColorWell::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        draw();
    return Canvas::event(event);
}

bool SmartColorWell::IsDimmed() const {
    if (pickingColor)
        return false;
    return !isEnabled() || !isActiveWindow();
}

// Value is clamped to 0–1; Grey(1.0) is white.
QColor SmartColorWell::Grey(double value) { return QColor::fromHsvF(0, 0, std::clamp(value, 0.0, 1.0)); }

QColor SmartColorWell::Darker(const QColor& color, double by) {
    float h = 0, s = 0, v = 0;
    color.getHsvF(&h, &s, &v);
    // Value drops by `by`, floored at 0: 0.5 by 0.44 gives 0.06. A grey's hue, reported as -1,
    // becomes 0, which changes nothing while its saturation is 0.
    return QColor::fromHsvF(std::max(0.0f, h), s, std::max(0.0, v - by));
}

namespace {

void Fill(QPainter& g, int x, int y, int w, int h, const QColor& color) {
    if (w > 0 && h > 0)
        g.fillRect(x, y, w, h, color);
}

// A one-pixel outline inside the w x h rectangle.
void Frame(QPainter& g, int x, int y, int w, int h, const QColor& color) {
    if (w <= 0 || h <= 0)
        return;
    g.setPen(color);
    g.setBrush(Qt::NoBrush);
    // A one-pixel pen's rectangle of (w - 1) by (h - 1) covers exactly w by h pixels.
    g.drawRect(x, y, w - 1, h - 1);
}

void Line(QPainter& g, int x1, int y1, int x2, int y2, const QColor& color) {
    g.setPen(color);
    g.drawLine(x1, y1, x2, y2);
}

}  // namespace

void SmartColorWell::PaintBevel(QPainter& g, int right, int bottom, double d) const {
    // Five bands, each 0.4 of the height, start every 0.2 and overlap, each lighter than the last.
    // For a bottom of 20, they start at y 0, 4, 8, 12 and 16, each 8 high.
    const int band = int(0.4 * bottom);
    const double greys[] = {0.87, 0.90, 0.93, 0.96, 1.0};
    for (int k = 0; k < 5; ++k)
        Fill(g, 0, int(0.2 * k * bottom), right, band, Grey(greys[k] - d));
    Frame(g, 0, 0, right, bottom, Grey(0.5 - d / 2));
    Frame(g, 1, 1, right - 2, bottom - 2, Grey(0.85 - d));
    Line(g, 1, 1, right - 2, 1, Grey(0.99 - d));
    Line(g, 2, 2, right - 3, 2, Grey(0.93 - d));
    Line(g, 2, bottom - 2, right - 3, bottom - 2, Grey(0.95 - d));
}

void SmartColorWell::PaintColorBox(QPainter& g, int right, int bottom) const {
    const int m = Margin;
    QColor c = ColorSelected;
    // The pressed look lowers the colour's value by 0.44, as PaintBevel's d does for the greys.
    if (mouseDownAndWithin)
        c = Darker(c, 0.44);
    // The box is inset by m on each side: a right of 38 and an m of 5 fill x from 5 to 32.
    Fill(g, m, m, right - 2 * m, bottom - 2 * m, c);
    const QColor c2 = Darker(c, 0.1);
    Frame(g, m + 1, m + 1, right - 2 * m - 2, bottom - 2 * m - 1, c2);
    const QColor c3 = Darker(c2, 0.1);
    // The outer frame, twice darkened, is drawn last, so it overlays the inner one's top-left
    // edge.
    Frame(g, m, m, right - 2 * m, bottom - 2 * m, c3);
}

QImage SmartColorWell::ComposeImage() const {
    // At least 1 by 1, so the image exists even for a widget of no size.
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    const int right = width() - cShrink;
    const int bottom = height() - cShrink;
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
        // The painter closes at the end of this block, before the picture is returned or drawn
        // into the dimmed image.
        QPainter g(&picture);
        PaintBevel(g, right, bottom, mouseDownAndWithin ? 0.44 : 0.0);
        PaintColorBox(g, right, bottom);
    }
    if (!IsDimmed())
        return picture;
    // Dimmed: about half transparent; in an active window the colour box
    // stays opaque unless it is to be dimmed as well.
    QImage dimmed(w, h, QImage::Format_ARGB32_Premultiplied);
    dimmed.fill(Qt::transparent);
    QPainter g(&dimmed);
    // 127/255 gives nearly half opacity.
    g.setOpacity(127 / 255.0);
    g.drawImage(0, 0, picture);
    // An active window means the well is dimmed for being disabled; its colour then stays readable
    // at full opacity unless AlsoDimColor is set.
    if (isActiveWindow() && !AlsoDimColor) {
        const QRect box(Margin, Margin, right - 2 * Margin, bottom - 2 * Margin);
        g.setOpacity(1.0);
        // The box is invalid when the margins leave no room, and is then skipped.
        if (box.isValid())
            g.drawImage(box, picture, box);
    }
    return dimmed;
}

void SmartColorWell::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawImage(0, 0, ComposeImage());
    if (hasFocus()) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &g, this);
    }
    // Listeners draw over the finished well, focus frame included, with the same painter.
    Q_EMIT Paint(&g);
}
