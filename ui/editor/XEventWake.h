#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zvvell::editor
{
// JUCE's message loop handles X events when its X connection's socket has data to read, and
// reads everything queued then. A question to the X server on that connection asked anywhere
// else (JUCE's pointer position, a window property, the focus; the editor's tick asks for the
// pointer every 33 ms) reads the events that came in before the answer into Xlib's queue: the
// socket is then empty, and the loop does not look at them until the server sends something
// more. With the window at rest (no repaint on its way, the pointer still) that can be never: an
// Escape pressed right after Ctrl+D left the DNA Lab open.
//
// When events wait in that queue, this sends the component's window an empty client message
// (JUCE ignores its kind); its arrival wakes the loop, which then handles the waiting events
// first, in the order they came. Does nothing without a window on an X display.
//
// Message thread only.
void wakeLoopForWaitingXEvents (juce::Component& component);
} // namespace zvvell::editor
