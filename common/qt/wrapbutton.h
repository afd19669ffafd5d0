#pragma once

#include <QPushButton>

/// A push button whose caption wraps at word boundaries when it is wider
/// than the button, as the narrow buttons of both windows need (QPushButton
/// itself keeps its text on one line).
class WrapButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    /// The area inside the frame that the caption is laid out in.
    QRect captionArea() const;
    /// Whether the wrapped caption fits the caption area whole.
    bool captionFits() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
