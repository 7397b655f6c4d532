/*
 * Drives a bass meter panel with band, spectrum and input levels written straight into the
 * processor, then checks its smoothing, texts, layout, hover help and drawing. Band and spectrum
 * values reach the screen through advanceMeters, which eases the shown values one tick at a time,
 * so a test sets its targets, ticks, then reads or paints. Painting also fixes the row and
 * spectrum areas that hover lookups use, so the layout test renders first. The text tests need no
 * panel, because they call static functions with plain numbers.
 */
#include "panels/PanelTestSupport.h"
#include "support/AllocationDetector.h"
#include "support/LanguageScope.h"
#include "support/ProcessorHarness.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/BassVisionComponent.h"
#include "ui/text/Tooltips.h"

#include <gtest/gtest.h>

using zvvell::test::HostedPanel;
using zvvell::test::ProcessorHarness;
using zvvell::testing::LanguageScope;
using zvvell::visual::Palette;

namespace
{
// Member order matters: the harness makes the processor, the reference binds to it, and the view
// is built last from that reference. Destruction runs the other way, so the panel goes before the
// processor it reads.
struct BassVisionFixture : ::testing::Test
{
    ProcessorHarness harness;
    ZVVellAudioProcessor& processor = *harness.processor;
    HostedPanel<BassVisionComponent> view { 366, 502, 1.0f, processor };
    BassVisionComponent& panel = view.panel;

    // Sets the same target for all bands, so a test may read whichever meter index it likes. The
    // shown levels stay where they are until the panel ticks.
    void setBands (float value)
    {
        for (auto& band : processor.bandLevels)
            band.store (value);
    }

    // Each tick closes 24% of the gap between the shown level and its target, so 0.76^n of the gap
    // is left after n ticks. After 80 or more, the level has settled.
    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            panel.advanceMeters();
    }
};
} // namespace

//==============================================================================
TEST_F (BassVisionFixture, MetersRiseAndPeaksFallTickByTick)
{
    setBands (1.0f);
    processor.spectrum[10].store (1.0f);

    panel.advanceMeters();
    // From 0 toward 1 the first step is 0.24, and the second adds 0.24 of the remaining 0.76,
    // giving 0.4224. Spectrum points ease by 0.3 instead: 0.3, then 0.3 + 0.7 * 0.3 = 0.51.
    EXPECT_FLOAT_EQ (panel.getMeterLevel (0), 0.24f);
    EXPECT_FLOAT_EQ (panel.getMeterPeak (0), 0.24f) << "the peak follows the level up at once";
    EXPECT_FLOAT_EQ (panel.getSpectrumPoint (10), 0.3f);
    EXPECT_FLOAT_EQ (panel.getSpectrumPoint (11), 0.0f);

    panel.advanceMeters();
    EXPECT_FLOAT_EQ (panel.getMeterLevel (4), 0.4224f);
    EXPECT_FLOAT_EQ (panel.getMeterPeak (4), 0.4224f);
    EXPECT_FLOAT_EQ (panel.getSpectrumPoint (10), 0.51f);

    // Back to silence: the level decays by 0.76 a tick, the peak by 0.0055 until the level is above it.
    setBands (0.0f);
    float level = 0.4224f, peak = 0.4224f;

    // The peak needs about 77 ticks (0.4224 / 0.0055) to come down, so 200 ticks cover both its
    // straight fall and the stretch where it rests on the level.
    for (int tick = 0; tick < 200; ++tick)
    {
        panel.advanceMeters();
        level *= 0.76f;
        // The peak is held against the level of the same tick, so the level must be updated first.
        peak = std::max (peak - 0.0055f, level);
        ASSERT_NEAR (panel.getMeterLevel (2), level, 1.0e-6f) << tick;
        ASSERT_NEAR (panel.getMeterPeak (2), peak, 1.0e-5f) << tick;
        ASSERT_GE (panel.getMeterPeak (2), panel.getMeterLevel (2));
    }

    EXPECT_NEAR (panel.getMeterPeak (2), 0.0f, 1.0e-6f);
}

TEST_F (BassVisionFixture, TickAllocatesNothingAfterWarmUp)
{
    setBands (0.6f);
    // The first tick runs uncounted, so one-time set-up does not show up as an allocation of the
    // steady state.
    panel.advanceMeters();
    EXPECT_EQ (zvvell::test::countAllocations ([&] { panel.advanceMeters(); }), 0u);
}

