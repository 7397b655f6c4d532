// Needs JUCE's X11 declarations, which the tests' shared precompiled header leaves out: this file
// is compiled without it (tests/CMakeLists.txt). GoogleTest comes first: X11's macros (None) would
// break its templates.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/WindowVisibility.h"
#include "ui/editor/XErrorGuard.h"
#include "support/MessagePump.h"

#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <thread>

// createPluginFilter (plugin/PluginFactory.cpp, declared by JUCE) makes the plug-in as JUCE's
// wrappers do.

#if JUCE_LINUX || JUCE_BSD
namespace
{
using zvvell::editor::WindowVisibility;

void provokeBadWindow (::Display* display);

// Stands in for a host's handler, which would end the program. With a second connection of the
// host's named, the handler asks on it about a window that does not exist while it handles the
// first error it sees, as a host's handler that looks something up may.
std::atomic<int> hostErrors { 0 };
std::atomic<::Display*> hostAsksWhileHandling { nullptr };
int countHostError (::Display*, XErrorEvent*)
{
    if (++hostErrors == 1)
        if (auto* second = hostAsksWhileHandling.exchange (nullptr))
            provokeBadWindow (second);

    return 0;
}

// A host's trap around a call: counts what it catches and hands on nothing.
std::atomic<int> trapped { 0 };
int hostTrap (::Display*, XErrorEvent*)
{
    ++trapped;
    return 0;
}

// Asks the server about a window that does not exist and waits for the answer, so that the
// BadWindow error has gone through the connection's hooks and the process's handler when this
// returns.
void provokeBadWindow (::Display* display)
{
    auto& x = *juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (x.xQueryTree (display, (::Window) 0x1fffffff, &root, &parent, &children, &count) != 0 && children != nullptr)
        x.xFree (children);

    x.xSync (display, False);
}

// The handler in front of the process: Xlib tells it only by replacing it, so it is put back.
XErrorHandler handlerInFront()
{
    auto& x = *juce::X11Symbols::getInstance();
    const auto inFront = x.xSetErrorHandler (hostTrap);
    x.xSetErrorHandler (inFront);
    return inFront;
}

// A connection's wire-to-error procedure (X11/Xlibint.h), which an extension may have put on a
// connection for its error codes before the plug-in was made.
using WireToError = Bool (*) (::Display*, XErrorEvent*, xError*);
WireToError setWireToError (::Display* display, int code, WireToError procedure)
{
    using Set = WireToError (*) (::Display*, int, WireToError);
    // Xlib as JUCE loaded it, held while it is called: JUCE releases it when its window system goes.
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    const auto set = reinterpret_cast<Set> (dlsym (x11, "XESetWireToError"));
    const auto found = set (display, code, procedure);
    dlclose (x11);
    return found;
}

// The procedure on a connection for an error code, put back as it was.
WireToError procedureFor (::Display* display, int code)
{
    const auto found = setWireToError (display, code, nullptr);
    setWireToError (display, code, found);
    return found;
}

// An extension's procedure for BadWindow on JUCE's connection: sees the error and lets it go on.
std::atomic<int> extensionSaw { 0 };
Bool extensionsProcedure (::Display*, XErrorEvent*, xError*)
{
    ++extensionSaw;
    return True;
}

// One put in over the plug-in's later, that hands the error on to what it found (the plug-in's).
std::atomic<WireToError> laterFound { nullptr };
std::atomic<int> laterSaw { 0 };
Bool laterProcedure (::Display* display, XErrorEvent* error, xError* wire)
{
    ++laterSaw;
    const auto next = laterFound.load();
    return next != nullptr ? next (display, error, wire) : True;
}

// What a scenario found wrong, written where the test shows it.
struct Findings
{
    void expect (int seen, int expected, const char* who, const char* when)
    {
        if (seen != expected)
        {
            std::fprintf (stderr, "%s: %s saw %d errors, expected %d\n", when, who, seen, expected);
            ++count;
        }
    }

    void expectHostErrors (int expected, const char* when) { expect (hostErrors.load(), expected, "the host's handler", when); }

    void expectTheHostsHandlerInFront (const char* when)
    {
        if (handlerInFront() != countHostError)
        {
            std::fprintf (stderr, "%s: the host's handler is no longer the one in front\n", when);
            ++count;
        }
    }

    int count = 0;
};

// Each scenario runs in a process of its own (GoogleTest's death test, which starts this program
// again for the one test), so whatever an earlier test did to the process's handler or to JUCE's
// connection cannot show. The scenario passes when that process exits with 0.
class XErrorGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET (death_test_style, "threadsafe");

