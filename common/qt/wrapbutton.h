#pragma once

// The push button of both windows: wrapped caption, visible focus mark.

#include <QPushButton>
#include <QStringList>

/// A push button whose caption wraps at word boundaries when it is wider
/// than the button, as the narrow buttons of both windows need (QPushButton
/// itself keeps its text on one line). The button that has the keyboard
/// focus always bears a visible mark, however the focus came to it (Tab,
/// the mouse or the program): the style's own focus frame appears only
/// after a Tab press. Enter and the keypad's Enter press the button with the
/// focus exactly as space does: down while held, clicked when released.
class WrapButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    /// The area inside the frame that the caption is laid out in.
    QRect captionArea() const;
    /// Whether the wrapped caption fits the caption area whole.
    bool captionFits() const;
    /// The captions the button shows in turn: each is laid out in as many
    /// lines as the one of them that needs the most, so that the caption
    /// keeps its shape when it changes.
    void setCaptionSet(QStringList captions);
    /// Lines the current caption is laid out in.
    int captionLines() const;
    /// The frame drawn inside the button while it has the focus: a line of
    /// kFocusMarkWidth pixels in the palette's highlight colour along the
    /// edges of this rectangle.
    QRect focusMarkRect() const;
    static constexpr int kFocusMarkWidth = 2;

    /// Whether the key is Enter or the keypad's Enter, with no modifier but
    /// the keypad's own.
    static bool isEnter(const QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    /// The part of the caption area the current caption wraps in.
    QRect layoutArea() const;

    QStringList captionSet_;
};
