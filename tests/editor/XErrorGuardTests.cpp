// Needs JUCE's X11 declarations, which the tests' shared precompiled header leaves out: this file
// is compiled without it (tests/CMakeLists.txt). GoogleTest comes first: X11's macros (None) would
// break its templates.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/XErrorGuard.h"

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Stands in for a host's handler, which would end the program.
int hostErrors = 0;
int countHostError (::Display*, XErrorEvent*)
{
    ++hostErrors;
    return 0;
}

// Asks the server about a window that does not exist and waits for the answer, so that the
// BadWindow error has gone through the process's handler when this returns.
void provokeBadWindow (::Display* display)
{
    auto& x = *juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (x.xQueryTree (display, (::Window) 0x1fffffff, &root, &parent, &children, &count) != 0 && children != nullptr)
        x.xFree (children);

    x.xSync (display, False);
}

} // namespace

// An X error on the plug-in's own connections (JUCE's, or one it registered) never reaches the
// host's handler; an error on any other connection does, and the host's handler is back once the
// last guard is gone.
TEST (XErrorGuard, OwnConnectionsErrorsStayInsideAndOthersReachTheHost)
{
    // Made on first use, with its connection to the server.
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* juceDisplay = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (juceDisplay == nullptr)
        GTEST_SKIP() << "no X display";

    auto& x = *juce::X11Symbols::getInstance();
    auto* ownDisplay = x.xOpenDisplay (nullptr);
    auto* otherDisplay = x.xOpenDisplay (nullptr);
    if (ownDisplay == nullptr || otherDisplay == nullptr)
    {
        for (auto* display : { ownDisplay, otherDisplay })
            if (display != nullptr)
                x.xCloseDisplay (display);

        GTEST_SKIP() << "no X display";
    }

    const auto before = x.xSetErrorHandler (countHostError);
    hostErrors = 0;

    {
        zvvell::editor::XErrorGuard outer;
        zvvell::editor::XErrorGuard inner;
        zvvell::editor::XErrorGuard::ignoreErrorsOn (ownDisplay);

        provokeBadWindow (juceDisplay);
        provokeBadWindow (ownDisplay);
        EXPECT_EQ (hostErrors, 0);

        provokeBadWindow (otherDisplay);
        EXPECT_EQ (hostErrors, 1);

        zvvell::editor::XErrorGuard::stopIgnoring (ownDisplay);
        provokeBadWindow (ownDisplay);
        EXPECT_EQ (hostErrors, 2);
    }

    // Every guard gone: the host's own handler takes every error again.
    provokeBadWindow (juceDisplay);
    EXPECT_EQ (hostErrors, 3);
    EXPECT_EQ (x.xSetErrorHandler (before), countHostError);

    x.xCloseDisplay (otherDisplay);
    x.xCloseDisplay (ownDisplay);
}
#endif
