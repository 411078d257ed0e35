#pragma once

#include <functional>

class QWidget;

// What the application object and the security windows need of the main
// window, so that they do not depend on its folder. The main window
// implements it; whoever wires the program (main, a test's home, a
// benchmark) registers how to reach it.
class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;

    virtual QWidget* Widget() = 0;
    virtual void DoTitle() = 0;
    virtual void SetWindowPos() = 0;
    virtual void UpdateCategoryList(int selectIndex) = 0;
    virtual void UpdatePasswordList(int selectIndex) = 0;
    virtual void UpdateLists(int categoryIndex, int passwordIndex) = 0;
    // While the program is locked no window may hold a category name or an
    // entry title (a screen reader's client could read a hidden window's
    // lists): both lists are emptied, and UpdateLists fills them again after
    // the right password. The remembered selection stays as it was.
    virtual void EmptyLists() = 0;
    virtual bool Event_CancelClose(bool quitting) = 0;
    virtual void Event_Close() = 0;
    virtual void DoHelp() = 0;

    // The main window, built and opened on first use; null when none is registered.
    static MainWindowHooks* Instance();
    // The main window when one is built, else null.
    static MainWindowHooks* Live();
    static void Register(std::function<MainWindowHooks*()> instance, std::function<MainWindowHooks*()> live);
};
