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

// The handlers ours hands errors on to, the newest first. A published chain never changes: a
// handler on another thread may be walking it. Each change publishes a new one and the old one
// stays allocated (one small block for each time another party displaced ours).
struct Chain
{
    static constexpr int capacity = 16;
    ErrorHandler handlers[capacity] {};
    int size = 0;
};

std::mutex installing;
ErrorHandler (*setErrorHandler) (ErrorHandler) = nullptr;
bool moduleKeptLoaded = false;
std::atomic<const Chain*> chain { nullptr };
// True while the handler is being put in front and the chain is not yet published.
std::atomic<bool> settling { false };

// An error this thread's handler is handing on, and the next handler of its chain to give it to.
struct InFlight
{
    ::Display* display;
    unsigned long serial;
    XID resource;
    unsigned char errorCode, requestCode, minorCode;
    const Chain* chain;
    int next;

    bool is (::Display* d, const XErrorEvent& e) const noexcept
    {
        return display == d && serial == e.serial && resource == e.resourceid && errorCode == e.error_code
            && requestCode == e.request_code && minorCode == e.minor_code;
    }
};

// Errors in flight on this thread: one more each time a handler, while handling an error, makes a
// request that fails. Deeper than this, a new error is dropped rather than the stack exhausted.
constexpr int maximumInFlight = 8;
thread_local InFlight inFlight[maximumInFlight];
thread_local int inFlightCount = 0;

::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// What a handler of this kind (this copy's or another copy's of the plug-in) answers the handler
// that called it when an error came back to it with no handler left to go to: the caller goes on
// with its own next one. Xlib and other handlers take no notice of the answer.
constexpr int cameBackWithNowhereToGo = 0x7a76e;

// Hands the error on along its chain from where it stands: to the next handler, and on past any
// handler of this kind that had nowhere left to send it.
int handOn (InFlight& flight, ::Display* display, XErrorEvent* error)
{
    while (flight.next < flight.chain->size)
    {
        const auto result = flight.chain->handlers[flight.next++] (display, error);
        if (result != cameBackWithNowhereToGo)
            return result;
    }

    return cameBackWithNowhereToGo;
}

int dropOwnErrors (::Display* display, XErrorEvent* error)
{
    if (error == nullptr || (display != nullptr && display == juceDisplay()))
        return 0;

    // The same error back here: a handler of the chain forwards to ours (it found ours in front
    // when it was installed). It goes on to the next older handler.
    for (int i = inFlightCount; --i >= 0;)
        if (inFlight[i].is (display, *error))
            return handOn (inFlight[i], display, error);

    // Another thread is putting this handler in front and about to publish what it found.
    while (settling.load (std::memory_order_acquire))
        std::this_thread::yield();

    const auto* handlers = chain.load (std::memory_order_acquire);
    if (handlers == nullptr || handlers->size == 0 || inFlightCount >= maximumInFlight)
        return 0;

    auto& flight = inFlight[inFlightCount++];
    flight = { display, error->serial, error->resourceid, error->error_code, error->request_code, error->minor_code, handlers, 0 };
    const auto result = handOn (flight, display, error);
    --inFlightCount;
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

// The chain with `found` as its newest handler and the rest as before without it.
const Chain* chainWithNewest (ErrorHandler found, const Chain* before)
{
    auto* next = new Chain();
    next->handlers[next->size++] = found;

    for (int i = 0; before != nullptr && i < before->size && next->size < Chain::capacity; ++i)
        if (before->handlers[i] != found)
            next->handlers[next->size++] = before->handlers[i];

    return next;
}
} // namespace

void installXErrorGuard()
{
    if (juceDisplay() == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (installing);

    if (setErrorHandler == nullptr)
    {
        // Xlib as the process has loaded it for JUCE, held from now on: the handler lives in its
        // state.
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (x11 == nullptr)
            return;

        setErrorHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler"));
        if (setErrorHandler == nullptr)
        {
            dlclose (x11);
            return;
        }
    }

    if (! moduleKeptLoaded)
    {
        keepThisModuleLoaded();
        moduleKeptLoaded = true;
    }

    // Xlib has no way to read the handler in front without replacing it: ours goes in, and what
    // it replaced tells whether anything had displaced it.
    settling.store (true, std::memory_order_release);
    const auto found = setErrorHandler (dropOwnErrors);
    const auto* before = chain.load (std::memory_order_relaxed);

    // A host that sets the same handler again before every editor changes nothing in the chain.
    const bool alreadyNewest = before != nullptr && before->size > 0 && before->handlers[0] == found;

    if (found != dropOwnErrors && found != nullptr && ! alreadyNewest)
        chain.store (chainWithNewest (found, before), std::memory_order_release);

    settling.store (false, std::memory_order_release);
}
#else
void installXErrorGuard() {}
#endif
} // namespace zvvell::editor