//==============================================================================
TEST (BassVisionTexts, StateWordAndDecibelsAtTheirThresholds)
{
    // Each threshold belongs to the lower word: 0.38 is still SOFT and 0.3801 is BALANCED. The
    // decibel column is level * 60 - 72, so 0.65 gives 39 - 72 = -33.0 dB.
    struct Case { float level; const char* english; const char* portuguese; bool hot; const char* db; };
    const Case cases[] = {
        { 0.0f, "SOFT", "SUAVE", false, "-72.0 dB" },
        { 0.38f, "SOFT", "SUAVE", false, "-49.2 dB" },
        { 0.3801f, "BALANCED", "EQUILIBRADO", false, "-49.2 dB" },
        { 0.65f, "BALANCED", "EQUILIBRADO", false, "-33.0 dB" },
        { 0.6501f, "STRONG", "FORTE", false, "-33.0 dB" },
        { 0.84f, "STRONG", "FORTE", false, "-21.6 dB" },
        { 0.8401f, "HOT", "QUENTE", true, "-21.6 dB" },
        { 1.0f, "HOT", "QUENTE", true, "-12.0 dB" },
        { 1.2f, "HOT", "QUENTE", true, "0.0 dB" },          // rounds to zero: never "-0.0"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (BassVisionComponent::stateWord (c.level), c.english);
        EXPECT_EQ (BassVisionComponent::isHot (c.level), c.hot);
        EXPECT_EQ (BassVisionComponent::levelText (c.level), c.db);

        // The scope ends with each pass of the loop, so the next case starts in English again.
        LanguageScope portuguese (1);
        EXPECT_EQ (BassVisionComponent::stateWord (c.level), juce::String::fromUTF8 (c.portuguese));
        EXPECT_EQ (BassVisionComponent::levelText (c.level), c.db);
    }
}

TEST (BassVisionTexts, SegmentCounts)
{
    // The count stays at 14 for narrow or empty widths. In between it depends on width over scale,
    // so 100 px at scale 1 and 200 px at scale 2 both give 19.
    EXPECT_EQ (BassVisionComponent::segmentCount (300.0f, 1.0f), 26);
    EXPECT_EQ (BassVisionComponent::segmentCount (60.0f, 1.0f), 14);
    EXPECT_EQ (BassVisionComponent::segmentCount (100.0f, 1.0f), 19);
    EXPECT_EQ (BassVisionComponent::segmentCount (200.0f, 2.0f), 19);
    EXPECT_EQ (BassVisionComponent::segmentCount (60.0f, 0.55f), 15) << "4 px is the shortest step";
    EXPECT_EQ (BassVisionComponent::segmentCount (0.0f, 1.0f), 14);
}

//==============================================================================
TEST_F (BassVisionFixture, LayoutAndHoverAtScaleOne)
{
    view.render();

    // Rows are 57.634 px high with a 4 px gap, hence the 61.634 px pitch. Rounding each row from
    // its exact position keeps the error from adding up down the panel.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (panel.getRowBounds (i), juce::Rectangle<float> (14.0f, 61.0f + 61.634f * (float) i, 338.0f, 57.634f)
                                               .toNearestInt()) << i;

    EXPECT_EQ (panel.getSpectrumBounds(), juce::Rectangle<int> (14, 372, 338, 116));

    // Row 3 starts at 61 + 3 * 61.634, about 246, and ends near 304, so y 274 falls inside it.
    EXPECT_EQ (panel.getTooltipAt ({ 100, 274 }), zvvell::tooltips::bassBand (3));
    EXPECT_EQ (panel.getTooltipAt ({ 14, 61 }), zvvell::tooltips::bassBand (0)) << "top-left corner is inside";
    EXPECT_EQ (panel.getTooltipAt ({ 352, 100 }), panel.getTooltipAt ({ 5, 5 })) << "right edge is outside";
    EXPECT_TRUE (panel.getTooltipAt ({ 100, 400 }).startsWith ("SPECTRUM / CONTINUOUS MAP\n"));
    EXPECT_TRUE (panel.getTooltipAt ({ 5, 5 }).startsWith ("BASS VISION / LIVE ANALYSIS\n"));

    LanguageScope portuguese (1);
    EXPECT_EQ (panel.getTooltipAt ({ 100, 274 }), zvvell::tooltips::bassBand (3));
    EXPECT_TRUE (panel.getTooltipAt ({ 100, 400 }).startsWith (juce::String::fromUTF8 ("SPECTRUM / MAPA CONTÍNUO\n")));
    EXPECT_TRUE (panel.getTooltipAt ({ 5, 5 }).contains (juce::String::fromUTF8 ("O QUE É: Divide o baixo")));
}

TEST_F (BassVisionFixture, HoverBeforeTheFirstPaintGivesThePanelText)
{
    const auto panelText = panel.getTooltipAt ({ 5, 5 });
    EXPECT_TRUE (panelText.startsWith ("BASS VISION / LIVE ANALYSIS\n"));
    // No areas exist before a paint, so points that would hit row 3 and the spectrum fall back to
    // the panel's own text.
    EXPECT_EQ (panel.getTooltipAt ({ 100, 274 }), panelText);
    EXPECT_EQ (panel.getTooltipAt ({ 100, 400 }), panelText);
}

