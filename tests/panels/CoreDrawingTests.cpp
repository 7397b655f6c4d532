/*
 * Checks what the core component draws, partly through free functions for colours, halo bands and
 * texts, and partly by rendering a fixture's core and reading the result. A test that renders
 * usually feeds the fixture's processor, runs ticks so that the core takes the values in, then
 * renders to an image or records the drawing calls. Some tests write a model value directly after
 * the ticks, because another tick would compute it afresh. Pictures are compared in pairs that
 * differ in one respect, so no stored reference image is needed.
 */
#include "panels/CoreTestAccess.h"
#include "support/ImageProbes.h"
#include "support/LanguageScope.h"
#include "support/RecordingGraphics.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/CoreRules.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace zvvell::panels::core;
using zvvell::panels::CoreTestAccess;
using zvvell::test::CoreFixture;
using zvvell::visual::Palette;
using Access = CoreTestAccess;

// Renders the core through a recording context.
struct Recorded
{
    // The canvas takes the core's size at construction, so a Recorded is a snapshot: a state
    // change afterwards needs a new one.
    explicit Recorded (VellifyCoreComponent& core) : canvas (core.getWidth(), core.getHeight())
    {
        // Passing true makes JUCE ignore the component's own alpha, so a faded core would still be
        // recorded at full strength.
        core.paintEntireComponent (canvas.g, true);
    }

    zvvell::test::RecordingCanvas canvas;
};

// Fixes both accent rules apart from any drawing. The mode is a float that must not be rounded:
// 0.9 would round to 1 and give magenta, yet it has to stay cyan.
TEST (CoreDrawing, AccentsFollowLearningAndMode)
{
    EXPECT_EQ (panelAccent (false), Palette::magenta);
    EXPECT_EQ (panelAccent (true), Palette::cyan);

    struct Case { float mode; juce::Colour accent; };
    for (const auto& c : { Case { 0.0f, Palette::cyan }, Case { 0.9f, Palette::cyan }, Case { 1.0f, Palette::magenta },
                           Case { 2.0f, Palette::magenta }, Case { 2.7f, Palette::magenta } })
        EXPECT_EQ (modeAccent (c.mode), c.accent) << c.mode;
}

// Reads the colour back from the rendered header, since a correct accent function alone doesn't
// prove that the LED uses it.
TEST (CoreDrawing, TheHeaderLedTakesThePanelAccent)
{
    for (const bool learning : { false, true })
    {
        SCOPED_TRACE (learning);
        CoreFixture f;
        f.processor->learning = learning;
        f.ticks (1);
        const auto image = f.render();

        // Sums the 5 by 5 pixels from (12, 19) to (16, 23) instead of reading one, so a single
        // smoothed or shaded pixel doesn't decide the result. Only the balance counts: magenta
        // must win on red, cyan on green.
        int red = 0, green = 0;
        for (int y = 19; y <= 23; ++y)
            for (int x = 12; x <= 16; ++x)
            {
                red += image.getPixelAt (x, y).getRed();
                green += image.getPixelAt (x, y).getGreen();
            }

        if (learning)
            EXPECT_GT (green, red);
        else
            EXPECT_GT (red, green);
    }
}

// The signal fed at the start stays the same and only the input level moves, from -90 to -12 dB.
// The arcs must therefore obey the input level, whatever the bands hold.
TEST (CoreDrawing, BandArcsAppearOnlyWithSignal)
{
    CoreFixture f;
    f.feedSignal (0.8f);
    f.processor->inputLevelDb = -90.0f;
    f.ticks (10);
    for (auto& arc : Access::bandArcs (*f.core))
        EXPECT_TRUE (arc.isEmpty());

    f.processor->inputLevelDb = -12.0f;
    f.ticks (10);
    for (auto& arc : Access::bandArcs (*f.core))
        EXPECT_FALSE (arc.isEmpty());

    // The arcs are what the stage shows along their path: without them the picture differs there.
    const auto withArcs = f.render();
    // The bounds are taken before the paths are cleared, as an empty path has none. They limit the
    // comparison to the surroundings of this one arc.
    const auto arcBounds = Access::bandArcs (*f.core)[4].getBounds().getSmallestIntegerContainer();
    // Clearing the paths by hand works because painting draws them as they stand; a tick before
    // the next render could build them again.
    for (auto& arc : Access::bandArcs (*f.core))
        arc.clear();
    const auto withoutArcs = f.render();
    EXPECT_GT (zvvell::test::countDifferentPixels (withArcs, withoutArcs, arcBounds), 50);
}

