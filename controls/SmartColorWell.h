#pragma once

#include "controls/Canvas.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

class QPainter;

// A small self-drawn colour well: a bevelled box showing one colour. A click
// opens the colour picker, and so do Space and Return while the well has the
// keyboard (Tab reaches it; a focus frame shows it); the colour can be
// dragged out and dropped in as "#RRGGBB" text, which is also how the
// program stores a colour. Screen readers hear a button that tells its
// colour (see SmartColorWellAccessible).
class SmartColorWell : public Canvas {
    Q_OBJECT

public:
    explicit SmartColorWell(QWidget* parent = nullptr);

    // The colour picker: given the current colour and the prompt, returns the
    // chosen colour, or an invalid QColor when the user cancels. Unset means
    // QColorDialog::getColor. Tests replace it so that nothing blocks.
    static std::function<QColor(const QColor& initial, const QString& prompt)> SelectColor;

    // Assigning these directly neither redraws nor emits ColorChange.
    QColor ColorSelected = Qt::black;
    QString PickerPromptText;
    int Margin = 0;  // 0 at opening becomes 2 (height below 20) or 5
    bool AlsoDimColor = false;
    bool EnableColorDrag = false;  // drag the colour out without Ctrl or Alt

    virtual void setColor(const QColor& color);
    virtual QColor getColor() const;
    virtual void pickColor();
    virtual QString getColorAsHexString() const;
    virtual void setColorFromHexString(const QString& text);

Q_SIGNALS:
    void Paint(QPainter* g);  // after the well has drawn itself
    void ColorChange(const QColor& color);
    void MouseDown(int x, int y);
    void MouseUp(int x, int y);

protected:
    void Opening() override;
    virtual void Event_DropObject(const QString& text);
    void Event_MouseUp(int x, int y) override;
    virtual void Event_MouseDrag(int x, int y);
    virtual bool Event_MouseDown(int x, int y, Qt::KeyboardModifiers modifiers);

    virtual void draw();
    virtual QColor integer2Color(int n) const;
    virtual bool withinColorBox(int x, int y) const;
    virtual bool withinControl(int x, int y) const;
    // Starts dragging the colour text out; the pointer is at local (x, y).
    virtual void DragColorText(const QString& text, int x, int y);

    // The whole well as it is drawn now, transparency included.
    QImage ComposeImage() const;
    bool IsDimmed() const;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    bool mouseDownAndWithin = false;
    int mouseDownX = 0;
    int mouseDownY = 0;
    bool mouseDownWithinColorBox = false;
    bool draggedColorBox = false;
    int cShrink = 0;
    QString lastColorAsHexString;
    bool pickingColor = false;

private:
    static QColor Rgb(const QColor& color);
    static QColor Grey(double value);
    static QColor Darker(const QColor& color, double by);
    static int HexVal(const QString& digits);
    void PaintBevel(QPainter& g, int right, int bottom, double d) const;
    void PaintColorBox(QPainter& g, int right, int bottom) const;
};
