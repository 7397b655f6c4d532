// Needs JUCE's X11 declarations, which the tests' shared precompiled header leaves out: this file
// is compiled without it (tests/CMakeLists.txt). GoogleTest comes first: X11's macros (None) would
// break its templates.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/WindowVisibility.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// The plug-in's creation as JUCE's wrappers call it (plugin/PluginFactory.cpp).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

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
// BadWindow error has gone through the process's handlers when this returns.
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

    void expectPartyErrors (int expected, const char* when)
    {
        if (partyErrors.load() != expected)
        {
            std::fprintf (stderr, "%s: the party's handler saw %d errors, expected %d\n", when, partyErrors.load(), expected);
            ++count;
        }
    }

    int count = 0;
};

// What displaces the plug-in's handler after the first editor has closed.
enum class Displacement
{
    hostsOwnAgain,   // the host sets its own handler again, without chaining
    xlibsDefault,    // XSetErrorHandler (nullptr): Xlib's default, which ends the process
    chainingParty    // a party chains over the plug-in's handler and keeps it as its next
};

void displace (Displacement displacement)
{
    auto& x = *juce::X11Symbols::getInstance();

    switch (displacement)
    {
        case Displacement::hostsOwnAgain: x.xSetErrorHandler (countHostError); break;
        case Displacement::xlibsDefault: x.xSetErrorHandler (nullptr); break;
        case Displacement::chainingParty: partyFound = x.xSetErrorHandler (partyHandler); break;
    }
}

const char* describe (Displacement displacement)
{
    switch (displacement)
    {
        case Displacement::hostsOwnAgain: return "the host's own handler set again";
        case Displacement::xlibsDefault: return "Xlib's default handler";
        case Displacement::chainingParty: return "a party chained over the plug-in's handler";
    }

    return "";
}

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
// The plug-in's creation puts the handler in front: JUCE's connection is already open then, and
// JUCE makes requests on it before any editor exists.
TEST_F (XErrorGuard, ThePluginsCreationPutsItsHandlerInFront)
{
    EXPECT_EXIT (run ([] (::Display* host, Findings& findings)
        {
            const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
            provokeBadWindow (juceDisplay());
            findings.expectHostErrors (0, "an error on JUCE's connection, the plug-in made, no editor");
            provokeBadWindow (host);
            findings.expectHostErrors (1, "the host's error, the plug-in made, no editor");
        }),
        ::testing::ExitedWithCode (0), "");
}

// After the first editor, something displaces the plug-in's handler; the next editor puts it back
// in front. Then an error on JUCE's connection reaches no other handler (with Xlib's default in
// place it would end the process) and the host's error reaches the host's handler once, through
// the party once where a party chained over the plug-in's (a loop: ours, the party's, ours).
TEST_F (XErrorGuard, AnEditorPutsThePluginsHandlerBackInFrontOfWhateverDisplacedIt)
{
    for (auto displacement : { Displacement::hostsOwnAgain, Displacement::xlibsDefault, Displacement::chainingParty })
    {
        SCOPED_TRACE (describe (displacement));

        EXPECT_EXIT (run ([displacement] (::Display* host, Findings& findings)
            {
                juce::Component editor;
                std::make_unique<WindowVisibility> (editor).reset();
                displace (displacement);

                const bool hostErrs = displacement != Displacement::xlibsDefault;
                const bool throughTheParty = displacement == Displacement::chainingParty;

                for (int round = 0; round < 2; ++round)
                {
                    WindowVisibility next (editor);
                    provokeBadWindow (juceDisplay());
                    findings.expectHostErrors (hostErrs ? round : 0, "an error on JUCE's connection, the next editor open");
                    findings.expectPartyErrors (throughTheParty ? round : 0, "an error on JUCE's connection, the next editor open");

                    if (hostErrs)
                    {
                        provokeBadWindow (host);
                        findings.expectHostErrors (1 + round, "the host's error, the next editor open");
                        findings.expectPartyErrors (throughTheParty ? 1 + round : 0, "the host's error, the next editor open");
                    }
                }
            }),
            ::testing::ExitedWithCode (0), "");
    }
}

// The host's handler, called through the plug-in's, asks something on another connection of the
// host's that fails: that new error is the host's too and reaches its handler, directly and through
// a party that chains over the plug-in's handler and then finds it in front again.
TEST_F (XErrorGuard, AnErrorTheHostsHandlerMakesWhileHandlingAnotherReachesTheHost)
{
    for (bool throughTheParty : { false, true })
    {
        SCOPED_TRACE (throughTheParty ? "through the party's handler" : "directly");

        EXPECT_EXIT (run ([throughTheParty] (::Display* host, Findings& findings)
            {
                juce::Component editor;
                WindowVisibility first (editor);

                if (throughTheParty)
                {
                    displace (Displacement::chainingParty);
                    WindowVisibility second (editor);
                }

                hostAsksWhileHandling = juce::X11Symbols::getInstance()->xOpenDisplay (nullptr);
                provokeBadWindow (host);
                findings.expectHostErrors (2, "the host's error and the one its handler made");
                findings.expectPartyErrors (throughTheParty ? 2 : 0, "the host's error and the one its handler made");
            }),
            ::testing::ExitedWithCode (0), "");
    }
}
} // namespace
#endif
