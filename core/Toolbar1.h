#pragma once

#include <QPixmap>
#include <QToolBar>

class QAction;

// The main window's toolbar: eight push buttons and two separators, each a
// QAction named as its member. A click on a push button raises Action with
// that button; the owner dispatches on item->objectName().
class Toolbar1 : public QToolBar {
    Q_OBJECT

public:
    explicit Toolbar1(QWidget* parent = nullptr);

    QAction* btnCategory = nullptr;
    QAction* btnDelCat = nullptr;
    QAction* ToolItem2 = nullptr;
    QAction* btnPassword = nullptr;
    QAction* btnEdit = nullptr;
    QAction* btnDelete = nullptr;
    QAction* ToolItem1 = nullptr;
    QAction* btnLaunch = nullptr;
    QAction* btnAuto = nullptr;
    QAction* btnPrefs = nullptr;

Q_SIGNALS:
    void Action(QAction* item);

private:
    QAction* AddButton(const QString& name, const QString& caption, const QString& helpTag, const QPixmap& icon);
    QAction* AddSeparator(const QString& name);
};
