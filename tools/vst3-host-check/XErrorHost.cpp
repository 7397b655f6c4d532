/*
 * Gives the X error scenarios a host whose Xlib handler sorts errors by the connection they came
 * in on. SetUp opens the host's connection, publishes it in HostErrors::hostConnection, hooks
 * JUCE's connection and then installs the handler. The scenarios load plug-ins, open and close
 * their windows, and provoke a known error on the host's connection to see that it still arrives.
 * TearDown fails the test if the handler counted an error from another connection.
 */
#include "XErrorHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "EditorChecks.h"

#include <X11/Xproto.h>

#include <link.h>

// Xlib's hook of one connection for its errors, declared in X11/Xlibint.h with Xlib's internals.
extern "C" Bool (*XESetWireToError (::Display*, int, Bool (*) (::Display*, XErrorEvent*, xError*))) (::Display*, XErrorEvent*, xError*);

namespace zvvell::hostcheck
{
namespace
{
// The host's own JUCE connection, which its windows use.
::Display* hostWindowsDisplay()
{
    // Does not create the window system, because OtherParty::handler asks from inside an X error;
    // without one the answer is null.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The hook of the host's JUCE connection that keeps its windows' errors from every handler
// (XESetWireToError, X11/Xlibint.h: a procedure answering False keeps the error).
Bool keepTheHostsWindowErrors (::Display*, XErrorEvent*, xError*)
{
    ++HostErrors::ofTheHostsWindows;
    return False;
}

void keepTheHostsWindowErrorsOffTheHandler()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);

