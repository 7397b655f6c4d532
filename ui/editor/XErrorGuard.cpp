#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/XErrorGuard.h"

#if JUCE_LINUX || JUCE_BSD
 #include <atomic>
 #include <dlfcn.h>
 #include <mutex>
 #include <thread>
#endif

namespace zvvell::editor
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using ErrorHandler = int (*) (::Display*, XErrorEvent*);

std::mutex installing;
std::atomic<bool> installed { false };
std::atomic<bool> previousKnown { false };
std::atomic<ErrorHandler> previousHandler { nullptr };

// How deep the handler is in its own forwarding on this thread.
thread_local int forwarding = 0;

::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

int dropOwnErrors (::Display* display, XErrorEvent* error)
{
    if (display != nullptr && display == juceDisplay())
        return 0;

    // Another thread has just put this handler in and is about to store the one it found.
    while (! previousKnown.load (std::memory_order_acquire))
        std::this_thread::yield();

    // A chain of handlers that leads back here would call this one for ever: only the outermost
    // call hands the error on.
    const auto previous = previousHandler.load (std::memory_order_acquire);
    if (previous == nullptr || forwarding > 0)
        return 0;

    ++forwarding;
    const auto result = previous (display, error);
    --forwarding;
    return result;
}

// Keeps the shared object this code lives in (the plug-in's module) loaded until the process
// ends, whatever the host unloads. Nothing to do when the code is in the program itself (the
// standalone program, the tests): then the look-up finds no shared object to hold.
void keepThisModuleLoaded()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&dropOwnErrors), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace

void installXErrorGuard()
{
    if (installed.load (std::memory_order_acquire))
        return;

    const std::lock_guard<std::mutex> lock (installing);
    if (installed.load (std::memory_order_relaxed))
        return;

    // Xlib as the process has loaded it (for JUCE, or for the host), held from now on: the handler
    // lives in its state. Without it there is no X connection to guard.
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr)
        return;

    auto setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler"));
    if (setHandler == nullptr)
    {
        dlclose (x11);
        return;
    }

    keepThisModuleLoaded();
    const auto previous = setHandler (dropOwnErrors);
    previousHandler.store (previous != dropOwnErrors ? previous : nullptr, std::memory_order_release);
    previousKnown.store (true, std::memory_order_release);
    installed.store (true, std::memory_order_release);
}
#else
void installXErrorGuard() {}
#endif
} // namespace zvvell::editor
