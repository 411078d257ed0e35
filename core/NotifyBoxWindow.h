#pragma once

#include "core/NotifyWindow.h"

// The movable message box: the same message window, used at start-up and
// for database errors, when the main window may be hidden.
class NotifyBoxWindow : public NotifyWindow {
    Q_OBJECT

public:
    explicit NotifyBoxWindow(QWidget* parent = nullptr);
};
