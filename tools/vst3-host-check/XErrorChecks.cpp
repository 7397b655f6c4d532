// The X error scenarios (the fixture, the host's handler and the other party: XErrorHost.h). Each
// opens and closes the plug-in's editor in real windows, at least once with the host destroying its
// window before it removes the plug-in's view (so the plug-in's side makes requests about windows
// that are gone, with or without a window manager), and checks that an error the host makes
// reaches the host's handler exactly once, that the handler the host put in front stays there, and
// (in the fixture's TearDown) that none of the plug-in's errors reached it.
#include "XErrorHost.h"

#include "EditorChecks.h"

#include <dlfcn.h>

namespace
{
using namespace zvvell::hostcheck;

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

// The handler the host put in front stays there, untouched, from the plug-in's creation to the
// deletion of its instances: with two editors open, after they close in either order, after an
// editor whose host window was destroyed first.
TEST_F (XErrorHost, TheHostsHandlerStaysInFrontThroughThePluginsWholeLife)
{
    {
        auto first = load();
        auto second = load();
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        expectTheHostsHandlerInFront ("the plug-in made");

        // Checks the handler with both open and after each closes.
        openBothAndCloseInEitherOrder (*first, *second);

        auto window = open (*first);
        expectTheHostsHandlerInFront ("an editor open");
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsHandlerInFront ("the editor closed, its host window destroyed first");
    }

    settle();
    expectTheHostsHandlerInFront ("the instances deleted");
    expectTheHostsErrorReachesItsHandlerOnce ("the instances deleted");
}

// A host traps X errors around making and attaching the plug-in's view, and puts back its handler
// after: the trap is finished then, and sees none of the host's later errors, which reach the
// host's handler once each.
std::atomic<int> trapped { 0 };
int hostTrap (::Display*, XErrorEvent*)
{
    ++trapped;
    return 0;
}

TEST_F (XErrorHost, AHostsTrapAroundMakingTheViewIsFinishedWhenItPutsItsHandlerBack)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (int round = 0; round < 2; ++round)
    {
        const auto old = XSetErrorHandler (hostTrap);
        auto window = std::make_unique<HostWindow> (*plugin);
        waitUntilShown (*window);
        XSetErrorHandler (old);

        const int trappedBefore = trapped.load();
        expectTheHostsErrorReachesItsHandlerOnce ("after the trap, the editor open");
        expectTheHostsErrorReachesItsHandlerOnce ("after the trap, the editor open, again");
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsErrorReachesItsHandlerOnce ("after the trap, the editor closed");
        EXPECT_EQ (trapped.load() - trappedBefore, 0) << "errors reached the host's finished trap";
        expectTheHostsHandlerInFront ("after the trap");
    }
}

// A party chains its handler in front while the editor is open and puts back what it found after
// the editor closed. The plug-in's errors reach neither the party nor the host.
TEST_F (XErrorHost, AnotherPartyChainsInWhileAnEditorIsOpenAndLaterPutsBackWhatItFound)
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
    expectTheHostsHandlerInFront ("the party gone");
    expectTheHostsErrorReachesItsHandlerOnce ("the party gone");

    for (int i = 0; i < 2; ++i)
    {
        auto window = open (*plugin);
        expectTheHostsErrorReachesItsHandlerOnce ("a new editor open");
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsErrorReachesItsHandlerOnce ("the new editor closed");
    }

    EXPECT_EQ (OtherParty::seenOfTheHost.load(), 2);
    EXPECT_EQ (OtherParty::seenOfThePlugin.load(), 0) << "the plug-in's errors reached the party's handler";
}