    // Xlib keeps one hook for each error code, so all are set: the code is one byte, 0 means
    // Success, and extensions get theirs from 128 up.
    for (int code = 1; code < 256; ++code)
        XESetWireToError (display, code, keepTheHostsWindowErrors);
}

// In front only between handlerInFront's two calls: an error arriving then from another thread is
// dropped and counted nowhere.
int trapErrors (::Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int HostErrors::handler (::Display* display, XErrorEvent* error)
{
    // Without the null test a null display would match hostConnection while that is null, before
    // SetUp and after TearDown.
    if (display != nullptr && display == hostConnection.load())
        ++ofTheHost;
    else if (ofThePlugin++ == 0)
    {
        // The post-increment yields 0 once, so even with errors on two threads the request and the
        // error code come from the same error.
        firstPluginRequest = error->request_code;
        firstPluginErrorCode = error->error_code;
    }

    return 0;
}

int OtherParty::handler (::Display* display, XErrorEvent* error)
{
    ++seen;
    if (display != nullptr && display == HostErrors::hostConnection.load())
        ++seenOfTheHost;
    else if (display != nullptr && display != hostWindowsDisplay())
        ++seenOfThePlugin;

    // Read once, so that a chainIn on another thread cannot change the pointer between the test
    // and the call.
    const auto next = found.load();
    return next != nullptr ? next (display, error) : 0;
}

int mappedModules (const char* pathEnd)
{
    // dl_iterate_phdr takes a plain C function, so the lambda captures nothing and reaches the
    // path's end and the count through its void pointer.
    struct Search
    {
        const char* pathEnd;
        int count;
    } search { pathEnd, 0 };

    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
    {
        auto& s = *static_cast<Search*> (data);
        if (info->dlpi_name != nullptr && juce::String (info->dlpi_name).endsWith (s.pathEnd))
            ++s.count;
        return 0;
    }, &search);
    return search.count;
}

XErrorHandler handlerInFront()
{
    const auto inFront = XSetErrorHandler (trapErrors);
    XSetErrorHandler (inFront);
    return inFront;
}

void XErrorHost::SetUp()
{
    // Skipping returns from SetUp with host still null; TearDown runs all the same and tests for
    // that.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    host = XOpenDisplay (nullptr);
    ASSERT_NE (host, nullptr);
    // Set before the handler goes in, or the host's own errors would count as the plug-in's.
    HostErrors::hostConnection = host;
    keepTheHostsWindowErrorsOffTheHandler();

    // Before any plug-in is loaded, as a host's toolkit does when it starts.
    XSetErrorHandler (HostErrors::handler);
}

void XErrorHost::TearDown()
{
    EXPECT_EQ (HostErrors::ofThePlugin.load(), 0)
        << "the plug-in's X errors reached the host's handler; the first: request " << HostErrors::firstPluginRequest.load()
        << ", error code " << HostErrors::firstPluginErrorCode.load();

    if (host != nullptr)
    {
        // Cleared before the connection closes, so that the handler, which stays installed, cannot
        // match a later connection at the same address.
        HostErrors::hostConnection = nullptr;
        XCloseDisplay (host);
    }
}

juce::PluginDescription XErrorHost::describe (const juce::String& bundle)
{
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, bundle);
    EXPECT_EQ (found.size(), 1) << bundle;
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> XErrorHost::load (const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 256, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> XErrorHost::load()
{
    return load (describe (editorCheckBundle()));
}

void XErrorHost::expectTheHostsErrorReachesItsHandlerOnce (const char* when)
{
    const int before = HostErrors::ofTheHost.load();
    const auto window = XCreateSimpleWindow (host, DefaultRootWindow (host), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow (host, window);
    XWindowAttributes attributes {};
    XGetWindowAttributes (host, window, &attributes);
    // Exactly one: 0 means the error missed the host's handler, 2 that a chain of handlers
    // delivered it twice.
    EXPECT_EQ (HostErrors::ofTheHost.load() - before, 1) << "the host's own error, " << when;
}

void XErrorHost::expectTheHostsHandlerInFront (const char* when, XErrorHandler hosts)
{
    EXPECT_TRUE (handlerInFront() == hosts) << "another handler took the host's place, " << when;
}

std::unique_ptr<HostWindow> XErrorHost::open (juce::AudioPluginInstance& plugin)
{
    auto window = std::make_unique<HostWindow> (plugin);
    waitUntilShown (*window);
    return window;
}

void XErrorHost::waitUntilShown (HostWindow& window)
{
    EXPECT_NE (window.editor, nullptr);
    EXPECT_GE (pumpUntil ([&] { return pluginWindowShows (window); }, 20000), 0.0) << "the plug-in's window never showed";
}

void XErrorHost::close (std::unique_ptr<HostWindow>& window)
{
    window.reset();
    settle();
}

void XErrorHost::closeDestroyingTheHostsWindowFirst (std::unique_ptr<HostWindow>& window)
{
    auto* peer = window->window->getPeer();
    ASSERT_NE (peer, nullptr);
    // Sent on the host's connection, so JUCE does not take part in it; settle then lets the
    // server's news of it arrive before the view is removed.
    XDestroyWindow (host, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    settle();
    close (window);
}

void XErrorHost::settle()
{
    // The round trip comes first, so that the server has carried out the host's requests before
    // waiting events are dispatched. False keeps the host's own queued events.
    XSync (host, False);
    dispatchPending();
}

void XErrorHost::openBothAndCloseInEitherOrder (juce::AudioPluginInstance& first, juce::AudioPluginInstance& second)
{
    for (bool firstClosesFirst : { true, false })
    {
        SCOPED_TRACE (firstClosesFirst ? "the first closes first" : "the second closes first");
        auto a = open (first);
        auto b = open (second);
        expectTheHostsErrorReachesItsHandlerOnce ("both open");
        expectTheHostsHandlerInFront ("both open");
        // In the second pass b closes normally here, and a is the one whose window is destroyed
        // first below.
        close (firstClosesFirst ? a : b);
        expectTheHostsErrorReachesItsHandlerOnce ("one closed");
        expectTheHostsHandlerInFront ("one closed");
        closeDestroyingTheHostsWindowFirst (firstClosesFirst ? b : a);
        expectTheHostsErrorReachesItsHandlerOnce ("both closed, the last one's window destroyed first");
        expectTheHostsHandlerInFront ("both closed, the last one's window destroyed first");
    }
}

bool XErrorHost::pluginWindowShows (HostWindow& window)
{
    if (window.editor == nullptr)
        return false;

    for (auto* child : window.editor->getChildren())
    {
        auto* embedding = dynamic_cast<juce::XEmbedComponent*> (child);
        if (embedding == nullptr)
            continue;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (host, (::Window) embedding->getHostWindowID(), &root, &parent, &children, &count) == 0)
            return false;

        bool shows = false;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            // Once one child is viewable the rest are not asked. A child gone since XQueryTree
            // gives 0 and does not count. IsViewable also needs every ancestor mapped, the host's
            // window included.
            shows = shows || (XGetWindowAttributes (host, children[i], &attributes) != 0 && attributes.map_state == IsViewable);
        }

        if (children != nullptr)
            XFree (children);

        return shows;
    }

    return false;
}
} // namespace zvvell::hostcheck
