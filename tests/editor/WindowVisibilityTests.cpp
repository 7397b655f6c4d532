// The editor's window out of sight: the gate that holds a component's paints, what the X server
// says of a plug-in window whose host window is unmapped, and the editor's ticks while hidden.
#include "editor/EditorProbe.h"
#include "editor/RealWindow.h"
#include "support/RecordingPeer.h"

#include "engine/state/StateProperties.h"
#include "ui/editor/WindowVisibility.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

using zvvell::editor::WindowVisibility;

namespace
{
struct CountingComponent : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// A window holding the watched component (with a child of its own) beside a sibling.
struct Scene
{
    Scene()
    {
        top.setBounds (0, 0, 200, 100);
        watched.setBounds (10, 10, 80, 80);
        child.setBounds (5, 5, 20, 20);
        sibling.setBounds (120, 10, 60, 60);
        watched.addAndMakeVisible (child);
        top.addAndMakeVisible (watched);
        top.addAndMakeVisible (sibling);
        visibility = std::make_unique<WindowVisibility> (watched);
        peer = &top.show();
        peer->paintEverything (image);
        peer->clearPending();
    }

    ~Scene() { visibility.reset(); }

    zvvell::testing::OnRecordingDesktop<juce::Component> top;
    CountingComponent watched, child, sibling;
    std::unique_ptr<WindowVisibility> visibility;
    zvvell::testing::RecordingPeer* peer = nullptr;
    juce::Image image { juce::Image::ARGB, 200, 100, true };
};

// A function of Xlib, looked up in the library JUCE has loaded (the tests do not link it), or null.
template <typename Function>
Function xlib (const char* name)
{
    static void* const library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    return library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
}

using XDisplay = void;
using XWindow = unsigned long;

juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST (WindowVisibility, HeldPaintsStopEveryRepaintOfTheComponentAndItsChildrenOnly)
{
    Scene s;

    s.visibility->holdPaints (true);
    s.child.repaint();
    s.watched.repaint();
    s.watched.repaint (2, 2, 4, 4);
    s.sibling.repaint();
    EXPECT_EQ (s.peer->pendingRegion().getBounds(), s.sibling.getBounds()) << "only the sibling reaches the window";

    // Released: the whole component once, and its children's repaints go through again.
    s.visibility->holdPaints (false);
    EXPECT_TRUE (s.peer->pendingRegion().containsRectangle (s.watched.getBounds()));
    s.peer->clearPending();
    s.child.repaint();
    EXPECT_EQ (s.peer->pendingRegion().getBounds(), s.child.getBounds() + s.watched.getPosition());
}

TEST (WindowVisibility, AWindowOutOfSightPaintsNothingAndOneShownAgainPaintsAtOnce)
{
    Scene s;
    int shownAgain = 0;
    s.visibility->onShownAgain = [&] { ++shownAgain; };
    const auto paintsBefore = s.visibility->paintCount();

    s.peer->paintEverything (s.image);
    EXPECT_EQ (s.visibility->paintCount(), paintsBefore + 1);
    EXPECT_EQ (s.watched.paints, 2);
    EXPECT_EQ (s.child.paints, 2);

    // Minimised with paints held: the window's own repaint (a host resizing it) skips the component.
    s.visibility->holdPaints (true);
    s.peer->setMinimised (true);
    EXPECT_FALSE (s.visibility->isViewable());
    s.peer->paintEverything (s.image);
    EXPECT_EQ (s.watched.paints, 2);
    EXPECT_EQ (s.child.paints, 2);
    EXPECT_EQ (s.sibling.paints, 3);
    EXPECT_EQ (s.visibility->paintCount(), paintsBefore + 1);

    // Shown again before the owner looked: the expose paints what there is, and the owner hears of
    // it right after.
    s.peer->setMinimised (false);
    s.peer->paintEverything (s.image);
    EXPECT_EQ (s.watched.paints, 3);
    EXPECT_EQ (s.visibility->paintCount(), paintsBefore + 2);
    EXPECT_EQ (shownAgain, 0);
    zvvell::test::pumpMessages (20);
    EXPECT_EQ (shownAgain, 1);
}

TEST (WindowVisibility, EachPaintAppendsTheRunningCountToTheLogNamedInTheEnvironment)
{
    const auto log = juce::File::createTempFile (".log");
    setenv ("ZVVELL_PAINT_LOG", log.getFullPathName().toRawUTF8(), 1);
    {
        Scene s;
        s.peer->paintEverything (s.image);
        s.peer->paintEverything (s.image);
        unsetenv ("ZVVELL_PAINT_LOG");

        const auto lines = linesOf (log);
        ASSERT_EQ (lines.size(), 3);   // the scene's first paint and two more
        EXPECT_EQ (lines[1].getLargeIntValue(), lines[0].getLargeIntValue() + 1);
        EXPECT_EQ (lines[2].getLargeIntValue(), lines[0].getLargeIntValue() + 2);
    }
    {
        Scene quiet;
        quiet.peer->paintEverything (quiet.image);
        EXPECT_EQ (linesOf (log).size(), 3) << "no log without the variable";
    }
    log.deleteFile();
}

// What a host does: the plug-in's window is a child of the host's own window, which the host
// unmaps to close it. JUCE still calls the plug-in's window showing; the X server does not.
TEST (WindowVisibility, AWindowInsideAnUnmappedHostWindowIsNotViewable)
{
    if (! zvvell::test::haveDisplay())
        GTEST_SKIP() << "no display";
    zvvell::test::carryOnAfterXErrors();

    const auto openDisplay = xlib<XDisplay* (*) (const char*)> ("XOpenDisplay");
    const auto closeDisplay = xlib<int (*) (XDisplay*)> ("XCloseDisplay");
    const auto rootWindow = xlib<XWindow (*) (XDisplay*, int)> ("XRootWindow");
    const auto defaultScreen = xlib<int (*) (XDisplay*)> ("XDefaultScreen");
    const auto createWindow = xlib<XWindow (*) (XDisplay*, XWindow, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long)> ("XCreateSimpleWindow");
    const auto destroyWindow = xlib<int (*) (XDisplay*, XWindow)> ("XDestroyWindow");
    const auto mapWindow = xlib<int (*) (XDisplay*, XWindow)> ("XMapWindow");
    const auto unmapWindow = xlib<int (*) (XDisplay*, XWindow)> ("XUnmapWindow");
    const auto sync = xlib<int (*) (XDisplay*, int)> ("XSync");
    ASSERT_TRUE (openDisplay && closeDisplay && rootWindow && defaultScreen && createWindow && destroyWindow && mapWindow && unmapWindow && sync);

    auto* display = openDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto host = createWindow (display, rootWindow (display, defaultScreen (display)), 0, 0, 320, 240, 0, 0, 0);
    mapWindow (display, host);
    sync (display, 0);

    {
        CountingComponent plugin;
        plugin.setBounds (0, 0, 300, 200);
        plugin.setVisible (true);
        plugin.addToDesktop (0, reinterpret_cast<void*> ((juce::pointer_sized_uint) host));
        WindowVisibility visibility (plugin);

        EXPECT_TRUE (zvvell::test::pumpUntil ([&] { return visibility.isViewable(); }, 5000));

        unmapWindow (display, host);
        sync (display, 0);
        EXPECT_TRUE (zvvell::test::pumpUntil ([&] { return ! visibility.isViewable(); }, 5000));
        EXPECT_TRUE (plugin.isShowing()) << "JUCE alone cannot tell";

        mapWindow (display, host);
        sync (display, 0);
        EXPECT_TRUE (zvvell::test::pumpUntil ([&] { return visibility.isViewable(); }, 5000));

        plugin.removeFromDesktop();
    }

    destroyWindow (display, host);
    closeDisplay (display);
}

// How many sockets this process has open (its X connections among them).
int openSockets()
{
    int count = 0;
    if (auto* folder = opendir ("/proc/self/fd"))
    {
        while (auto* entry = readdir (folder))
        {
            char target[64] {};
            const auto path = std::string ("/proc/self/fd/") + entry->d_name;
            if (readlink (path.c_str(), target, sizeof (target) - 1) > 0 && std::strncmp (target, "socket:", 7) == 0)
                ++count;
        }
        closedir (folder);
    }
    return count;
}

// Every watcher in this copy of the plug-in asks on one X connection, however many editors are
// open (an X server takes a few hundred clients in all), and the last watcher closes it.
TEST (WindowVisibility, EveryWatcherAsksOnOneConnectionClosedWithTheLast)
{
    if (! zvvell::test::haveDisplay())
        GTEST_SKIP() << "no display";
    zvvell::test::carryOnAfterXErrors();

    std::array<CountingComponent, 3> editors;
    for (auto& editor : editors)
    {
        editor.setBounds (0, 0, 300, 200);
        editor.setVisible (true);
        editor.addToDesktop (0);
    }

    const int before = openSockets();
    {
        std::vector<std::unique_ptr<WindowVisibility>> watchers;
        for (auto& editor : editors)
        {
            watchers.push_back (std::make_unique<WindowVisibility> (editor));
            watchers.back()->isViewable();
            watchers.back()->isTopMostUnderPointer();
        }

        EXPECT_EQ (openSockets() - before, 1) << "connections opened for " << editors.size() << " watchers";
    }

    EXPECT_EQ (openSockets(), before) << "the connection outlived the last watcher";

    for (auto& editor : editors)
        editor.removeFromDesktop();
}

// The server sends every client a MappingNotify on each change of the keyboard map, also to the
// watchers' connection, which asks for no events. Answered questions read them in; they are
// dropped, so the process's heap stays as it was however many changes come.
TEST (WindowVisibility, EventsNobodyAskedForDoNotPileUpOnTheWatchersConnection)
{
    if (! zvvell::test::haveDisplay())
        GTEST_SKIP() << "no display";
    zvvell::test::carryOnAfterXErrors();

    const auto openDisplay = xlib<XDisplay* (*) (const char*)> ("XOpenDisplay");
    const auto closeDisplay = xlib<int (*) (XDisplay*)> ("XCloseDisplay");
    const auto keycodes = xlib<int (*) (XDisplay*, int*, int*)> ("XDisplayKeycodes");
    const auto getMapping = xlib<unsigned long* (*) (XDisplay*, unsigned char, int, int*)> ("XGetKeyboardMapping");
    const auto changeMapping = xlib<int (*) (XDisplay*, int, int, unsigned long*, int)> ("XChangeKeyboardMapping");
    const auto freeData = xlib<int (*) (void*)> ("XFree");
    const auto sync = xlib<int (*) (XDisplay*, int)> ("XSync");
    ASSERT_TRUE (openDisplay && closeDisplay && keycodes && getMapping && changeMapping && freeData && sync);

    auto* display = openDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    // The last keycode's map set again as it is: every client is told, and no key changes. This
    // connection's own copy of the news is dropped by its round trip.
    int first = 0, last = 0, symbolsPerCode = 0;
    keycodes (display, &first, &last);
    auto* symbols = getMapping (display, (unsigned char) last, 1, &symbolsPerCode);
    ASSERT_NE (symbols, nullptr);
    const auto changeTheKeyboardMap = [&] { changeMapping (display, last, symbolsPerCode, symbols, 1); sync (display, 1); };

    CountingComponent editor;
    editor.setBounds (0, 0, 300, 200);
    editor.setVisible (true);
    editor.addToDesktop (0);

    {
        WindowVisibility visibility (editor);
        for (int i = 0; i < 50; ++i)
        {
            changeTheKeyboardMap();
            visibility.isViewable();
        }

        const auto before = mallinfo2().uordblks;
        constexpr int changes = 1000;
        for (int i = 0; i < changes; ++i)
        {
            changeTheKeyboardMap();
            visibility.isViewable();
        }

        // A queued event takes about 80 bytes; what else moves on the heap meanwhile is far less
        // than a quarter of that for each change.
        const auto grown = (long long) mallinfo2().uordblks - (long long) before;
        EXPECT_LT (grown, changes * 20LL) << "bytes the heap grew by over " << changes << " changes of the keyboard map";
    }

    editor.removeFromDesktop();
    freeData (symbols);
    closeDisplay (display);
}

// While the window is out of sight the tick advances no panel and nothing reaches the window, yet
// the controls the first paint shows again stay in step; a tooltip card goes with the window.
// Back in sight, the whole editor repaints at the next tick.
TEST (EditorHiddenWindow, TicksKeepTheControlsInStepAndPaintNothingUntilShownAgain)
{
    ZVVellAudioProcessor processor;
    zvvell::testing::OnRecordingDesktop<ZVVellAudioProcessorEditor> editor (processor);
    EditorProbe p { editor };
    auto& peer = editor.show();
    using zvvell::visual::Palette;

    // A live input: shown, every tick has panels to repaint.
    processor.inputLevelDb = -12.0f;
    for (auto& v : processor.bandLevels)
        v = 0.6f;
    p.timerTick();
    EXPECT_FALSE (peer.pendingRegion().isEmpty());
    peer.clearPending();

    p.overlay().setVisible (true);
    peer.setMinimised (true);
    processor.setParameterFromRawValue ("mode", 2.0f);
    processor.setStateProperty (zvvell::state::uiTooltipsEnabled, false);

    for (int i = 0; i < 5; ++i)
    {
        processor.inputLevelDb = -12.0f + (float) i;
        p.timerTick();
        zvvell::test::pumpMessages (5);
    }

    EXPECT_TRUE (peer.pendingRegion().isEmpty()) << "a repaint reached the hidden window";
    EXPECT_FALSE (p.overlay().isVisible());
    EXPECT_EQ (p.modeButton (1).findColour (juce::TextButton::buttonColourId), Palette::cyan.withAlpha (0.16f));
    EXPECT_FALSE (p.tipsEnabled());

    peer.setMinimised (false);
    p.timerTick();
    EXPECT_TRUE (peer.pendingRegion().containsRectangle (editor.getLocalBounds()));
    EXPECT_FALSE (p.windowVisibility().isHoldingPaints());
}