// Compares two ways to colour the halo. The lambda blends translucent discs and strokes one by one
// at a given distance, while haloBands returns adjoining zones with one ready-mixed colour each.
// Over the same background both must agree.
TEST (CoreDrawing, EachHaloBandBlendsLikeTheRingsOverlappingThere)
{
    struct Case { float inputLevel, transient, wavePeak; };

    // The halo's rings drawn one over the other in their order, at a distance d (in units of the
    // scale) beyond the disc's edge, over a background colour.
    const auto layered = [] (float d, juce::Colour accent, const Case& c)
    {
        // The background's three channels differ, so mixed-up channels show. The same values stand
        // as literals in the filled colour further down and have to be changed together with
        // these.
        std::array<float, 3> rgb { 0.1f, 0.2f, 0.3f };
        // Each layer keeps 1 - alpha of what lies beneath it. The result depends on the order of
        // the calls, so the blocks below can't be swapped.
        const auto over = [&] (juce::Colour colour, float alpha)
        {
            alpha = juce::jlimit (0.0f, 1.0f, alpha);
            const float src[3] = { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() };
            for (std::size_t i = 0; i < 3; ++i)
                rgb[i] = rgb[i] * (1.0f - alpha) + src[i] * alpha;
        };

        // Magenta discs from the largest down. For n = 6 the edge is at 11 + 16 = 27, for n = 1 at
        // about 13.67. A point at d = 20 is covered by n = 6, 5 and 4 but not by n = 3, which ends
        // at 19.
        for (int n = 6; n >= 1; --n)
            if (d <= 11.0f + 16.0f * static_cast<float> (n) / 6.0f)
                over (Palette::magenta, (1.0f - 0.5f * static_cast<float> (n) / 6.0f) * (0.006f + 0.022f * c.inputLevel + 0.04f * c.transient));
        // Accent discs ending at 11, about 8.33 and about 5.67, blended over the magenta ones.
        for (int n = 3; n >= 1; --n)
            if (d <= 3.0f + 8.0f * static_cast<float> (n) / 3.0f)
                over (accent, (1.0f - 0.34f * static_cast<float> (n) / 3.0f) * (0.014f + 0.035f * c.wavePeak + 0.078f * c.transient));
        // A stroke is tested by the distance from its centre line. At transient 0 this one is 7
        // wide and covers 13.5 to 20.5; at transient 1 it is 16 wide and covers 9 to 25, so the
        // band borders move with the levels.
        if (std::abs (d - 17.0f) <= 0.5f * (7.0f + 9.0f * c.transient))
            over (Palette::magenta, 0.02f + 0.07f * c.inputLevel + 0.055f * c.transient);
        // This stroke widens with the wave peak instead, from 3 to 7 at peak 0 to 1 to 9 at peak
        // 1.
        if (std::abs (d - 5.0f) <= 0.5f * (4.0f + 4.0f * c.wavePeak))
            over (accent, 0.05f + 0.15f * c.wavePeak);
        return rgb;
    };

    for (const auto accent : { Palette::magenta, Palette::cyan })
        for (const auto& c : { Case { 0.0f, 0.0f, 0.0f }, Case { 0.8f, 0.3f, 0.6f }, Case { 1.0f, 1.0f, 1.0f } })
        {
            HaloBand bands[maxHaloBands];
            const int count = haloBands (accent, c.inputLevel, c.transient, c.wavePeak, bands);
            // Guards the index count - 1 below and keeps an empty result from passing with no band
            // checked.
            ASSERT_GT (count, 0);

            // The bands tile the halo from the disc's edge to its reach.
            EXPECT_EQ (bands[0].from, 0.0f);
            EXPECT_EQ (bands[count - 1].to, haloReach);

            for (int b = 0; b < count; ++b)
            {
                SCOPED_TRACE (juce::String (b) + " " + accent.toString() + " " + juce::String (c.transient));
                if (b > 0)
                {
                    // Equality is exact on purpose: a gap would leave a seam, and an overlap would
                    // blend two fills.
                    EXPECT_EQ (bands[b].from, bands[b - 1].to);
                }

                // Anywhere inside the band, one fill gives what the rings give.
                for (const float where : { 0.1f, 0.5f, 0.9f })
                {
                    // Samples at a tenth, a half and nine tenths of the width keep off the
                    // borders, where rounding could put the point in the neighbouring band.
                    const float d = bands[b].from + where * (bands[b].to - bands[b].from);
                    const auto expected = layered (d, accent, c);
                    const auto zone = bands[b].colour;
                    const float alpha = zone.getFloatAlpha();
                    // One blending step with the band's single colour. A juce::Colour holds 8 bits
                    // per channel, hence the allowance of 2.5 steps of 255 below.
                    const float filled[3] = { 0.1f * (1.0f - alpha) + zone.getFloatRed() * alpha,
                                              0.2f * (1.0f - alpha) + zone.getFloatGreen() * alpha,
                                              0.3f * (1.0f - alpha) + zone.getFloatBlue() * alpha };
                    for (std::size_t i = 0; i < 3; ++i)
                        EXPECT_NEAR (filled[i], expected[i], 2.5f / 255.0f) << d;
                }
            }
        }
}

