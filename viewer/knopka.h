#pragma once

#include <QPushButton>

/// A push button whose caption wraps at word boundaries when it is wider
/// than the button, as the captions of the viewer's narrow buttons need.
class WrapButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
