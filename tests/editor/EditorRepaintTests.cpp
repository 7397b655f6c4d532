#include "editor/EditorProbe.h"
#include "support/AnalysisFeeds.h"
#include "support/ImageProbes.h"
#include "support/RecordingPeer.h"

#include "ui/editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using zvvell::testing::feedSilence;
using RecordedEditor = zvvell::testing::OnRecordingDesktop<ZVVellAudioProcessorEditor>;

// An editor in a window that records what each tick asks to repaint, with its window image kept up
// to date the way the window keeps it: a full paint once, then only the repainted regions.
struct WindowedEditor
{
    WindowedEditor()
    {
        feedSilence (processor);
        editor.setSize (zvvell::editor::defaultWidth, zvvell::editor::defaultHeight);
        peer = &editor.show();
        window = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        tick();
        peer->paintEverything (window);
    }

    void tick()
    {
        now += 33.0;
        editor.tick (now, {});
    }

    bool pendingTouches (const juce::Component& c) const
    {
        return peer->pendingRegion().intersects (c.getBoundsInParent());
    }

    ZVVellAudioProcessor processor;
    RecordedEditor editor { processor };
    EditorProbe probe { editor };
    zvvell::testing::RecordingPeer* peer = nullptr;
    juce::Image window;
    double now = 1000.0;
};

// In silence nothing the profile, the tuner or the knobs show changes, so ticks ask none of them to
// repaint; each repaints once what it shows changes.
TEST (EditorRepaints, PanelsThatReadTheProcessorRepaintOnlyWhenWhatTheyShowChanges)
{
    WindowedEditor w;
    auto& p = w.probe;

    for (int i = 0; i < 3; ++i)
        w.tick();
    w.peer->paintPending (w.window);

    for (int i = 0; i < 8; ++i)
    {
        w.tick();
        EXPECT_FALSE (w.pendingTouches (p.profile())) << i;
        EXPECT_FALSE (w.pendingTouches (p.tuner())) << i;
        for (int k = 0; k < 6; ++k)
            EXPECT_FALSE (w.pendingTouches (p.knob (k))) << i << " knob " << k;
    }

    // A new noise floor: only the noise row of the profile, not the whole panel.
    w.peer->clearPending();
    w.processor.noiseFloorDb = -61.0f;
    w.tick();
    const auto profile = p.profile().getBoundsInParent();
    const auto inProfile = w.peer->pendingRegion().getBounds().getIntersection (profile);
    EXPECT_FALSE (inProfile.isEmpty());
    EXPECT_LT (inProfile.getHeight(), profile.getHeight() / 3);
    EXPECT_TRUE (inProfile.intersects (p.profile().getRowBounds (2) + profile.getPosition()));

    // A NaN that stays a NaN is no change.
    w.processor.dynamicRangeDb = std::numeric_limits<float>::quiet_NaN();
    w.tick();
    w.peer->clearPending();
    w.tick();
    EXPECT_FALSE (w.pendingTouches (p.profile()));

    // A playing note: the tuner shows it, the knobs glow.
    w.peer->clearPending();
    w.processor.inputLevelDb = -20.0f;
    w.processor.detectedPitchHz = 55.0f;
    w.tick();
    EXPECT_TRUE (w.pendingTouches (p.tuner()));
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE (w.pendingTouches (p.knob (k))) << k;

    // A new reading leaves the tuner's power button alone.
    {
        auto* power = p.tuner().getChildComponent (0);
        ASSERT_NE (power, nullptr);
        w.peer->clearPending();
        w.processor.detectedPitchHz = 61.7f;
        w.tick();
        EXPECT_TRUE (w.pendingTouches (p.tuner()));
        EXPECT_FALSE (w.peer->pendingRegion().intersects (power->getBoundsInParent() + p.tuner().getPosition()));
    }

    // A glow change too small to see does not repaint the knobs; the look still has the exact glow.
    w.peer->clearPending();
    w.processor.inputLevelDb = -20.3f;
    w.tick();
    EXPECT_FLOAT_EQ (p.lookAndFeel().inputGlow, (60.0f - 20.3f) / 60.0f);
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE (w.pendingTouches (p.knob (k))) << k;

    // The tuner switched off through the stored property: repainted once, then left alone.
    w.peer->clearPending();
    w.processor.setStateProperty ("uiTunerDisplayEnabled", false);
    w.tick();
    EXPECT_TRUE (w.pendingTouches (p.tuner()));
    EXPECT_FALSE (p.tuner().getPowerButton().getToggleState());
    w.peer->clearPending();
    w.processor.detectedPitchHz = 61.0f;
    w.tick();
    EXPECT_FALSE (w.pendingTouches (p.tuner()));
}