// Where the major tick j of the level meter lies, just outside its minor ticks' inner end: clear of
// the stability meter (which shares the band of the major ticks' inner extension), of the middle
// ring's rings and of its spectrum dots.
juce::Point<int> levelTickProbe (VellifyCoreComponent& core, int j)
{
    // Ticks count clockwise from the top: sine moves right, and minus cosine moves up because y
    // grows downwards. With an outer ring 316.72 wide the radius is about 138.1, and tick 5 lies
    // at 360 x 5 / 95, about 18.9 degrees.
    const auto c = Access::core (core).getCentre();
    const float w1 = Access::outerRing (core).getWidth();
    const float r = 0.436f * w1;
    const float theta = juce::MathConstants<float>::twoPi * static_cast<float> (j) / 95.0f;
    return juce::Point<float> (c.x + r * std::sin (theta), c.y - r * std::cos (theta)).toInt();
}

// Tick j has to be lit when j / 95 does not exceed the energy. So 49 / 95 leaves tick 50 dark and
// 50 / 95 lights it, which pins the comparison as inclusive.
TEST (CoreDrawing, TheLevelMeterLightsItsTicksUpToTheEnergy)
{
    struct Case { float energy; int lastLit; };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 49.0f / 95.0f, 49 }, Case { 50.0f / 95.0f, 50 }, Case { 1.0f, 95 } })
    {
        SCOPED_TRACE (c.energy);
        CoreFixture f;
        f.feedSignal();
        f.ticks (5);
        Access::energy (*f.core) = c.energy;
        const auto image = f.render();

        // The probe radius is chosen for major ticks, so the list holds multiples of 5. Ticks 45,
        // 50 and 55 surround the two middle cases.
        for (const int j : { 5, 20, 45, 50, 55, 90 })
        {
            const auto pixel = image.getPixelAt (levelTickProbe (*f.core, j).x, levelTickProbe (*f.core, j).y);
            // A lit tick is recognised by red exceeding green by more than 80, so a grey pixel
            // counts as dark however bright it is.
            const bool lit = pixel.getRed() - pixel.getGreen() > 80;
            EXPECT_EQ (lit, j <= c.lastLit) << "tick " << j << " " << pixel.toString();
        }
    }
}

// The stability meter is seen: its ticks, in the band just outside the inner dial's opaque body,
// light up to the stability at every scale.
TEST (CoreDrawing, TheStabilityMeterLightsItsTicksUpToTheStability)
{
    struct Case { float stability; int lastLit; };
    for (const float scale : { 0.55f, 1.0f, 2.0f })
        for (const auto& c : { Case { 0.0f, 0 }, Case { 30.0f / 71.0f, 30 }, Case { 1.0f, 71 } })
        {
            SCOPED_TRACE (juce::String (scale) + " " + juce::String (c.stability));
            CoreFixture f (scale);
            f.feedSignal();
            f.ticks (5);
            Access::stability (*f.core) = c.stability;
            const auto image = f.render();

            const auto centre = Access::core (*f.core).getCentre();
            // The radius starts from the inner ring's edge, and the offset grows with the scale.
            // At scale 1 with an inner ring 260.72 wide it is 130.36 + 2.75 = 133.11.
            const float radius = 0.5f * Access::innerRing (*f.core).getWidth() + 2.75f * scale;

            // Ticks 29 and 31 lie on either side of the middle case, whose last lit tick is 30.
            for (const int k : { 7, 23, 29, 31, 38, 64 })
            {
                const float theta = juce::MathConstants<float>::twoPi * static_cast<float> (k) / 71.0f;
                const auto probe = juce::Point<float> (centre.x + radius * std::sin (theta), centre.y - radius * std::cos (theta)).toInt();
                int cyan = 0;
                // Takes the strongest cyan in a 3 by 3 square, since a thin tick can miss the
                // truncated probe pixel. At radius 133.11 neighbouring ticks are about 11.8 pixels
                // apart, so the square doesn't reach the next one.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const auto pixel = image.getPixelAt (probe.x + dx, probe.y + dy);
                        cyan = std::max (cyan, pixel.getGreen() - pixel.getRed());
                    }

                EXPECT_EQ (cyan > 60, k <= c.lastLit) << "tick " << k << " cyan " << cyan;
            }
        }
}

