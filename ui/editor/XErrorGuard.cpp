#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/XErrorGuard.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xproto.h>

 #include <array>
 #include <atomic>
 #include <dlfcn.h>
#endif

namespace zvvell::editor
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// A connection's wire-to-error procedure, as X11/Xlibint.h declares it: it gets every error that
// arrives on its connection, and one that answers False keeps the error from every handler.
using WireToError = Bool (*) (::Display*, XErrorEvent*, xError*);
using CloseDisplay = int (*) (::Display*, XExtCodes*);
using SetWireToError = WireToError (*) (::Display*, int, WireToError);
using SetCloseDisplay = CloseDisplay (*) (::Display*, int, CloseDisplay);
using AddExtension = XExtCodes* (*) (::Display*);

// Error codes run from 1 to 255 (0 is no error).
constexpr int firstErrorCode = 1, errorCodeCount = 256;

// The connection the guard is on. This copy of the plug-in's JUCE has one X connection open at a
// time: it opens a new one only after its window system, and the connection with it, went away.
// What was found on it in ours' place, for each error code, the newest first: one that was there
// before ours (Xlib's own, or an extension's), and any put in over ours later, found when ours goes
// back in front. Each sees every error of its code once before ours keeps it. They belong to that
// connection and to the libraries that were loaded for it, so they are forgotten as it closes (Xlib
// calls forgetConnection from XCloseDisplay): a new connection, even one at the same address,
// starts with none. Written on JUCE's message thread; read while Xlib reads the connection.
constexpr int proceduresKept = 4;

struct Connection
{
    std::atomic<::Display*> display { nullptr };
    std::array<std::array<std::atomic<WireToError>, proceduresKept>, errorCodeCount> found {};
};

Connection connection;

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
    if (error == nullptr || error->error_code < firstErrorCode || callingFound
        || connection.display.load (std::memory_order_acquire) != display)
        return False;

    callingFound = true;

    for (auto& procedure : connection.found[static_cast<size_t> (error->error_code)])
        if (auto found = procedure.load (std::memory_order_acquire))
            found (display, error, wire);

    callingFound = false;
    return False;
}

void forgetProcedures()
{
    for (auto& procedures : connection.found)
        for (auto& procedure : procedures)
            procedure.store (nullptr, std::memory_order_relaxed);
}

int forgetConnection (::Display* display, XExtCodes*)
{
    if (connection.display.load (std::memory_order_acquire) == display)
    {
        connection.display.store (nullptr, std::memory_order_release);
        forgetProcedures();
    }

    return 0;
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

// Xlib as the process has loaded it for JUCE (JUCE loads it at run time, and releases it when its
// interface shuts down, after which a later one may be loaded elsewhere): its functions are looked
// up afresh for each install and called only while this holds the library.
struct Xlib
{
    Xlib() : library (dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {}
    ~Xlib()
    {
        if (library != nullptr)
            dlclose (library);
    }

    Xlib (const Xlib&) = delete;
    Xlib& operator= (const Xlib&) = delete;

    template <typename Function>
    Function find (const char* name) const
    {
        return library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
    }

    void* const library;
    const SetWireToError setWireToError = find<SetWireToError> ("XESetWireToError");
    const AddExtension addExtension = find<AddExtension> ("XAddExtension");
    const SetCloseDisplay setCloseDisplay = find<SetCloseDisplay> ("XESetCloseDisplay");
};

// Only on JUCE's message thread, or with its lock held: that thread reads the connection, and
// without XInitThreads (which a plug-in's JUCE never calls) Xlib guards its tables with nothing.
void installOnJucesConnection()
{
    auto* display = juceDisplay();
    const Xlib x;

    if (display == nullptr || x.setWireToError == nullptr || x.addExtension == nullptr || x.setCloseDisplay == nullptr)
        return;

    if (connection.display.load (std::memory_order_acquire) != display)
    {
        // A connection new to the guard: it learns of its closing before it keeps anything of it.
        auto* codes = x.addExtension (display);
        if (codes == nullptr)
            return;

        x.setCloseDisplay (display, codes->extension, forgetConnection);
        forgetProcedures();
        connection.display.store (display, std::memory_order_release);
    }

    for (int code = firstErrorCode; code < errorCodeCount; ++code)
    {
        // Xlib tells what was there only by replacing it: ours goes in, and what it replaced is
        // kept as the newest found unless it was ours already or is kept already.
        const auto found = x.setWireToError (display, code, keepOwnErrors);

        if (found != keepOwnErrors)
            keepNewest (connection.found[static_cast<size_t> (code)], found);
    }
}
} // namespace

void installXErrorGuard()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;

    if (messageManager->currentThreadHasLockedMessageManager())
        installOnJucesConnection();
    else
        juce::MessageManager::callAsync (installOnJucesConnection);
}
#else
void installXErrorGuard() {}
#endif
} // namespace zvvell::editor