// Whatever the ticks leave out of their repaints, the window painted region by region shows the
// same picture as a full paint of the same moment in the profile and tuner areas, and one that
// differs by no visible step in the knob areas.
TEST (EditorRepaints, WindowPaintedTickByTickMatchesAFullPaint)
{
    WindowedEditor w;
    auto& p = w.probe;
    auto& proc = w.processor;

    const std::vector<std::function<void()>> steps {
        [] {},
        [&] { proc.inputLevelDb = -18.0f; proc.detectedPitchHz = 41.2f; proc.pitchConfidence = 90.0f; },
        [&] { proc.dynamicRangeDb = 12.0f; proc.noiseFloorDb = -70.0f; },
        [&] { proc.inputLevelDb = -17.8f; },
        [&] { proc.learnedProfileReady = true; },
        [&] { proc.detectedPitchHz = std::numeric_limits<float>::infinity(); },
        [&] { proc.setStateProperty ("uiTunerDisplayEnabled", false); },
        [&] { proc.inputLevelDb = -40.0f; proc.detectedPitchHz = 98.0f; },
        [&] { proc.setStateProperty ("uiTunerDisplayEnabled", true); },
        [&] { feedSilence (proc); },
    };

    for (size_t i = 0; i < steps.size(); ++i)
    {
        steps[i]();
        w.tick();
        w.peer->paintPending (w.window);

        auto full = juce::Image (juce::Image::ARGB, w.editor.getWidth(), w.editor.getHeight(), true);
        w.peer->paintEverything (full);

        for (auto* c : std::initializer_list<juce::Component*> { &p.profile(), &p.tuner(), &p.footer(), &p.topNavigation() })
            EXPECT_EQ (zvvell::test::countDifferentPixels (w.window, full, c->getBoundsInParent()), 0)
                << "step " << i << " " << c->getBoundsInParent().toString();

        // The knobs may keep a glow that differs from the exact one by less than shows.
        for (int k = 0; k < 6; ++k)
            EXPECT_LE (zvvell::test::largestChannelDifference (w.window, full, p.knob (k).getBoundsInParent()), 2)
                << "step " << i << " knob " << k;

        w.window = full;
    }
}
} // namespace

namespace
{
// The panels that stand straight on the editor's background.
std::vector<juce::Component*> panelsOnTheBackground (EditorProbe& p)
{
    return { &p.topNavigation(), &p.bassVision(), &p.profile(), &p.tuner(), &p.section(), &p.snapshots(), &p.footer() };
}
} // namespace

