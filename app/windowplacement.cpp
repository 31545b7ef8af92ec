/*
 * Fits a window into the available area of one screen, reckoning with its outer rectangle, frame
 * included. placeOnScreenOf goes from the anchor to its top-level window, lets screenOf pick the
 * screen and frameOf measure the frame, then resizes before it moves, because the centring needs
 * the final size.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The frame around a shown window's client area; none before it is shown.
QMargins frameOf(const QWidget *w)
{
    if (!w || !w->isVisible())
        return QMargins();
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

QScreen *screenOf(const QWidget *main)
{
    QScreen *screen = nullptr;
    if (main && main->windowHandle())
        screen = main->windowHandle()->screen();
    if (!screen && main)
        screen = QGuiApplication::screenAt(main->frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen;
}

} // namespace

void placeOnScreenOf(QWidget *window, const QWidget *anchor)
{
    if (!window)
        return;
    const QWidget *main = anchor ? anchor->window() : nullptr;
    const QScreen *screen = screenOf(main);
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QMargins frame = window->isVisible() ? frameOf(window) : frameOf(main);
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());

    // The minimum size is applied last and wins, so the window can stay larger than the room.
    const QSize size =
        window->size().boundedTo(room.size() - frameSize).expandedTo(window->minimumSize());
    window->resize(size);

    QRect outer(QPoint(0, 0), size + frameSize);
    outer.moveCenter(main && main->isVisible() ? main->frameGeometry().center() : room.center());
    if (outer.right() > room.right())
        outer.moveRight(room.right());
    if (outer.bottom() > room.bottom())
        outer.moveBottom(room.bottom());
    // Left and top come last and win: with a room from 0 to 999 and a width of 1200, the right
    // edge rule gives left -200 and this one sets it to 0.
    if (outer.left() < room.left())
        outer.moveLeft(room.left());
    if (outer.top() < room.top())
        outer.moveTop(room.top());
    // The position of a window is that of its frame.
    window->move(outer.topLeft());
}
