#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// What goes between the X server and JUCE's own connection to it, for the real-window tests.
// JUCE's message loop handles X events when the connection's socket has data; a question asked
// on the connection anywhere else reads the events that came in before its answer into Xlib's
// queue, where the loop does not look until the server sends something more. Message thread only;
// without a window on an X display every function does nothing and answers 0 or true.
namespace zvvell::test
{
// Paints what the window has waiting, and says whether the X server has finished every paint of
// it (a shared-memory paint reports back when done). Once true, nothing of the window's is on
// its way to or from the server. Ask it in pumpUntil.
bool paintsSettled (juce::Component& window);

// Asks the server a question on JUCE's connection and waits for the answer, so that every event
// the server sent before it is in Xlib's queue; returns how many events wait there.
int readEventsAhead();

// How many events wait in Xlib's queue of JUCE's connection, without reading more.
int eventsWaiting();

// Sends a press and a release of each key (X keysyms, no modifiers) to the window over JUCE's own
// connection, then reads them ahead as above: they wait in Xlib's queue with the socket empty, as
// after a question JUCE or the editor asks while the user presses a key. Returns how many events
// then wait.
int readKeysAhead (juce::Component& window, std::initializer_list<unsigned long> keysyms);
} // namespace zvvell::test
