// Needs JUCE's X11 declarations, which the tests' shared precompiled header leaves out: this file
// is compiled without it (tests/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/XTraffic.h"

namespace zvvell::test
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

::Window xWindowOf (juce::ComponentPeer& peer)
{
    return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
}
} // namespace

bool paintsSettled (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr)
        return true;

    // Paints nothing while a paint is still out (JUCE waits for the server's report).
    peer->performAnyPendingRepaintsNow();
    return windowSystem->getNumPaintsPendingForWindow (xWindowOf (*peer)) == 0;
}

int readEventsAhead()
{
    auto* display = juceDisplay();
    if (display == nullptr)
        return 0;

    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // XSync waits for the answer to one request, reading everything that comes before it.
    x.xSync (display, False);
    return x.xEventsQueued (display, QueuedAlready);
}

int eventsWaiting()
{
    auto* display = juceDisplay();
    if (display == nullptr)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
}

int readKeysAhead (juce::Component& window, std::initializer_list<unsigned long> keysyms)
{
    auto* peer = window.getPeer();
    auto* display = juceDisplay();

    if (peer == nullptr || display == nullptr)
        return 0;

    {
        auto& x = *juce::X11Symbols::getInstance();
        const auto target = xWindowOf (*peer);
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
    }

    return readEventsAhead();
}
#else
bool paintsSettled (juce::Component&) { return true; }
int readEventsAhead() { return 0; }
int eventsWaiting() { return 0; }
int readKeysAhead (juce::Component&, std::initializer_list<unsigned long>) { return 0; }
#endif
} // namespace zvvell::test
