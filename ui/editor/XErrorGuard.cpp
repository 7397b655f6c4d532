#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/XErrorGuard.h"

#include <algorithm>
#include <vector>

namespace zvvell::editor
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using ErrorHandler = int (*) (::Display*, XErrorEvent*);

int guards = 0;
ErrorHandler previousHandler = nullptr;
std::vector<::Display*> ownDisplays;

::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

int dropOwnErrors (::Display* display, XErrorEvent* error)
{
    if (display != nullptr && (display == juceDisplay()
                               || std::find (ownDisplays.begin(), ownDisplays.end(), display) != ownDisplays.end()))
        return 0;

    return previousHandler != nullptr ? previousHandler (display, error) : 0;
}

ErrorHandler setHandler (ErrorHandler handler)
{
    return juce::X11Symbols::getInstance()->xSetErrorHandler (handler);
}
} // namespace

XErrorGuard::XErrorGuard()
{
    if (guards++ == 0)
        previousHandler = setHandler (dropOwnErrors);
}

XErrorGuard::~XErrorGuard()
{
    if (--guards != 0)
        return;

    // Put the host's handler back, unless somebody installed another one after ours: theirs stays
    // (and it may hand errors on to ours, which then forwards them to the host's).
    const auto current = setHandler (previousHandler);
    if (current != dropOwnErrors)
        setHandler (current);
    else
        previousHandler = nullptr;
}

void XErrorGuard::ignoreErrorsOn (void* display)
{
    if (display != nullptr)
        ownDisplays.push_back (static_cast<::Display*> (display));
}

void XErrorGuard::stopIgnoring (void* display)
{
    const auto found = std::find (ownDisplays.begin(), ownDisplays.end(), static_cast<::Display*> (display));
    if (found != ownDisplays.end())
        ownDisplays.erase (found);
}
#else
XErrorGuard::XErrorGuard() = default;
XErrorGuard::~XErrorGuard() = default;
void XErrorGuard::ignoreErrorsOn (void*) {}
void XErrorGuard::stopIgnoring (void*) {}
#endif
} // namespace zvvell::editor
