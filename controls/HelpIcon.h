#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QKeyEvent;
class QPaintEvent;

// The small picture that opens the user guide. It is a button: a click
// pushes it, Tab reaches it, Space or Return pushes it while it has the
// keyboard (a frame then shows around it), and screen readers hear a button
// named "Help".
class HelpIcon : public QAbstractButton {
    Q_OBJECT

public:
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