// The scene kept with the meters' ticks, of which a paint redraws only those whose state changed,
// matches a drawing from scratch exactly, whichever way the levels move.
TEST (CoreDrawing, TheMetersKeptInTheSceneMatchAFreshDrawing)
{
    CoreFixture f;
    f.feedSignal();
    f.ticks (5);

    // The steps mix small and large moves, in the same and in opposite directions, and include
    // both ends. From 0.2 to 0.21 the energy reaches no new tick, as 20 / 95 is about 0.2105,
    // while the stability falls from 0.9 to 0.1.
    const std::pair<float, float> steps[] = { { 0.2f, 0.9f }, { 0.21f, 0.1f }, { 0.9f, 0.5f }, { 1.0f, 1.0f }, { 0.0f, 0.0f }, { 0.47f, 0.33f } };
    for (const auto& [energy, stability] : steps)
    {
        SCOPED_TRACE (juce::String (energy) + " " + juce::String (stability));
        Access::energy (*f.core) = energy;
        Access::stability (*f.core) = stability;
        const auto kept = f.render();

        // The kept picture has to be taken before the scene is dropped. The fresh render leaves a
        // new scene behind, so the next step's kept picture starts from this step's levels.
        Access::forgetScene (*f.core);
        const auto fresh = f.render();
        EXPECT_EQ (zvvell::test::countDifferentPixels (kept, fresh, kept.getBounds()), 0);
    }
}

// Removes the outer trace and looks where the picture changes. No change may lie within the disc,
// which has to hide whatever runs beneath it.
TEST (CoreDrawing, TheDiscCoversWhatTheSceneDrawsUnderIt)
{
    CoreFixture f;
    f.feedSignal();
    f.ticks (20);
    // With an empty trace both pictures would be alike and the inside check would prove nothing.
    // The minimum for outside pixels at the end guards against a trace that exists but isn't seen.
    ASSERT_FALSE (Access::outerTrace (*f.core).isEmpty());

    const auto withTrace = f.render();
    Access::outerTrace (*f.core).clear();
    const auto withoutTrace = f.render();

    const auto core = Access::core (*f.core);
    const auto c = core.getCentre();
    // Differing pixels are counted by their distance from the centre. The disc is taken 2 pixels
    // smaller than it is, 166.36 instead of 168.36 at a width of 336.72, to leave out its smoothed
    // edge.
    int inside = 0, outside = 0;
    for (int y = 0; y < withTrace.getHeight(); ++y)
        for (int x = 0; x < withTrace.getWidth(); ++x)
            if (withTrace.getPixelAt (x, y) != withoutTrace.getPixelAt (x, y))
                ++(c.getDistanceFrom ({ static_cast<float> (x), static_cast<float> (y) }) < 0.5f * core.getWidth() - 2.0f ? inside : outside);

    EXPECT_EQ (inside, 0);
    EXPECT_GT (outside, 100);
}

// The middle cases fit 0.18 of the stage: 400 gives 72 and 500 gives 90. At 618 that would be
// 111.24, held at 92, and at 339.9 it would be 61.18, held at 68.
TEST (CoreDrawing, ReadoutWidthStaysWithinItsLimits)
{
    struct Case { float stage; float width; };
    for (const auto& c : { Case { 0.0f, 68.0f }, Case { 339.9f, 68.0f }, Case { 400.0f, 72.0f }, Case { 500.0f, 90.0f },
                           Case { 618.0f, 92.0f }, Case { 1236.0f, 92.0f } })
        EXPECT_FLOAT_EQ (readoutWidth (c.stage), c.width) << c.stage;
}