// The panels on the background are opaque and keep the background under their cached plates, so
// the editor does not paint it again behind them; the window must look as it does with the panels
// see-through, the background painted by the editor and each plate blended over it, at any size
// (a resize moves the panels over another part of a new background).
TEST (EditorRepaints, PanelsThatKeepTheBackgroundUnderTheirPlatesLookAsWhenTheBackgroundShowsThrough)
{
    WindowedEditor w;
    auto& p = w.probe;

    for (const auto size : { juce::Point<int> (zvvell::editor::defaultWidth, zvvell::editor::defaultHeight),
                             juce::Point<int> (zvvell::editor::maximumWidth, zvvell::editor::maximumHeight),
                             juce::Point<int> (zvvell::editor::minimumWidth, zvvell::editor::minimumHeight) })
    {
        w.editor.setSize (size.x, size.y);

        for (auto* panel : panelsOnTheBackground (p))
            ASSERT_TRUE (panel->isOpaque());

        juce::Image standing (juce::Image::ARGB, size.x, size.y, true);
        w.peer->paintEverything (standing);

        // A repaint of a part of a panel shows the same as the full paint.
        juce::Image window = standing.createCopy();
        for (auto* panel : panelsOnTheBackground (p))
            panel->repaint (panel->getLocalBounds().withTrimmedLeft (panel->getWidth() / 3).withHeight (panel->getHeight() / 2));
        w.peer->paintPending (window);

        for (auto* panel : panelsOnTheBackground (p))
            panel->setOpaque (false);

        juce::Image seeThrough (juce::Image::ARGB, size.x, size.y, true);
        w.peer->paintEverything (seeThrough);

        for (auto* panel : panelsOnTheBackground (p))
        {
            // Only the plates' rims may differ, by the rounding of one blend less.
            EXPECT_LE (zvvell::test::largestChannelDifference (standing, seeThrough, panel->getBoundsInParent()), 2)
                << size.toString() << " " << panel->getBoundsInParent().toString();
            EXPECT_EQ (zvvell::test::countDifferentPixels (window, standing, panel->getBoundsInParent()), 0)
                << size.toString() << " " << panel->getBoundsInParent().toString();
            panel->setOpaque (true);
        }
    }
}

// The Bass Vision panel repaints only the moving part of each row that changed, and the spectrum
// when its curve moves by 1/64 px or more: tick by tick, with the bands and the spectrum moving and
// then dying away, the window shows the rows exactly as a full paint of the same moment, and the
// rest of the panel within a few levels of one (a curve at most 1/128 px behind).
TEST (EditorRepaints, BassVisionPaintedTickByTickMatchesAFullPaint)
{
    constexpr int tolerance = 4;

    WindowedEditor w;
    auto& proc = w.processor;
    auto& panel = w.probe.bassVision();
    const auto panelArea = panel.getBoundsInParent();
    const auto spectrumArea = panel.getSpectrumBounds() + panel.getPosition();
    ASSERT_TRUE (panelArea.contains (spectrumArea));
    const auto rowsArea = panelArea.withBottom (spectrumArea.getY());

    int spectrumRepaints = 0;

    for (int t = 0; t < 90; ++t)
    {
        proc.inputLevelDb = t < 20 ? -20.0f : -90.0f;
        for (size_t b = 0; b < proc.bandLevels.size(); ++b)
            proc.bandLevels[b] = t < 20 ? 0.5f + 0.45f * std::sin (0.7f * (float) t + (float) b) : 0.0f;
        for (size_t i = 0; i < proc.spectrum.size(); ++i)
            proc.spectrum[i] = t < 20 ? 0.5f + 0.4f * std::sin (0.3f * (float) (t + (int) i)) : 0.0f;

        w.peer->clearPending();
        w.tick();
        if (t >= 20 && w.peer->pendingRegion().intersects (spectrumArea))
            ++spectrumRepaints;
        w.peer->paintPending (w.window);

        auto full = juce::Image (juce::Image::ARGB, w.editor.getWidth(), w.editor.getHeight(), true);
        w.peer->paintEverything (full);

        ASSERT_EQ (zvvell::test::countDifferentPixels (w.window, full, rowsArea), 0) << "tick " << t;
        ASSERT_LE (zvvell::test::largestChannelDifference (w.window, full, panelArea), tolerance) << "tick " << t;
    }

    // The dying curve stops being painted once it no longer moves visibly: not on every tick.
    EXPECT_GT (spectrumRepaints, 0);
    EXPECT_LT (spectrumRepaints, 50);
}
