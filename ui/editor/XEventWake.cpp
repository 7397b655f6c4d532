#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/XEventWake.h"

namespace zvvell::editor
{
void wakeLoopForWaitingXEvents (juce::Component& component)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr || peer->getNativeHandle() == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what has already been read: asking the socket would read more into the queue.
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    // A kind of message of its own, which JUCE leaves alone (Xlib keeps the atom after the first ask).
    wake.xclient.message_type = x.xInternAtom (display, "ZVVELL_WAKE", False);
    wake.xclient.format = 32;

    x.xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x.xFlush (display);
#else
    juce::ignoreUnused (component);
#endif
}
} // namespace zvvell::editor
