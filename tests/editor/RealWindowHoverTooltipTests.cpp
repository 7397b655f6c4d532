// The hover tooltip in a real window: the card belongs to what the user sees under the pointer. A
// window over the editor (the snapshot chooser's open list, another window of this process or of
// another application) hides the editor's controls, so resting the pointer there must not bring up
// their cards beneath it.
#include "editor/RealWindow.h"
#include "support/LanguageScope.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zvvell::test;

namespace
{
// Moves the real pointer to a screen position and waits until the X server has it there.
bool movePointer (juce::Point<int> screen)
{
    return xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) });
}

// Pumps the message loop for a while, long enough for the dwell and several timer ticks: the
// editor's own timer runs the hover step from the live pointer.
void restFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        pumpMessages (5);
}

// The front-most showing top-level window other than the editor's.
juce::Component* otherWindow (juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &editor && c->isShowing())
            return c;

    return nullptr;
}

// A point of `window` (in screen coordinates) that lies over a control of the editor that has a
// tooltip, away from the window's edges.
std::optional<juce::Point<int>> pointOverATooltip (juce::Component& window, ZVVellAudioProcessorEditor& editor)
{
    const auto area = window.getScreenBounds().reduced (6);

    for (int y = area.getBottom() - 1; y > area.getY(); y -= 3)
        for (int x = area.getX(); x < area.getRight(); x += 7)
        {
            const auto local = editor.getLocalPoint (nullptr, juce::Point<int> (x, y));
            if (! editor.getLocalBounds().contains (local))
                continue;

            for (auto* c = editor.getComponentAt (local); c != nullptr && c != &editor; c = c->getParentComponent())
                if (auto* client = dynamic_cast<juce::TooltipClient*> (c); client != nullptr && client->getTooltip().isNotEmpty())
                    return juce::Point<int> (x, y);
        }

    return std::nullopt;
}
} // namespace

TEST (RealWindowHoverTooltip, NoCardBeneathTheOpenSnapshotListOrAnotherWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    zvvell::testing::LanguageScope english (zvvell::locale::English);
    EditorInWindow window;
    ASSERT_TRUE (window.shown);
    auto probe = window.probe();
    auto& editor = window.editor();

    // Open, the chooser's list lies over the panels below the header.
    probe.snapshotBox().showPopup();
    ASSERT_TRUE (pumpUntil ([&] { return otherWindow (editor) != nullptr; })) << "the chooser's list did not open";
    auto* list = otherWindow (editor);
    const auto overList = pointOverATooltip (*list, editor);
    ASSERT_TRUE (overList.has_value()) << "the list covers no control with a tooltip";

    ASSERT_TRUE (movePointer (*overList));
    restFor (1500);
    EXPECT_FALSE (probe.overlay().isVisible()) << "a card showed beneath the chooser's list";
    EXPECT_EQ (probe.hoverComponent(), nullptr);

    probe.snapshotBox().hidePopup();
    ASSERT_TRUE (pumpUntil ([&] { return otherWindow (editor) == nullptr; }));

    // The same spot with the list closed: the control's card shows after the dwell.
    ASSERT_TRUE (movePointer (*overList + juce::Point<int> (1, 0)));
    EXPECT_TRUE (pumpUntil ([&] { return probe.overlay().isVisible(); }, 5000)) << "no card over the uncovered control";

    // With a window over the spot, resting the pointer there hides a shown card and keeps it away.
    const auto expectNoCardWhileCovered = [&] (const char* window)
    {
        ASSERT_TRUE (movePointer (*overList));
        EXPECT_TRUE (pumpUntil ([&] { return ! probe.overlay().isVisible(); }, 3000)) << "the card stayed over " << window;
        restFor (1500);
        EXPECT_FALSE (probe.overlay().isVisible()) << "a card showed beneath " << window;
    };

    // A window of this process put over the editor (a settings dialog, say) hides the card and
    // keeps it away while the pointer rests on it.
    juce::Component cover;
    cover.setBounds (juce::Rectangle<int> (240, 160).withCentre (*overList));
    cover.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    cover.setVisible (true);
    cover.toFront (false);
    ASSERT_TRUE (pumpUntil ([&] { return cover.isShowing(); }));
    expectNoCardWhileCovered ("the covering window");
    cover.removeFromDesktop();

    // Uncovered, the card comes back.
    ASSERT_TRUE (movePointer (*overList + juce::Point<int> (1, 0)));
    ASSERT_TRUE (pumpUntil ([&] { return probe.overlay().isVisible(); }, 5000)) << "no card once the window went";

    // Another application's window over the pointer, which JUCE's desktop does not know: the card
    // goes and stays away while the pointer rests there.
    const auto otherArea = juce::Rectangle<int> (200, 150).withCentre (*overList);
    juce::ChildProcess otherApplication;
    ASSERT_TRUE (otherApplication.start (juce::StringArray { "xlogo", "-geometry",
                                                             juce::String (otherArea.getWidth()) + "x" + juce::String (otherArea.getHeight())
                                                                 + "+" + juce::String (otherArea.getX()) + "+" + juce::String (otherArea.getY()) }))
        << "xlogo did not start";
    ASSERT_TRUE (xdotool ({ "search", "--sync", "--onlyvisible", "--class", "xlogo" })) << "xlogo's window did not show";
    expectNoCardWhileCovered ("the other application's window");

    // Gone, the control's card shows again.
    otherApplication.kill();
    ASSERT_TRUE (movePointer (*overList + juce::Point<int> (1, 0)));
    EXPECT_TRUE (pumpUntil ([&] { return probe.overlay().isVisible(); }, 5000)) << "no card once the other application's window went";
}
