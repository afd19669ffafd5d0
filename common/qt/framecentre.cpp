// Centring a window's frame once the window manager has framed the window.

#include "framecentre.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Moves a window once, as soon as its frame margins are known or the wait runs out. start sets up
// a poll timer and an event filter, and both lead to settle, which returns without effect while
// the margins are null unless forced. settled_ makes later calls do nothing.
FrameCentring::FrameCentring(QWidget* window)
    : QObject(window)
    , window_(window)
{
}

void FrameCentring::centre(QWidget* window, const QSize& outer)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    window->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void FrameCentring::start()
{
    if (settled_ || timer_)
        return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        settle(true);
        return;
    }
    if (QWindow* handle = window_->windowHandle())
        handle->installEventFilter(this);
    wait_.start();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { settle(wait_.elapsed() >= kWaitMs); });
    timer_->start(kPollMs);
    // Tries at once, in case the frame is already known.
    settle(false);
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event)
{
    if (!settled_ && watched == window_->windowHandle()
        && (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        settle(false);
    return QObject::eventFilter(watched, event);
}

void FrameCentring::settle(bool force)
{
    if (settled_)
        return;
    const QWindow* handle = window_->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    if (margins.isNull() && !force)
        return;
    // Set before the move below, whose own events could otherwise lead back into settle.
    settled_ = true;
    if (timer_) {
        timer_->stop();
        // Deleted later because settle may be running inside this timer's timeout.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (QWindow* h = window_->windowHandle())
        h->removeEventFilter(this);
    // size() excludes the frame: 800x600 with margins of 1, 30, 1 and 1 gives 802x631.
    const QSize outer = window_->size().grownBy(margins);
    centre(window_, outer);
    if (onSettled)
        onSettled(outer);
}
