// The animated drawing: the picture segment by segment, with a pause after each.
#pragma once

#include "canvas.h"
#include "viewstate.h"

/// What the animated drawing needs of the window besides its canvas.
class AnimationHost {
public:
    virtual ~AnimationHost() = default;
    /// Makes what has been drawn so far visible on the screen.
    virtual void show() = 0;
    /// Pauses the program for ms milliseconds.
    virtual void sleep(int ms) = 0;
    /// Processes the window's pending events once (waiting for one when
    /// waitForEvent is set). False when the drawing must end at once without
    /// touching the state or the canvas again: the window is closing or gone,
    /// or another drawing has started.
    virtual bool processEvents(bool waitForEvent) = 0;
};

/// VklZam without the hiding of the buttons: draws the picture of the
/// renderer segment by segment across both contours, with a pause of Req ms
/// after each and a pause point at every segment count that is a multiple of
/// ten, where events are processed until Peryv is 1. Ends at the top of a
/// segment when VyhodZ is 2; the text block only after a complete drawing.
void risovanieSZamedleniem(ViewState& s, Canvas& canvas, AnimationHost& host);
