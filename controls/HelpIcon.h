#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QKeyEvent;
class QPaintEvent;

// The small picture that opens the user guide. It is a button: a click
// pushes it, Tab reaches it, Space or Return pushes it while it has the
// keyboard, and screen readers hear a button named "Help". The picture
// (size x size) has a margin of Margin pixels all round, where a solid frame
// in the highlight colour shows that the icon has the keyboard: the style's
// own focus frame, drawn over a 16-pixel picture, is too faint to see.
class HelpIcon : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int Margin = 2;

    HelpIcon(int size, const QString& name, QWidget* parent);

    void setPixmap(const QPixmap& picture);
    QPixmap pixmap() const { return picture_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap picture_;
};