// The first row is both learning and bypassed, and must read as learning. The last row has a
// signal while bypassed, so the bypass in turn comes before the signal.
TEST (CoreDrawing, TheStateLineGivesLearningPrecedence)
{
    struct Case { bool learning; float progress; bool enabled; bool signal; const char* english; const char* portuguese; };
    const Case cases[] = {
        { true, 0.5f, false, false, "LEARNING / 50%", "APRENDENDO / 50%" },
        { true, 0.123f, true, true, "LEARNING / 12.3%", "APRENDENDO / 12.3%" },
        { false, 0.5f, true, true, "ANALYZING / SIGNAL LOCKED", "ANALISANDO / SINAL BLOQUEADO" },
        { false, 0.0f, true, false, "WAITING FOR INPUT", "AGUARDANDO ENTRADA" },
        { false, 0.0f, false, true, "BYPASSED / CLICK TO ENABLE", "DESLIGADO / CLIQUE PARA LIGAR" },
    };

    for (const auto& c : cases)
    {
        {
            // The inner block ends the English scope before the Portuguese one begins, so the two
            // never overlap.
            zvvell::testing::LanguageScope english (0);
            EXPECT_EQ (stateLine (c.learning, c.progress, c.enabled, c.signal), c.english);
        }
        zvvell::testing::LanguageScope portuguese (1);
        EXPECT_EQ (stateLine (c.learning, c.progress, c.enabled, c.signal), juce::String::fromUTF8 (c.portuguese));
    }
}

// The formats differ in their decimals: plainPercent drops a zero decimal, giving 50% but 12.3%,
// roundedPercent has none, and onePlacePercent keeps one.
TEST (CoreDrawing, NumberFormats)
{
    EXPECT_EQ (plainPercent (0.5f), "50%");
    EXPECT_EQ (plainPercent (0.123f), "12.3%");
    EXPECT_EQ (plainPercent (0.0f), "0%");
    EXPECT_EQ (roundedPercent (0.874f), "87%");
    EXPECT_EQ (roundedPercent (1.0f), "100%");
    EXPECT_EQ (onePlacePercent (0.9876f), "98.8%");
    EXPECT_EQ (decibels (-12.345f), "-12.3 dB");
    EXPECT_EQ (decibels (6.0f), "6.0 dB");
    // Values that aren't finite must not reach the reader as words. What is shown instead is left
    // open here.
    for (const auto v : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        EXPECT_FALSE (plainPercent (v).containsIgnoreCase ("nan") || plainPercent (v).containsIgnoreCase ("inf"));
        EXPECT_FALSE (decibels (v).containsIgnoreCase ("nan") || decibels (v).containsIgnoreCase ("inf"));
        EXPECT_FALSE (onePlacePercent (v).containsIgnoreCase ("nan") || roundedPercent (v).containsIgnoreCase ("inf"));
    }
}

