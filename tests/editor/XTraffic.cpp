// Needs JUCE's X11 declarations, which the tests' shared precompiled header leaves out: this file
// is compiled without it (tests/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/XTraffic.h"

namespace zvvell::test
{
bool paintsSettled (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr)
        return true;

    // Paints nothing while a paint is still out (JUCE waits for the server's report).
    peer->performAnyPendingRepaintsNow();
    return windowSystem->getNumPaintsPendingForWindow ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle()) == 0;
#else
    juce::ignoreUnused (window);
    return true;
#endif
}

int readKeysAhead (juce::Component& window, std::initializer_list<unsigned long> keysyms)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr)
        return 0;

    auto& x = *juce::X11Symbols::getInstance();
    const auto target = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // X's KeyPress event type (JUCE's headers take the macro away, it clashes with juce::KeyPress).
    constexpr int keyPressType = 2;

    for (auto keysym : keysyms)
    {
        for (const int type : { keyPressType, KeyRelease })
        {
            XEvent event {};
            event.xkey.type = type;
            event.xkey.display = display;
            event.xkey.window = target;
            event.xkey.root = x.xDefaultRootWindow (display);
            event.xkey.time = CurrentTime;
            event.xkey.x = event.xkey.y = 10;
            event.xkey.same_screen = True;
            event.xkey.keycode = x.xKeysymToKeycode (display, (KeySym) keysym);

            x.xSendEvent (display, target, False, type == keyPressType ? KeyPressMask : KeyReleaseMask, &event);
        }
    }

    // The question: XSync waits for the answer to one request, reading what comes before it.
    x.xSync (display, False);
    return x.xEventsQueued (display, QueuedAlready);
#else
    juce::ignoreUnused (window, keysyms);
    return 0;
#endif
}
} // namespace zvvell::test
