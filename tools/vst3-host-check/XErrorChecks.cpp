// The plug-in as a guest in a host that is strict about X errors, as a GTK host is (one ends the
// process on any X error it did not trap). The host installs its own Xlib error handler before it
// loads the bundle and makes requests on a connection of its own; its handler counts the errors
// on the host's connections and records any other error as one of the plug-in's that reached the
// host. Each scenario opens and closes the plug-in's editor in real windows, at least once with
// the host destroying its window before it removes the plug-in's view (so the plug-in's side makes
// requests about windows that are gone, with or without a window manager), and checks that an
// error the host makes reaches the host's handler exactly once. Every scenario runs in its own
// process (CTest runs them one by one, on a bare X server and under a window manager:
// tools/vst3-host-check/CMakeLists.txt): an X error handler is process-wide, and the scenarios
// differ in what happened to it before. Needs a display.
//
// GoogleTest comes before JUCE's X11 declarations: X11's macros (None) would break its templates.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "EditorChecks.h"
#include "HostSupport.h"

#include <atomic>
#include <cstdio>
#include <link.h>

namespace
{
using namespace zvvell::hostcheck;

std::atomic<::Display*> hostConnection { nullptr };
std::atomic<int> hostConnectionErrors { 0 };
std::atomic<int> hostWindowErrors { 0 };
std::atomic<int> pluginErrors { 0 };
std::atomic<int> firstPluginRequest { 0 }, firstPluginErrorCode { 0 };

// The host's own JUCE connection, which its windows use.
::Display* hostWindowsDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The host's handler. It may run on any thread that reads an X connection, so it only counts.
int strictHostHandler (::Display* display, XErrorEvent* error)
{
    if (display != nullptr && display == hostConnection.load())
        ++hostConnectionErrors;
    else if (display != nullptr && display == hostWindowsDisplay())
        ++hostWindowErrors;
    else if (pluginErrors++ == 0)
    {
        firstPluginRequest = error->request_code;
        firstPluginErrorCode = error->error_code;
    }

    return 0;
}

// A host that has brought back Xlib's default handler, which ends the process at any error. Its
// own windows are made with JUCE here, whose requests fail by the hundred when the host destroys
// its window behind JUCE's back; a host whose toolkit makes no errors is what is modelled, so
// those stay out of Xlib's handler. Every other error reaches it.
std::atomic<XErrorHandler> xlibsDefault { nullptr };
int xlibsDefaultButForTheHostsWindows (::Display* display, XErrorEvent* error)
{
    if (display != nullptr && display == hostWindowsDisplay())
    {
        ++hostWindowErrors;
        return 0;
    }

    return xlibsDefault.load() (display, error);
}

// Another party in the host's process (another plug-in, a toolkit): puts its handler in front of
// whatever it finds, hands every error on to that, and later puts back what it found. Counts what
// it sees: every error, the plug-in's (neither on the host's own connection nor on its windows'),
// and those on the host's own connection.
struct OtherParty
{
    static int handler (::Display* display, XErrorEvent* error)
    {
        ++seen;
        if (display != nullptr && display == hostConnection.load())
            ++seenOfTheHost;
        else if (display != nullptr && display != hostWindowsDisplay())
            ++seenOfThePlugin;

        const auto next = found.load();
        return next != nullptr ? next (display, error) : 0;
    }

    void chainIn() { found = XSetErrorHandler (handler); }
    void putBack() { XSetErrorHandler (found.load()); }

    static inline std::atomic<XErrorHandler> found { nullptr };
    static inline std::atomic<int> seen { 0 }, seenOfThePlugin { 0 }, seenOfTheHost { 0 };
};

// How many copies of the plug-in's module the process has mapped.
int mappedPluginModules()
{
    int count = 0;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
    {
        if (info->dlpi_name != nullptr && juce::String (info->dlpi_name).endsWith ("/ZV_VELL.so"))
            ++*static_cast<int*> (data);
        return 0;
    }, &count);
    return count;
}

class XErrorHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        host = XOpenDisplay (nullptr);
        ASSERT_NE (host, nullptr);
        hostConnection = host;

        // Before any plug-in is loaded, as a host's toolkit does when it starts.
        XSetErrorHandler (strictHostHandler);
    }

    void TearDown() override
    {
        EXPECT_EQ (pluginErrors.load(), 0) << "the plug-in's X errors reached the host's handler; the first: request "
                                           << firstPluginRequest.load() << ", error code " << firstPluginErrorCode.load();

        if (host != nullptr)
        {
            hostConnection = nullptr;
            XCloseDisplay (host);
        }
    }

    static juce::PluginDescription describe (const juce::String& bundle)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle);
        EXPECT_EQ (found.size(), 1) << bundle;
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 256, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> load() { return load (describe (editorCheckBundle())); }

    // The host asks about a window it has just destroyed (BadWindow). The request waits for its
    // answer, so the error has gone through the process's handlers when this returns.
    void expectTheHostsErrorReachesItsHandlerOnce (const char* when)
    {
        const int before = hostConnectionErrors.load();
        const auto window = XCreateSimpleWindow (host, DefaultRootWindow (host), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow (host, window);
        XWindowAttributes attributes {};
        XGetWindowAttributes (host, window, &attributes);
        EXPECT_EQ (hostConnectionErrors.load() - before, 1) << "the host's own error, " << when;
    }

    // Opens the editor in a host window and waits until the plug-in's own X window is viewable
    // inside it.
    std::unique_ptr<HostWindow> open (juce::AudioPluginInstance& plugin)
    {
        auto window = std::make_unique<HostWindow> (plugin);
        EXPECT_NE (window->editor, nullptr);
        EXPECT_GE (pumpUntil ([&] { return pluginWindowShows (*window); }, 20000), 0.0) << "the plug-in's window never showed";
        return window;
    }

    // Removes the view and deletes the host's window, then lets every connection catch up.
    void close (std::unique_ptr<HostWindow>& window)
    {
        window.reset();
        settle();
    }

    // Some hosts destroy their window before they remove the plug-in's view from it: every request
    // the plug-in's side makes about its window from then on fails, a window manager or not.
    void closeDestroyingTheHostsWindowFirst (std::unique_ptr<HostWindow>& window)
    {
        auto* peer = window->window->getPeer();
        ASSERT_NE (peer, nullptr);
        XDestroyWindow (host, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
        settle();
        close (window);
    }

    // The host's round trip, then whatever events wait on the connections the loop watches (the
    // plug-in's among them: JUCE's plug-in side reads its connection from the host's run loop).
    void settle()
    {
        XSync (host, False);
        dispatchPending();
    }

    // Opens both editors at once and closes them, the first one first, then the other way round.
    void openBothAndCloseInEitherOrder (juce::AudioPluginInstance& first, juce::AudioPluginInstance& second)
    {
        for (bool firstClosesFirst : { true, false })
        {
            SCOPED_TRACE (firstClosesFirst ? "the first closes first" : "the second closes first");
            auto a = open (first);
            auto b = open (second);
            expectTheHostsErrorReachesItsHandlerOnce ("both open");
            close (firstClosesFirst ? a : b);
            expectTheHostsErrorReachesItsHandlerOnce ("one closed");
            closeDestroyingTheHostsWindowFirst (firstClosesFirst ? b : a);
            expectTheHostsErrorReachesItsHandlerOnce ("both closed, the last one's window destroyed first");
        }
    }

    // JUCE's host side embeds the plug-in's window in a window of its own (an XEmbedComponent in
    // the editor); the plug-in's window is a child of that one.
    bool pluginWindowShows (HostWindow& window)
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
                shows = shows || (XGetWindowAttributes (host, children[i], &attributes) != 0 && attributes.map_state == IsViewable);
            }

            if (children != nullptr)
                XFree (children);

            return shows;
        }

        return false;
    }

    void openTwiceAfterTheHostDisplacedTheHandler (XErrorHandler hosts);

    ::Display* host = nullptr;
    juce::VST3PluginFormat format;
};

TEST_F (XErrorHost, EditorOpenedAndClosedThenTheHostsErrorsReachItsHandlerOnce)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    expectTheHostsErrorReachesItsHandlerOnce ("before any editor");

    for (int i = 0; i < 3; ++i)
    {
        auto window = open (*plugin);
        settle();
        expectTheHostsErrorReachesItsHandlerOnce ("with the editor open");

        if (i == 1)
            closeDestroyingTheHostsWindowFirst (window);
        else
            close (window);

        expectTheHostsErrorReachesItsHandlerOnce ("after the editor closed");
    }
}

// A party chains its handler over the plug-in's while the editor is open and puts back what it
// found after the editor closed: the plug-in's handler, installed again behind nobody's back.
TEST_F (XErrorHost, AnotherPartyChainsOverThePluginsHandlerAndLaterPutsItBack)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    OtherParty party;

    {
        auto window = open (*plugin);
        party.chainIn();
        expectTheHostsErrorReachesItsHandlerOnce ("the party in front, the editor open");
        closeDestroyingTheHostsWindowFirst (window);
    }

    expectTheHostsErrorReachesItsHandlerOnce ("the party in front, the editor closed");
    party.putBack();
    expectTheHostsErrorReachesItsHandlerOnce ("the party gone");

    for (int i = 0; i < 2; ++i)
    {
        auto window = open (*plugin);
        expectTheHostsErrorReachesItsHandlerOnce ("a new editor open");
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsErrorReachesItsHandlerOnce ("the new editor closed");
    }

    EXPECT_GT (OtherParty::seen.load(), 0);
}

TEST_F (XErrorHost, TwoInstancesOpenAtOnceClosedInEitherOrder)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    openBothAndCloseInEitherOrder (*first, *second);
}

