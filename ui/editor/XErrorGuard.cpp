#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/XErrorGuard.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xproto.h>

 #include <array>
 #include <atomic>
 #include <dlfcn.h>
 #include <mutex>
#endif

namespace zvvell::editor
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// A connection's wire-to-error procedure, as X11/Xlibint.h declares it: it gets every error that
// arrives on its connection, and one that answers False keeps the error from every handler.
using WireToError = Bool (*) (::Display*, XErrorEvent*, xError*);
using SetWireToError = WireToError (*) (::Display*, int, WireToError);

// Error codes run from 1 to 255 (0 is no error).
constexpr int firstErrorCode = 1, errorCodeCount = 256;

// The procedures found on a connection in place of ours, for each error code, the newest first:
// one that was there before ours (an extension's), and any put in over ours later, found when ours
// goes back in front. Each sees every error of its code once before ours keeps it. Ours reads them
// while Xlib holds the connection's lock, on whichever thread reads the connection; each is
// written as ours goes in for its code (an error in between is kept without it).
constexpr int proceduresKept = 4;

struct Connection
{
    std::atomic<::Display*> display { nullptr };
    std::array<std::array<std::atomic<WireToError>, proceduresKept>, errorCodeCount> found {};
};

// JUCE opens a new connection only when its last window system went away; a few slots cover every
// connection one copy of the plug-in can have open at once. Should a slot be taken over while its
// old connection still lived, that connection's errors would still be kept, only without the
// procedures found on it.
constexpr int connectionSlots = 4;
std::array<Connection, connectionSlots> connections;
int nextSlot = 0;
std::mutex installing;

::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// True while this thread calls a procedure found in ours' place: one that was put in over ours and
// hands errors on to what it found (ours) comes back here, and goes no further.
thread_local bool callingFound = false;

Bool keepOwnErrors (::Display* display, XErrorEvent* error, xError* wire)
{
    if (error == nullptr || error->error_code < firstErrorCode || callingFound)
        return False;

    for (auto& connection : connections)
    {
        if (connection.display.load (std::memory_order_acquire) != display)
            continue;

        callingFound = true;

        for (auto& procedure : connection.found[error->error_code])
            if (auto found = procedure.load (std::memory_order_acquire))
                found (display, error, wire);

        callingFound = false;
        break;
    }

    return False;
}

SetWireToError findSetWireToError()
{
    // Xlib as the process has loaded it for JUCE (JUCE loads it at run time).
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr)
        return nullptr;

    auto* found = reinterpret_cast<SetWireToError> (dlsym (x11, "XESetWireToError"));
    dlclose (x11);
    return found;
}

Connection& slotFor (::Display* display)
{
    for (auto& connection : connections)
        if (connection.display.load (std::memory_order_relaxed) == display)
            return connection;

    auto& slot = connections[static_cast<size_t> (nextSlot)];
    nextSlot = (nextSlot + 1) % connectionSlots;

    for (auto& procedures : slot.found)
        for (auto& procedure : procedures)
            procedure.store (nullptr, std::memory_order_relaxed);

    slot.display.store (display, std::memory_order_release);
    return slot;
}
// Puts found first among procedures, moving the others back; the oldest beyond the last place is
// no longer called.
void keepNewest (std::array<std::atomic<WireToError>, proceduresKept>& procedures, WireToError found)
{
    for (auto& procedure : procedures)
        if (procedure.load (std::memory_order_relaxed) == found)
            return;

    for (auto i = procedures.size(); --i > 0;)
        procedures[i].store (procedures[i - 1].load (std::memory_order_relaxed), std::memory_order_release);

    procedures[0].store (found, std::memory_order_release);
}
} // namespace

void installXErrorGuard()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;

    auto* display = juceDisplay();
    if (display == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (installing);
    static const auto setWireToError = findSetWireToError();

    if (setWireToError == nullptr)
        return;

    auto& connection = slotFor (display);

    for (int code = firstErrorCode; code < errorCodeCount; ++code)
    {
        // Xlib tells what was there only by replacing it: ours goes in, and what it replaced is
        // kept as the newest found unless it was ours already (this connection had it; a new
        // connection at the same address has Xlib's defaults again) or is kept already.
        const auto found = setWireToError (display, code, keepOwnErrors);

        if (found != keepOwnErrors)
            keepNewest (connection.found[static_cast<size_t> (code)], found);
    }
}
#else
void installXErrorGuard() {}
#endif
} // namespace zvvell::editor
