#pragma once

#include <functional>

// The window App::UpdateDatabase shows for a database file of the older
// layout (it converts the file), so that core/ does not depend on the
// settings folder. Whoever wires the program (main, a test's home)
// registers how to show it.
class OldDatabasePrompt {
public:
    static void Register(std::function<void()> show);
    // Shows the window and returns when it has closed; false when none is registered.
    static bool Show();
};
