#include "editor/EditorProbe.h"
#include "ui/editor/HoverTooltip.h"

#include <gtest/gtest.h>

using namespace zvvell::editor;

TEST (HoverDecision, TableOfCases)
{
    struct Case { const char* name; HoverInput in; HoverAction expected; };
    const auto waiting = [] (std::uint32_t ms, float distance)
    {
        HoverInput in;
        in.hasCandidate = true;
        in.ms = ms;
        in.startMs = 1000;
        in.distance = distance;
        return in;
    };

    auto shown = waiting (5000, 50.0f);
    shown.overlayVisible = true;
    auto pressed = waiting (5000, 0.0f);
    pressed.buttonDown = true;
    auto otherControl = waiting (5000, 0.0f);
    otherControl.changed = true;
    auto nothing = waiting (5000, 0.0f);
    nothing.hasCandidate = false;

    const Case cases[] {
        { "exactly the dwell: not yet", waiting (1600, 0.0f), HoverAction::wait },
        { "just past the dwell", waiting (1601, 0.0f), HoverAction::show },
        { "drift of 5 px keeps waiting", waiting (1300, 5.0f), HoverAction::wait },
        { "drift of 6 px keeps waiting", waiting (1300, 6.0f), HoverAction::wait },
        { "drift of 7 px restarts", waiting (1700, 7.0f), HoverAction::restartDwell },
        { "shown card stays however the pointer moves", shown, HoverAction::keepShown },
        { "a button down hides", pressed, HoverAction::hideAndRestart },
        { "a new control or text is followed", otherControl, HoverAction::follow },
        { "nothing under the pointer forgets", nothing, HoverAction::forget },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decideHover (c.in), c.expected) << c.name;
}

TEST (HoverDecision, DwellSurvivesTheCounterWrap)
{
    const std::uint32_t nearWrap = 0xffffffffu - 100u;

    // Started just before the wrap: a sum would wrap to a small number and show the card at once.
    EXPECT_FALSE (dwellElapsed (nearWrap + 50u, nearWrap));
    EXPECT_FALSE (dwellElapsed (nearWrap + 600u, nearWrap));   // wrapped: 499 after 0
    EXPECT_TRUE (dwellElapsed (nearWrap + 601u, nearWrap));

    // Started just before the wrap and read just after it: a comparison of the raw counters would
    // never show the card.
    EXPECT_TRUE (dwellElapsed (700u, nearWrap));
    EXPECT_FALSE (dwellElapsed (400u, nearWrap));
}

namespace
{
// The pointer at p with the editor as the only window on the desktop: in front there is whatever
// of the editor lies at p.
PointerSample at (ZVVellAudioProcessorEditor& ed, juce::Point<int> p, std::uint32_t ms, bool buttonDown = false)
{
    PointerSample s;
    s.screenPosition = p;
    s.ms = ms;
    s.buttonDown = buttonDown;
    s.frontComponent = ed.getComponentAt (ed.getLocalPoint (nullptr, p));
    return s;
}
}

TEST (HoverTooltip, CardShowsOverAStillKnobAfterTheDwellAndHidesOnAPress)
{
    EditorFixture f;
    auto p = f.probe();
    auto& ed = *f.editor;
    const auto knob = p.knob (1).getBounds().getCentre();

    ed.tick (1000.0, at (ed, knob, 10000));
    EXPECT_EQ (p.hoverComponent(), &p.knob (1));
    EXPECT_FALSE (p.overlay().isVisible());

    ed.tick (1033.0, at (ed, knob + juce::Point<int> (3, 4), 10600));   // 5 px, exactly 600 ms
    EXPECT_FALSE (p.overlay().isVisible());

    ed.tick (1066.0, at (ed, knob + juce::Point<int> (3, 4), 10601));
    ASSERT_TRUE (p.overlay().isVisible());
    EXPECT_EQ (p.overlay().text, p.knob (1).getTooltip());
    EXPECT_TRUE (ed.getLocalBounds().contains (p.overlay().getBounds()));
    for (auto* child : ed.getChildren())
    {
        if (child != &p.overlay() && child != ed.resizableCorner.get())
        {
            EXPECT_LT (ed.getIndexOfChildComponent (child), ed.getIndexOfChildComponent (&p.overlay()));
        }
    }

    ed.tick (1100.0, at (ed, knob, 10700, true));
    EXPECT_FALSE (p.overlay().isVisible());
    EXPECT_EQ (p.hoverComponent(), &p.knob (1));   // remembered

    ed.tick (1133.0, at (ed, knob, 10750));
    ed.tick (1166.0, at (ed, knob, 11351));
    EXPECT_TRUE (p.overlay().isVisible());   // back 600 ms after the release
}

TEST (HoverTooltip, LabelWithoutTooltipPassesThePointerToItsPanelAndOutsideHides)
{
    EditorFixture f;
    auto p = f.probe();
    auto& ed = *f.editor;

    // The DNA Lab's CLOSE button has no tooltip in this build's panel; the nearest tooltip-bearing
    // parent of a point inside the footer is the footer itself.
    const auto footerPoint = p.footer().getBounds().getCentre();
    ed.tick (1000.0, at (ed, footerPoint, 20000));
    EXPECT_EQ (p.hoverComponent(), &p.footer());
    ed.tick (1033.0, at (ed, footerPoint, 20700));
    EXPECT_TRUE (p.overlay().isVisible());

    ed.tick (1066.0, at (ed, { -50, -50 }, 20800));
    EXPECT_FALSE (p.overlay().isVisible());
    EXPECT_EQ (p.hoverComponent(), nullptr);

    auto touch = at (ed, footerPoint, 21000);
    touch.touch = true;
    ed.tick (1100.0, touch);
    EXPECT_EQ (p.hoverComponent(), nullptr);
}