// A small negative level or range that rounds to zero reads as zero, without a sign.
TEST (CoreDrawing, ReadoutsNeverShowMinusZero)
{
    // Each value is read both as decibels and as a fraction, so -0.04 is 0.0 dB but -4.0%. The
    // pair -0.04 and -0.05 marks where the sign returns: the first rounds to zero, the second to
    // -0.1 dB.
    const struct
    {
        float value;
        const char* db;
        const char* percent;
    } cases[] = { { -0.04f, "0.0 dB", "-4.0%" }, { -0.0f, "0.0 dB", "0.0%" }, { -0.05f, "-0.1 dB", "-5.0%" },
                  { 0.04f, "0.0 dB", "4.0%" }, { -0.0004f, "0.0 dB", "0.0%" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (decibels (c.value), c.db) << c.value;
        EXPECT_EQ (onePlacePercent (c.value), c.percent) << c.value;
    }
}

// Looks for the texts among the recorded drawing calls, going through waiting, bypassed and
// learning in one fixture. The language is fixed first because the expected texts are English.
TEST (CoreDrawing, TheDialShowsTheSwitchAndTheReadouts)
{
    zvvell::testing::LanguageScope english (0);
    CoreFixture f;
    f.feedSilence();
    f.ticks (6);

    {
        Recorded r (*f.core);
        EXPECT_TRUE (r.canvas.context.findText ("WAITING FOR INPUT").has_value());
        EXPECT_TRUE (r.canvas.context.findText ("PITCH --").has_value());
        EXPECT_TRUE (r.canvas.context.findText ("VELLIFY").has_value());
    }

    // No tick runs between the press and the recording, so the new state has to show at once.
    f.press();
    {
        Recorded r (*f.core);
        EXPECT_TRUE (r.canvas.context.findText ("BYPASSED / CLICK TO ENABLE").has_value());
    }

    f.feedSignal();
    f.processor->learning = true;
    f.processor->learnProgress = 0.5f;
    f.ticks (30);
    Recorded r (*f.core);
    EXPECT_TRUE (r.canvas.context.findText ("LEARNING / 50%").has_value());
    EXPECT_TRUE (r.canvas.context.findText ("-12.0 dB").has_value());
    EXPECT_TRUE (r.canvas.context.findText ("12.0 dB").has_value());
    EXPECT_TRUE (r.canvas.context.findText ("80.0%").has_value());
}

constexpr int margin = 40;

// The core's own paint (no clip to its bounds) into an image with a margin all round.
juce::Image paintWithMargin (VellifyCoreComponent& core)
{
    // The image starts out transparent, so whatever appears in the margin was drawn by the core.
    juce::Image image (juce::Image::ARGB, core.getWidth() + 2 * margin, core.getHeight() + 2 * margin, true);
    juce::Graphics g (image);
    // Moves the core's top left corner to (40, 40), which leaves room for drawing at negative
    // coordinates to be seen.
    g.setOrigin (margin, margin);
    core.paint (g);
    return image;
}

// Feeds values that aren't finite or are huge, with learning off and on, and then normal ones. The
// drawing must stay inside the panel and its numbers finite throughout, and the core must not
// remain stuck afterwards.
TEST (CoreDrawing, HostileAnalysisDrawsNothingOutsideAndRecovers)
{
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e9f, -1.0e9f };

    for (const float v : hostile)
    {
        SCOPED_TRACE (v);
        CoreFixture f;
        auto& p = *f.processor;
        f.feedSignal();
        f.ticks (5);

        f.feedEverywhere (v);

        for (const bool learning : { false, true })
        {
            p.learning = learning;
            f.ticks (10);

            // Around the panel the picture is the one a core with sane values draws there (the
            // plate's own shadow), so nothing of the scene leaks out.
            CoreFixture reference;
            reference.feedSignal();
            reference.processor->learning = learning;
            reference.ticks (2);
            const auto expected = paintWithMargin (*reference.core);
            const auto actual = paintWithMargin (*f.core);
            // Differences in the whole image minus those within the core's own rectangle leave the
            // differences in the margin. The inside may differ, since the two cores hold different
            // values.
            EXPECT_EQ (zvvell::test::countDifferentPixels (expected, actual, expected.getBounds())
                           - zvvell::test::countDifferentPixels (expected, actual, expected.getBounds().reduced (margin)), 0);

            Recorded r (*f.core);
            // Checks the recorded bounds as well as the picture, because a call with a NaN
            // position may simply paint nothing.
            for (const auto& op : r.canvas.context.operations())
                ASSERT_TRUE (std::isfinite (op.bounds.getX()) && std::isfinite (op.bounds.getWidth())
                             && std::isfinite (op.bounds.getY()) && std::isfinite (op.bounds.getHeight()));
            for (const auto& text : r.canvas.context.texts())
                EXPECT_FALSE (text.text.containsIgnoreCase ("nan") || text.text.containsIgnoreCase ("inf"))
                    << text.text.toStdString();
        }

        // Sane values again: the scene comes back to life.
        p.learning = false;
        p.learnProgress = 0.0f;
        p.personality.activity = 0.5f;
        f.feedSignal();
        f.ticks (200);
        // A smoothed value that once became NaN would stay NaN whatever is fed later, so finite
        // state after normal input shows that none got in.
        EXPECT_TRUE (CoreTestAccess::allFinite (*f.core));
        EXPECT_GT (Access::energy (*f.core), 0.5f);

        // The panel is opaque: its corners are covered.
        const auto image = f.render();
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 255);
    }
}
} // namespace
