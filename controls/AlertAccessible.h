#pragma once

class QWidget;

// Makes screen readers hear a window as an alert, which they read out at
// once as it shows, rather than as a dialog they wait to be asked about:
// for the program's messages and questions.
class AlertAccessible {
public:
    // Call before the window is shown: Qt keeps the description it first gave.
    static void Describe(QWidget* window);
};
