#pragma once

#include <QLabel>

// A picture that only decorates a window (the large icon beside a message,
// the program's icon on the log-in prompt). Screen readers pass over it:
// it says nothing the window's text does not say.
class DecorativePicture : public QLabel {
    Q_OBJECT

public:
    explicit DecorativePicture(QWidget* parent);
};