        auto* windowSystem = juce::XWindowSystem::getInstance();
        if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            GTEST_SKIP() << "no X display";
    }

    // A connection of the host's own, with the host's handler in place as a host installs it before
    // it loads any plug-in.
    static ::Display* startHost()
    {
        auto* display = juce::X11Symbols::getInstance()->xOpenDisplay (nullptr);
        juce::X11Symbols::getInstance()->xSetErrorHandler (countHostError);
        return display;
    }

    static ::Display* juceDisplay() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    // Starts the host, runs the scenario and ends the process: 0 when nothing was found wrong.
    [[noreturn]] static void run (const std::function<void (::Display* host, Findings&)>& scenario)
    {
        Findings findings;
        scenario (startHost(), findings);
        std::fflush (nullptr);
        std::_Exit (findings.count == 0 ? 0 : 1);
    }
};

// From the plug-in's creation on, and with editors open and closed (an editor's watcher stands
// for the editor), the plug-in's errors (on JUCE's connection) stay inside; the host's reach the
// host's handler exactly once; and the host's handler stays the one in front, untouched.
TEST_F (XErrorGuard, ThePluginsErrorsStayOnItsConnectionAndTheHostsHandlerStaysInFront)
{
    EXPECT_EXIT (run ([] (::Display* host, Findings& findings)
        {
            const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
            findings.expectTheHostsHandlerInFront ("the plug-in made");
            provokeBadWindow (juceDisplay());
            findings.expectHostErrors (0, "an error on JUCE's connection, no editor");

            juce::Component editor;

            {
                WindowVisibility first (editor);
                WindowVisibility second (editor);
                findings.expectTheHostsHandlerInFront ("two editors open");
                provokeBadWindow (juceDisplay());
                findings.expectHostErrors (0, "an error on JUCE's connection, two editors open");
                provokeBadWindow (host);
                findings.expectHostErrors (1, "the host's error, two editors open");
            }

            findings.expectTheHostsHandlerInFront ("every editor closed");
            provokeBadWindow (juceDisplay());
            findings.expectHostErrors (1, "an error on JUCE's connection, every editor closed");
            provokeBadWindow (host);
            findings.expectHostErrors (2, "the host's error, every editor closed");
        }),
        ::testing::ExitedWithCode (0), "");
}

// A host traps errors around making the editor and puts its handler back after: the trap was in
// front only for that call, so the host's later errors reach its handler, and the trap none.
TEST_F (XErrorGuard, AHostsTrapAroundMakingAnEditorIsLeftBehindWhenTheHostPutsItsHandlerBack)
{
    EXPECT_EXIT (run ([] (::Display* host, Findings& findings)
        {
            const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
            juce::Component editor;

            for (int round = 0; round < 2; ++round)
            {
                auto& x = *juce::X11Symbols::getInstance();
                const auto old = x.xSetErrorHandler (hostTrap);
                auto visibility = std::make_unique<WindowVisibility> (editor);
                x.xSetErrorHandler (old);

                const int trappedBefore = trapped.load();
                provokeBadWindow (host);
                findings.expectHostErrors (1 + 2 * round, "the host's error after its trap, the editor open");
                visibility.reset();
                provokeBadWindow (host);
                findings.expectHostErrors (2 + 2 * round, "the host's error after its trap, the editor closed");
                findings.expect (trapped.load() - trappedBefore, 0, "the finished trap", "after the trap");
            }
        }),
        ::testing::ExitedWithCode (0), "");
}

// Xlib's default handler, which ends the process at any error that reaches it, in front before
// and while editors open: the plug-in's errors never reach it.
TEST_F (XErrorGuard, WithXlibsDefaultHandlerInFrontThePluginsErrorsEndNothing)
{
    EXPECT_EXIT (run ([] (::Display*, Findings&)
        {
            auto& x = *juce::X11Symbols::getInstance();
            x.xSetErrorHandler (nullptr);
            const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
            provokeBadWindow (juceDisplay());

            juce::Component editor;
            WindowVisibility visibility (editor);
            x.xSetErrorHandler (nullptr);
            provokeBadWindow (juceDisplay());
        }),
        ::testing::ExitedWithCode (0), "");
}

// An extension's procedure on JUCE's connection before the plug-in's still sees each of its
// errors once, however many editors install the plug-in's; one put in over the plug-in's later,
// handing errors on to the plug-in's, sees each once and makes no loop once the plug-in's is back
// in front of it. No such error reaches the host.
TEST_F (XErrorGuard, ProceduresOnTheConnectionBeforeAndAfterThePluginsSeeEachErrorOnce)
{
    EXPECT_EXIT (run ([] (::Display*, Findings& findings)
        {
            setWireToError (juceDisplay(), BadWindow, extensionsProcedure);
            const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());

            juce::Component editor;
            WindowVisibility first (editor);
            WindowVisibility second (editor);
            provokeBadWindow (juceDisplay());
            findings.expect (extensionSaw.load(), 1, "the extension's procedure", "two editors installed the plug-in's");

            laterFound = setWireToError (juceDisplay(), BadWindow, laterProcedure);
            provokeBadWindow (juceDisplay());
            findings.expect (laterSaw.load(), 1, "the later procedure", "the later one in front");
            findings.expect (extensionSaw.load(), 2, "the extension's procedure", "the later one in front");

            WindowVisibility third (editor);
            provokeBadWindow (juceDisplay());
            findings.expect (laterSaw.load(), 2, "the later procedure", "the plug-in's in front of it again");
            findings.expect (extensionSaw.load(), 3, "the extension's procedure", "the plug-in's in front of the later one");
            findings.expectHostErrors (0, "errors on JUCE's connection");
        }),
        ::testing::ExitedWithCode (0), "");
}

