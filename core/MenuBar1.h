#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

// The application's one menu bar: File, Password, Edit and Help. The same
// QMenu and QAction objects serve every window that installs the bar, so a
// change to an item shows everywhere. Items are reached by name only: each
// QAction's objectName is its item name, and a menu's title is its
// menuAction(), named after the menu ("FileMenu", "PasswordMenu",
// "EditMenu", "miHelp").
class MenuBar1 : public QObject {
    Q_OBJECT

public:
    // The first call builds the bar; later calls return it.
    static MenuBar1* Instance();

    QMenu* FindMenu(const QString& name) const;
    // Searches every menu; a menu title answers as its menuAction().
    QAction* FindItem(const QString& name) const;
    // Every item of every menu in bar and menu order, separators included,
    // titles not.
    QList<QAction*> Items() const;
    QList<QMenu*> Menus() const { return menus; }

    // Adds the menus to the window's menu bar (once per window).
    void InstallOn(QMainWindow* window);

    // What File > Quit runs; the default is QCoreApplication::quit().
    static void SetQuitHandler(std::function<void()> handler);

    // The four menu builders, run in this order by the constructor.
    void Untitled0();  // File
    void Untitled1();  // Password
    void Untitled2();  // Edit
    void Untitled3();  // Help

private:
    MenuBar1();
    ~MenuBar1() override;
    static void Release();

    QMenu* AddMenu(const QString& name, const QString& text);
    QAction* AddItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut = QString());
    QAction* AddSeparator(QMenu* menu, const QString& name);
    void AddEditItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut, int command);
    void Quit();

    QList<QMenu*> menus;
};

// Items other modules reach through the application's bar.
QAction* miUsersGuide();
QMenu* EditMenu();