// A party in a shared library of its own puts its handler in front, an editor opens and closes,
// the party puts back what it found and its library is released. Nothing may call into the
// released library: the host's next error reaches the host, and later editors give the host none
// of the plug-in's errors.
TEST_F (XErrorHost, APartyInALibraryOfItsOwnLeavesAndIsReleased)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ZVVELL_XERROR_PARTY", {});
    ASSERT_TRUE (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()) << "ZVVELL_XERROR_PARTY names no library: " << path;
    const auto libraryName = "/" + juce::File (path).getFileName();

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    {
        auto* library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        auto chainIn = reinterpret_cast<void (*)()> (dlsym (library, "zvvellPartyChainIn"));
        auto putBack = reinterpret_cast<void (*)()> (dlsym (library, "zvvellPartyPutBack"));
        auto seen = reinterpret_cast<int (*)()> (dlsym (library, "zvvellPartySeen"));
        ASSERT_TRUE (chainIn != nullptr && putBack != nullptr && seen != nullptr);

        chainIn();
        auto window = open (*plugin);
        expectTheHostsErrorReachesItsHandlerOnce ("the party in front, an editor open");
        close (window);
        expectTheHostsErrorReachesItsHandlerOnce ("the party in front, the editor closed");
        EXPECT_EQ (seen(), 2) << "the party saw other errors than the host's two";
        putBack();
        dlclose (library);
    }

    ASSERT_EQ (mappedModules (libraryName.toRawUTF8()), 0) << "the party's library is still mapped";
    expectTheHostsHandlerInFront ("the party released");
    expectTheHostsErrorReachesItsHandlerOnce ("the party released");

    for (int i = 0; i < 2; ++i)
    {
        auto window = open (*plugin);
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsErrorReachesItsHandlerOnce ("an editor opened and closed after the party was released");
    }
}

TEST_F (XErrorHost, TwoInstancesOpenAtOnceClosedInEitherOrder)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    openBothAndCloseInEitherOrder (*first, *second);
}

// Two installed versions of the plug-in: two copies of the module, each with its own JUCE and its
// own X connection.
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
        EXPECT_EQ (mappedModules(), 2);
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

// While an editor is open the host sets its own handler again (what was in front is nothing to
// it), then destroys its window before it removes the view, twice.
TEST_F (XErrorHost, TheHostSetsItsOwnHandlerAgainWhileAnEditorIsOpen)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (int i = 0; i < 2; ++i)
    {
        auto window = open (*plugin);
        XSetErrorHandler (HostErrors::handler);
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsErrorReachesItsHandlerOnce ("an editor closed after the host set its handler again");
    }
}

// Xlib's default handler, which ends the process at any error that reaches it, in front from
// before the plug-in is made and set again while editors are open; the editors close with their
// host window destroyed first. The process lives.
TEST_F (XErrorHost, XlibsDefaultHandlerInFrontWhileEditorsOpenAndClose)
{
    XSetErrorHandler (nullptr);
    const auto xlibsDefault = handlerInFront();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        auto window = open (*plugin);
        XSetErrorHandler (nullptr);
        closeDestroyingTheHostsWindowFirst (window);
        expectTheHostsHandlerInFront ("editors opened and closed", xlibsDefault);
    }
}

// The host lets go of the module while a party's handler, put in front while an editor was open,
// stays installed. The module is a copy built so that nothing but the plug-in itself could keep
// it loaded once released (no GNU unique symbols: ZVVELL_UNPINNED_BUNDLE names it). The plug-in
// leaves nothing behind that needs its code: the module unmaps, and the host's errors reach the
// host through the party, then directly once the party leaves.
TEST_F (XErrorHost, TheModuleReleasedWithAPartyInFront)
{
    const auto bundle = juce::SystemStats::getEnvironmentVariable ("ZVVELL_UNPINNED_BUNDLE", {});
    ASSERT_TRUE (juce::File::isAbsolutePath (bundle) && juce::File (bundle).isDirectory())
        << "ZVVELL_UNPINNED_BUNDLE names no bundle: " << bundle;

    OtherParty party;

    {
        auto plugin = load (describe (bundle));
        ASSERT_NE (plugin, nullptr);
        auto window = open (*plugin);
        party.chainIn();
        closeDestroyingTheHostsWindowFirst (window);
        window = open (*plugin);
        expectTheHostsErrorReachesItsHandlerOnce ("the party in front, an editor open");
        closeDestroyingTheHostsWindowFirst (window);
    }

    // JUCE's host side keeps every module it loaded until it shuts down.
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (mappedModules(), 0) << "the released module is still mapped";

    expectTheHostsErrorReachesItsHandlerOnce ("through the party's handler, after the module was released");
    EXPECT_EQ (OtherParty::seenOfTheHost.load(), 2);
    EXPECT_EQ (OtherParty::seenOfThePlugin.load(), 0) << "the plug-in's errors reached the party's handler";
    party.putBack();
    expectTheHostsHandlerInFront ("the module released, the party gone");
    expectTheHostsErrorReachesItsHandlerOnce ("after the module was released");
}
} // namespace
