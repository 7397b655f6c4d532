// The DNA Lab's keys in a real window: X key events sent to the editor's window open and close the
// lab, and the keyboard focus it hands back must sit where Return and Space change nothing (a
// focused slot button would recall its scene over every parameter on Return).
#include "editor/RealWindow.h"
#include "editor/XTraffic.h"
#include "support/LanguageScope.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

using namespace zvvell::test;

namespace
{
std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

bool isInside (juce::Component* focused, juce::Component& area)
{
    return focused != nullptr && (focused == &area || area.isParentOf (focused));
}
} // namespace

TEST (RealWindowDnaLabFocus, ClosingTheLabLeavesFocusWhereReturnAndSpaceChangeNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    zvvell::testing::LanguageScope english (zvvell::locale::English);
    EditorInWindow window;
    ASSERT_TRUE (window.shown);
    auto probe = window.probe();

    // A sound far from every factory scene, so a recall of any slot would show in the parameters.
    int index = 0;
    for (auto* parameter : window.processor().getParameters())
        parameter->setValueNotifyingHost ((float) (++index % 7) / 7.0f + 0.05f);
    ASSERT_TRUE (pumpPostedMessages());

    const auto before = parameterValues (window.processor());
    const auto activeBefore = window.processor().getActiveCognitiveSnapshot();
    HostNotifications notifications (window.processor());

    ASSERT_TRUE (sendKeys (window.editor(), { "ctrl+d" }));
    ASSERT_TRUE (pumpUntil ([&] { return probe.advancedVisible(); })) << "Ctrl+D did not open the DNA Lab";
    EXPECT_TRUE (isInside (juce::Component::getCurrentlyFocusedComponent(), probe.dnaLab()));

    for (const char* closeKey : { "Escape", "ctrl+d" })
    {
        SCOPED_TRACE (closeKey);
        ASSERT_TRUE (probe.advancedVisible());

        ASSERT_TRUE (sendKeys (window.editor(), { closeKey }));
        ASSERT_TRUE (pumpUntil ([&] { return ! probe.advancedVisible(); })) << "the key did not close the DNA Lab";

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ (focused, &probe.snapshots()) << "focus is on "
                                                << (focused != nullptr ? focused->getName() + " (" + typeid (*focused).name() + ")" : juce::String ("nothing"));
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_FALSE (probe.snapshots().slotButton (slot).hasKeyboardFocus (true)) << "slot " << slot;

        // Return and Space, then Ctrl+D: once the lab is open again, the two keys before it have
        // been handled too (the window's events arrive in order), and so has what they posted (a
        // button's click is posted).
        ASSERT_TRUE (sendKeys (window.editor(), { "Return", "space", "ctrl+d" }));
        ASSERT_TRUE (pumpUntil ([&] { return probe.advancedVisible(); })) << "the keys did not reach the window";
        ASSERT_TRUE (pumpPostedMessages());

        EXPECT_EQ (parameterValues (window.processor()), before);
        EXPECT_EQ (notifications.parameterChanges, 0);
        EXPECT_EQ (notifications.gestures, 0);
        EXPECT_EQ (window.processor().getActiveCognitiveSnapshot(), activeBefore);
    }

    ASSERT_TRUE (sendKeys (window.editor(), { "Escape" }));
    EXPECT_TRUE (pumpUntil ([&] { return ! probe.advancedVisible(); }));
}

// The X server may send a key while JUCE's connection waits for the answer to a question (the
// pointer, a window property): Xlib then reads the key into its queue, where the message loop
// does not look until the server sends something more. With the lab open and the window at rest
// nothing more comes, and the Escape must still close the lab.
TEST (RealWindowDnaLabFocus, EscapeReadAheadWhileTheWindowRestsStillClosesTheLab)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    zvvell::testing::LanguageScope english (zvvell::locale::English);
    EditorInWindow window;
    ASSERT_TRUE (window.shown);
    auto probe = window.probe();

    // Open, painted and at rest: nothing of the window's is on its way from the server.
    window.editor().showAdvanced (true);
    ASSERT_TRUE (probe.advancedVisible());
    ASSERT_TRUE (pumpUntil ([&] { return paintsSettled (window.editor()); })) << "the window's paints never settled";

    ASSERT_GT (readKeysAhead (window.editor(), { XK_Escape }), 0) << "no event waits in Xlib's queue";
    EXPECT_TRUE (pumpUntil ([&] { return ! probe.advancedVisible(); })) << "the Escape stayed in Xlib's queue";
}
