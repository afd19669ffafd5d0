#pragma once

#include <QPushButton>
#include <QStringList>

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
    /// The captions the button shows in turn: each is laid out in as many
    /// lines as the one of them that needs the most, so that the caption
    /// keeps its shape when it changes.
    void setCaptionSet(QStringList captions);
    /// Lines the current caption is laid out in.
    int captionLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The part of the caption area the current caption wraps in.
    QRect layoutArea() const;

    QStringList captionSet_;
};