TEST (HoverTooltip, OpeningTheDnaLabOrSwitchingTipsOffHidesTheCard)
{
    EditorFixture f;
    auto p = f.probe();
    auto& ed = *f.editor;
    const auto knob = p.knob (0).getBounds().getCentre();

    ed.tick (1000.0, at (ed, knob, 1000));
    ed.tick (1033.0, at (ed, knob, 1700));
    ASSERT_TRUE (p.overlay().isVisible());
    ed.showAdvanced (true);
    EXPECT_FALSE (p.overlay().isVisible());
    EXPECT_EQ (p.hoverComponent(), nullptr);
    ed.showAdvanced (false);

    ed.tick (1066.0, at (ed, knob, 2000));
    ed.tick (1100.0, at (ed, knob, 2700));
    ASSERT_TRUE (p.overlay().isVisible());
    ed.setTooltipHelpEnabled (false, false);
    EXPECT_FALSE (p.overlay().isVisible());
    ed.tick (1133.0, at (ed, knob, 3000));
    ed.tick (1166.0, at (ed, knob, 3700));
    EXPECT_FALSE (p.overlay().isVisible());   // no hover step with TIPS off
}

// Another window in front of the editor at the pointer (the chooser's open list, a dialog): the
// control beneath it gets no card, and a card already shown goes.
TEST (HoverTooltip, NoCardWhereAnotherWindowLiesOverTheEditor)
{
    EditorFixture f;
    auto p = f.probe();
    auto& ed = *f.editor;
    const auto knob = p.knob (2).getBounds().getCentre();
    juce::Component otherWindow;

    auto covered = [&] (std::uint32_t ms)
    {
        auto s = at (ed, knob, ms);
        s.frontComponent = &otherWindow;
        return s;
    };

    ed.tick (1000.0, covered (5000));
    ed.tick (1033.0, covered (5700));
    ed.tick (1066.0, covered (6400));
    EXPECT_FALSE (p.overlay().isVisible());
    EXPECT_EQ (p.hoverComponent(), nullptr);

    auto nothingInFront = at (ed, knob, 6500);
    nothingInFront.frontComponent = nullptr;   // another application's window, or none of ours
    ed.tick (1100.0, nothingInFront);
    ed.tick (1133.0, nothingInFront);
    EXPECT_EQ (p.hoverComponent(), nullptr);

    ed.tick (1166.0, at (ed, knob, 7000));
    ed.tick (1200.0, at (ed, knob, 7700));
    ASSERT_TRUE (p.overlay().isVisible());

    ed.tick (1233.0, covered (7733));
    EXPECT_FALSE (p.overlay().isVisible());
}

// Another application's window over the editor at the pointer, which the desktop lookup cannot see:
// the window system says the editor's window is not the top-most there. The question is asked only
// when a card is about to show or is showing.
TEST (HoverTooltip, NoCardWhileAnotherApplicationsWindowLiesOverThePointer)
{
    EditorFixture f;
    auto p = f.probe();
    auto& ed = *f.editor;
    const auto knob = p.knob (3).getBounds().getCentre();

    bool onTop = false;
    int questions = 0;
    auto sample = [&] (std::uint32_t ms)
    {
        auto s = at (ed, knob, ms);
        s.editorWindowOnTop = [&] { ++questions; return onTop; };
        return s;
    };

    // Covered from the start: waiting asks nothing, the end of the dwell asks and shows no card.
    ed.tick (1000.0, sample (5000));
    ed.tick (1033.0, sample (5300));
    EXPECT_EQ (questions, 0);
    ed.tick (1066.0, sample (5601));
    EXPECT_EQ (questions, 1);
    EXPECT_FALSE (p.overlay().isVisible());
    for (std::uint32_t ms = 5634; ms < 7000; ms += 33)
        ed.tick (1100.0, sample (ms));
    EXPECT_FALSE (p.overlay().isVisible());

    // The window goes: the card shows a dwell later.
    onTop = true;
    ed.tick (1133.0, sample (7000));
    ed.tick (1166.0, sample (7601));
    ed.tick (1200.0, sample (8202));
    ASSERT_TRUE (p.overlay().isVisible());
    EXPECT_EQ (p.overlay().text, p.knob (3).getTooltip());

    // Shown, the question is asked on every tick; a window coming over the pointer hides the card.
    const int before = questions;
    ed.tick (1233.0, sample (8235));
    EXPECT_EQ (questions, before + 1);
    EXPECT_TRUE (p.overlay().isVisible());
    onTop = false;
    ed.tick (1266.0, sample (8268));
    EXPECT_FALSE (p.overlay().isVisible());

    // Away from every control nothing is asked.
    const int away = questions;
    auto outside = at (ed, { -50, -50 }, 9000);
    outside.editorWindowOnTop = [&] { ++questions; return true; };
    ed.tick (1300.0, outside);
    ed.tick (1333.0, outside);
    EXPECT_EQ (questions, away);
}
