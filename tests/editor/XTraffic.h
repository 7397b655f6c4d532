#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// What goes between the X server and JUCE's own connection to it, for the real-window tests.
namespace zvvell::test
{
// Paints what the window has waiting, and says whether the X server has finished every paint of
// it (a shared-memory paint reports back when done). Once true, nothing of the window's is on
// its way to or from the server. Ask it in pumpUntil; true without a window on a display.
bool paintsSettled (juce::Component& window);

// Puts key events for a window that is on the X display where JUCE's message loop does not look:
// sends a press and a release of each key (X keysyms, no modifiers) to the window over JUCE's own
// X connection, then asks the server a question on that connection. The events come in before
// the answer, so Xlib reads them into its queue while waiting for it, and the connection's socket
// is empty again, as it is after a question JUCE or the editor asks while the user presses a key.
// Returns how many events then wait in Xlib's queue (0 when there is no window on a display).
// Message thread only.
int readKeysAhead (juce::Component& window, std::initializer_list<unsigned long> keysyms);
} // namespace zvvell::test