// The watcher's own questions about a window that is gone fail without any error reaching the
// host's handler.
TEST_F (XErrorGuard, TheWatchersQuestionsAboutAWindowThatIsGoneReachNoHandler)
{
    EXPECT_EXIT (run ([] (::Display* host, Findings& findings)
        {
            auto& x = *juce::X11Symbols::getInstance();

            juce::Component editor;
            WindowVisibility visibility (editor);
            editor.setBounds (0, 0, 200, 100);
            editor.setVisible (true);
            editor.addToDesktop (0);

            // The server forgets the window behind JUCE's back.
            x.xDestroyWindow (host, (::Window) (juce::pointer_sized_uint) editor.getPeer()->getNativeHandle());
            x.xSync (host, False);

            const int before = hostErrors.load();
            visibility.isViewable();
            visibility.isTopMostUnderPointer();
            findings.expectHostErrors (before, "the watcher's questions about a window that is gone");
        }),
        ::testing::ExitedWithCode (0), "");
}

// The host's handler, while it handles its own error, asks something on another connection of the
// host's that fails: that new error is the host's too and reaches its handler.
TEST_F (XErrorGuard, AnErrorTheHostsHandlerMakesWhileHandlingAnotherReachesTheHost)
{
    EXPECT_EXIT (run ([] (::Display* host, Findings& findings)
        {
            juce::Component editor;
            WindowVisibility first (editor);
            hostAsksWhileHandling = juce::X11Symbols::getInstance()->xOpenDisplay (nullptr);
            provokeBadWindow (host);
            findings.expectHostErrors (2, "the host's error and the one its handler made");
        }),
        ::testing::ExitedWithCode (0), "");
}
// Made on a thread of the host's while JUCE's message thread reads JUCE's connection (a VST3
// host before it hands the plug-in its run loop), the plug-in changes nothing on that connection
// from the host's thread, where Xlib locks nothing: the guard goes on from the message thread, and
// then keeps the plug-in's errors.
TEST_F (XErrorGuard, MadeOnAHostsThreadTheGuardGoesOnFromJucesMessageThread)
{
    EXPECT_EXIT (run ([] (::Display*, Findings& findings)
        {
            const auto before = procedureFor (juceDisplay(), BadWindow);
            std::unique_ptr<juce::AudioProcessor> plugin;
            std::thread hostsThread ([&plugin] { plugin.reset (createPluginFilter()); });
            hostsThread.join();

            if (procedureFor (juceDisplay(), BadWindow) != before)
            {
                std::fprintf (stderr, "the host's thread changed JUCE's connection\n");
                ++findings.count;
            }

            // This test's thread is JUCE's message thread: its loop runs until the guard is on.
            const auto end = juce::Time::getMillisecondCounterHiRes() + 10000.0;
            while (procedureFor (juceDisplay(), BadWindow) == before && juce::Time::getMillisecondCounterHiRes() < end)
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);

            provokeBadWindow (juceDisplay());
            findings.expectHostErrors (0, "an error on JUCE's connection once the message thread ran");
        }),
        ::testing::ExitedWithCode (0), "");
}

// JUCE's window system goes and comes back (its interface shut down with the plug-in's last object
// and started again with the next), closing its connection and opening a new one, which Xlib may
// place at the closed one's address. What the guard found on the old connection is never called for
// the new one, and the new one's errors are kept too.
TEST_F (XErrorGuard, ANewConnectionMeetsNoneOfTheProceduresFoundOnTheOldOne)
{
    EXPECT_EXIT (run ([] (::Display*, Findings& findings)
        {
            // The host has Xlib of its own, which keeps it loaded while JUCE's connection changes.
            auto* hostsXlib = dlopen ("libX11.so.6", RTLD_NOW);

            setWireToError (juceDisplay(), BadWindow, extensionsProcedure);
            zvvell::editor::installXErrorGuard();
            provokeBadWindow (juceDisplay());
            findings.expect (extensionSaw.load(), 1, "the old connection's procedure", "an error on the old connection");

            auto* old = juceDisplay();
            juce::XWindowSystem::deleteInstance();
            juce::XWindowSystem::getInstance();
            std::fprintf (stderr, "the new connection %s the old one's address\n", juceDisplay() == old ? "has" : "does not have");

            zvvell::editor::installXErrorGuard();
            provokeBadWindow (juceDisplay());
            findings.expect (extensionSaw.load(), 1, "the old connection's procedure", "an error on the new connection");
            findings.expectHostErrors (0, "an error on the new connection");
            dlclose (hostsXlib);
        }),
        ::testing::ExitedWithCode (0), "");
}
} // namespace
#endif
