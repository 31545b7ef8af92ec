#pragma once
// Where a new top-level window of the viewer opens: wholly on the screen
// that holds the main window, in the room that screen leaves free of panels.

class QWidget;

// Before `window` is shown: shrinks it to the screen's available area when
// it is larger and moves it so that it lies centred over the window of
// `anchor`, pushed inside the available area of the screen showing that
// window (the primary screen without one).  The frame a window manager adds
// counts: it is taken from `window` when it has one, else from the anchor's
// window.
void placeOnScreenOf(QWidget *window, const QWidget *anchor);
