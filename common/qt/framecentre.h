#pragma once

// Centring a window's frame on its screen, once the window manager has
// given the window its frame.

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QSize>

#include <functional>

class QTimer;
class QWidget;

/// Centres the frame of a top-level window on its screen. Under a window
/// manager the frame (caption and border) is known only some time after the
/// window was first shown, so the window would sit half a caption too low if
/// it were centred at its showing: this waits for the frame (looking at the
/// window's exposures, moves and resizes, and every kPollMs) and centres the
/// outer size then, at the latest after kWaitMs with no frame. Platforms
/// without a window manager (offscreen, minimal) are centred at once.
class FrameCentring : public QObject {
public:
    static constexpr qint64 kWaitMs = 500;
    static constexpr int kPollMs = 20;

    /// window must outlive this object (make it its child).
    explicit FrameCentring(QWidget* window);

    /// To be called from the window's first showEvent.
    void start();
    /// Settles at once with the frame known now (none, perhaps).
    void settleNow() { settle(true); }
    bool settled() const { return settled_; }

    /// Called once settled, after the centring, with the outer size.
    std::function<void(QSize outer)> onSettled;

    /// Moves window so that a frame of this outer size is centred on the
    /// window's screen.
    static void centre(QWidget* window, const QSize& outer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle(bool force);

    QWidget* window_;
    QElapsedTimer wait_;
    QTimer* timer_ = nullptr;
    bool settled_ = false;
};
