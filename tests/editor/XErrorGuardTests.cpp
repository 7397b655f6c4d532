// Needs JUCE's X11 declarations, which the tests' shared precompiled header leaves out: this file
// is compiled without it (tests/CMakeLists.txt). GoogleTest comes first: X11's macros (None) would
// break its templates.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/WindowVisibility.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>

#if JUCE_LINUX || JUCE_BSD
namespace
{
using zvvell::editor::WindowVisibility;

// Stands in for a host's handler, which would end the program.
std::atomic<int> hostErrors { 0 };
int countHostError (::Display*, XErrorEvent*)
{
    ++hostErrors;
    return 0;
}

// Another party in the process (a toolkit, another plug-in): puts its handler in front of whatever
// it finds, hands every error on to that, and later puts back what it found.
std::atomic<XErrorHandler> partyFound { nullptr };
std::atomic<int> partyErrors { 0 };
int partyHandler (::Display* display, XErrorEvent* error)
{
    ++partyErrors;
    const auto next = partyFound.load();
    return next != nullptr ? next (display, error) : 0;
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

// What a scenario found wrong, written where the test shows it.
struct Findings
{
    void expectHostErrors (int expected, const char* when)
    {
        if (hostErrors.load() != expected)
        {
            std::fprintf (stderr, "%s: the host's handler saw %d errors, expected %d\n", when, hostErrors.load(), expected);
            ++count;
        }
    }

    int count = 0;
};

// The X error handler goes in once per process and stays: each scenario runs in a process of its
// own (GoogleTest's death test, which starts this program again for the one test), so whatever an
// earlier test did to the handler cannot show. The scenario passes when that process exits with 0.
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

// An editor's watcher stands for the editor: the plug-in's errors (on JUCE's connection) stay
// inside from the first editor on, also once every editor has closed (JUCE's plug-in side still
// removes its windows then); the host's errors reach the host's handler exactly once, whatever
// number of editors is open.
TEST_F (XErrorGuard, ThePluginsErrorsStayInsideAndTheHostsReachItsHandlerOnce)
{
    EXPECT_EXIT (run ([] (::Display* host, Findings& findings)
        {
            juce::Component editor;

            {
                WindowVisibility first (editor);
                WindowVisibility second (editor);
                provokeBadWindow (juceDisplay());
                findings.expectHostErrors (0, "an error on JUCE's connection, two editors open");
                provokeBadWindow (host);
                findings.expectHostErrors (1, "the host's error, two editors open");
            }

            provokeBadWindow (juceDisplay());
            findings.expectHostErrors (1, "an error on JUCE's connection, every editor closed");
            provokeBadWindow (host);
            findings.expectHostErrors (2, "the host's error, every editor closed");

            {
                WindowVisibility again (editor);
                provokeBadWindow (host);
                findings.expectHostErrors (3, "the host's error, an editor open again");
            }
        }),
        ::testing::ExitedWithCode (0), "");
}

// A party chains over the plug-in's handler while an editor is open and puts it back after that
// editor has closed; then another editor opens and closes. The host's errors still reach its
// handler once each (no handler that calls itself for ever, none lost).
TEST_F (XErrorGuard, AHandlerChainedOverThePluginsAndPutBackLaterKeepsTheChainWhole)
{
    EXPECT_EXIT (run ([] (::Display* host, Findings& findings)
        {
            juce::Component editor;

            {
                WindowVisibility first (editor);
                partyFound = juce::X11Symbols::getInstance()->xSetErrorHandler (partyHandler);
                provokeBadWindow (host);
                findings.expectHostErrors (1, "the party in front, an editor open");
            }

            provokeBadWindow (juceDisplay());
            findings.expectHostErrors (1, "an error on JUCE's connection, the party in front, the editor closed");
            juce::X11Symbols::getInstance()->xSetErrorHandler (partyFound.load());

            for (int i = 0; i < 2; ++i)
            {
                {
                    WindowVisibility next (editor);
                    provokeBadWindow (host);
                    findings.expectHostErrors (2 + 2 * i, "the host's error, the party gone, a new editor open");
                }

                provokeBadWindow (host);
                findings.expectHostErrors (3 + 2 * i, "the host's error, the party gone, the new editor closed");
            }

            // The host's first error, and the one on JUCE's connection while the party was in front.
            if (partyErrors.load() != 2)
            {
                std::fprintf (stderr, "the party's handler saw %d errors, expected 2\n", partyErrors.load());
                ++findings.count;
            }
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
} // namespace
#endif