// Two installed versions of the plug-in: two copies of the module, each with its own handler.
TEST_F (XErrorHost, TwoCopiesOfTheBundleSideBySide)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zvvell-copy", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto copy = folder.getChildFile ("ZV_VELL.vst3");
    ASSERT_TRUE (juce::File (editorCheckBundle()).copyDirectoryTo (copy));

    {
        auto first = load (describe (editorCheckBundle()));
        auto second = load (describe (copy.getFullPathName()));
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (mappedPluginModules(), 2);
        openBothAndCloseInEitherOrder (*first, *second);

        for (auto* plugin : { first.get(), second.get(), first.get() })
        {
            auto window = open (*plugin);
            closeDestroyingTheHostsWindowFirst (window);
            expectTheHostsErrorReachesItsHandlerOnce ("one copy reopened and closed");
        }
    }

    folder.deleteRecursively();
}

TEST_F (XErrorHost, TheHostDestroysItsWindowBeforeRemovingTheView)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (int i = 0; i < 2; ++i)
    {
        auto window = open (*plugin);
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsErrorReachesItsHandlerOnce ("after the view was removed from a destroyed window");
    }
}

// After the first editor the host sets its own handler again, without chaining to the plug-in's
// (what was there before is nothing to it), or brings back Xlib's default, which ends the process
// on any error. Each later editor puts the plug-in's handler back in front: none of the plug-in's
// errors reaches the host, and the process lives on.
void XErrorHost::openTwiceAfterTheHostDisplacedTheHandler (XErrorHandler hosts)
{
    const bool endsTheProcess = hosts == nullptr;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    {
        auto window = open (*plugin);
        close (window);
    }

    if (endsTheProcess)
    {
        XSetErrorHandler (nullptr);
        xlibsDefault = XSetErrorHandler (xlibsDefaultButForTheHostsWindows);
    }
    else
    {
        XSetErrorHandler (hosts);
    }

    for (int i = 0; i < 2; ++i)
    {
        auto window = open (*plugin);
        closeDestroyingTheHostsWindowFirst (window);

        // Xlib's default handler would end the process at the host's own error.
        if (! endsTheProcess)
            expectTheHostsErrorReachesItsHandlerOnce ("an editor opened after the host set its handler again, then closed");
    }
}

TEST_F (XErrorHost, TheHostSetsItsOwnHandlerAgainAfterTheFirstEditor)
{
    openTwiceAfterTheHostDisplacedTheHandler (strictHostHandler);
}

TEST_F (XErrorHost, TheHostBringsBackXlibsDefaultHandlerAfterTheFirstEditor)
{
    openTwiceAfterTheHostDisplacedTheHandler (nullptr);
}

// The host lets go of the module while a handler that forwards to the plug-in's stays installed.
// The module is a copy built so that nothing but the plug-in itself keeps it loaded once released
// (no GNU unique symbols: ZVVELL_UNPINNED_BUNDLE names it). On the way, the party that forwards to
// the plug-in's handler is found in front when an editor is made, and the plug-in's handler goes in
// front of it: a chain that leads back to the plug-in's handler, which must hand each error on to
// every handler once.
TEST_F (XErrorHost, TheModuleReleasedWhileAHandlerForwardsToIt)
{
    const auto bundle = juce::SystemStats::getEnvironmentVariable ("ZVVELL_UNPINNED_BUNDLE", {});
    ASSERT_TRUE (juce::File::isAbsolutePath (bundle) && juce::File (bundle).isDirectory())
        << "ZVVELL_UNPINNED_BUNDLE names no bundle: " << bundle;

    OtherParty party;

    {
        auto plugin = load (describe (bundle));
        ASSERT_NE (plugin, nullptr);
        auto window = open (*plugin);

        // With the plug-in's handler in front: the party forwards to it from now on.
        party.chainIn();
        closeDestroyingTheHostsWindowFirst (window);

        // The plug-in's handler in front of the party's again, the party's forwarding to it.
        window = open (*plugin);
        const int pluginsBefore = OtherParty::seenOfThePlugin.load(), hostsBefore = OtherParty::seenOfTheHost.load();
        expectTheHostsErrorReachesItsHandlerOnce ("the plug-in's handler in front of the party forwarding to it");
        EXPECT_EQ (OtherParty::seenOfTheHost.load() - hostsBefore, 1) << "the party's handler, for the host's one error";
        closeDestroyingTheHostsWindowFirst (window);
        EXPECT_EQ (OtherParty::seenOfThePlugin.load() - pluginsBefore, 0) << "the plug-in's errors reached the party's handler";
    }

    // JUCE's host side keeps every module it loaded until it shuts down.
    juce::DeletedAtShutdown::deleteAll();
    ASSERT_EQ (mappedPluginModules(), 1) << "the module whose handler the party forwards to was unmapped";

    expectTheHostsErrorReachesItsHandlerOnce ("through the party's handler, after the module was released");
    party.putBack();
    expectTheHostsErrorReachesItsHandlerOnce ("after the module was released");
}
} // namespace