TEST_F (BassVisionFixture, MeterLightsSegmentsForTheLevelAndDrawsThePeak)
{
    // Row 0 at scale 1: the meter runs from x 142, 138 px wide, y 80 to 99.6, in 26 segments
    // 4.35 px long with 1 px gaps; half the level lights 13 of them.
    setBands (0.5f);
    ticks (120);
    const auto image = view.render();
    const auto lit = zvvell::test::opaquePixel (image, 208, 90);   // segment 12
    const auto unlit = zvvell::test::opaquePixel (image, 213, 90); // segment 13

    EXPECT_GT (lit.getGreen(), 150);
    EXPECT_LE (zvvell::test::channelDistance (unlit, Palette::ledOff), 12);

    auto canvas = view.record();
    EXPECT_EQ (canvas->context.findText ("BALANCED")->colour, Palette::cyan);
    EXPECT_TRUE (canvas->context.findText ("-42.0 dB").has_value());

    // The peak mark stays at the old level while the level falls.
    setBands (0.0f);
    ticks (3);
    const auto falling = view.render();
    // After three ticks the level is down to about 0.22 but the peak only to 0.5 - 3 * 0.0055 =
    // 0.4835, which puts the mark near x 208. Row 79 lies just above the meter, so no lit segment
    // can be mistaken for it.
    const auto peakX = (int) (142.0f + panel.getMeterPeak (0) * 138.0f);
    EXPECT_GT (falling.getPixelAt (peakX, 79).getAlpha(), 0);
    EXPECT_GT (zvvell::test::opaquePixel (falling, peakX, 79).getRed(), 120) << "a light line above the meter";
}

TEST_F (BassVisionFixture, HotBandDrawsItsWordInTheAlertColour)
{
    setBands (1.0f);
    ticks (80);
    auto canvas = view.record();
    ASSERT_TRUE (canvas->context.findText ("HOT").has_value());
    EXPECT_EQ (canvas->context.findText ("HOT")->colour, Palette::magenta);

    LanguageScope portuguese (1);
    canvas = view.record();
    EXPECT_TRUE (canvas->context.findText ("QUENTE").has_value());

    // The header and band names sit in the cached layer: record what goes into it.
    zvvell::test::RecordingCanvas staticParts (panel.getWidth(), panel.getHeight());
    panel.paintStaticParts (staticParts.g);
    // Either letter case is accepted, since the header may be upper-cased before it is drawn.
    EXPECT_TRUE (staticParts.context.findText (juce::String::fromUTF8 ("ANÁLISE DE TIMBRE / AO VIVO")).has_value()
                 || staticParts.context.findText (juce::String::fromUTF8 ("ANÁLISE DE TIMBRE / AO VIVO").toUpperCase()).has_value());
    EXPECT_TRUE (staticParts.context.findText (juce::String::fromUTF8 ("MÉDIO-GRAVE")).has_value());
    EXPECT_TRUE (staticParts.context.findText ("600 Hz-2.5 kHz").has_value());
}

TEST_F (BassVisionFixture, NoInputLinesAtMinus72Only)
{
    // The input level is read when painting, so these cases need no ticks.
    processor.inputLevelDb.store (-72.0f);
    auto silent = view.record();
    const auto waiting = silent->context.findText ("WAITING FOR BASS INPUT");
    ASSERT_TRUE (waiting.has_value());
    EXPECT_EQ (waiting->colour, Palette::cyan.withAlpha (0.58f));
    EXPECT_NEAR (waiting->bounds.getCentreX(), 183.0f, 2.0f);
    EXPECT_NEAR (waiting->bounds.getCentreY(), 436.0f, 6.0f);
    EXPECT_TRUE (silent->context.findText ("CHECK AUDIO DEVICE AND INPUT CHANNEL").has_value());

    processor.inputLevelDb.store (-71.9f);
    auto playing = view.record();
    EXPECT_FALSE (playing->context.findText ("WAITING FOR BASS INPUT").has_value());
    EXPECT_FALSE (playing->context.findText ("CHECK AUDIO DEVICE AND INPUT CHANNEL").has_value());

    // The pixels around the notice differ between the two.
    processor.inputLevelDb.store (-72.0f);
    const auto a = view.render();
    processor.inputLevelDb.store (-71.9f);
    const auto b = view.render();
    // Both images share the same meters and spectrum, so differences in this strip come from the
    // notice alone.
    EXPECT_GT (zvvell::test::countDifferentPixels (a, b, { 100, 426, 166, 22 }), 40);

    LanguageScope portuguese (1);
    processor.inputLevelDb.store (-90.0f);
    silent = view.record();
    EXPECT_TRUE (silent->context.findText ("AGUARDANDO ENTRADA DO BAIXO").has_value());
    EXPECT_TRUE (silent->context.findText ("VERIFIQUE O DISPOSITIVO E O CANAL DE ENTRADA").has_value());
}
