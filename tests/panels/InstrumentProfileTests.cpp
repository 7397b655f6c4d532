/*
 * Checks the profile panel from its pure row and header texts up to its pixels, tooltips and
 * repaints. The row tests call the static functions with plain values and need no panel. The
 * fixture tests store values in the processor and then render, record or refresh a hosted panel.
 * Row bounds exist only after a paint, so tests that use them render first. The last test counts
 * repaints and heap allocations, because refresh runs on the editor's tick.
 */
#include "editor/PanelHost.h"
#include "panels/PanelTestSupport.h"
#include "support/AllocationDetector.h"
#include "support/LanguageScope.h"
#include "support/ProcessorHarness.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/InstrumentProfileComponent.h"
#include "ui/text/Tooltips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using zvvell::test::HostedPanel;
using zvvell::test::ProcessorHarness;
using zvvell::testing::LanguageScope;
using zvvell::visual::Palette;
using Values = InstrumentProfileComponent::Values;

namespace
{
// What a row should show: its value as UTF-8 text, and how much of its bar is filled, from 0 to 1.
struct Expected
{
    const char* value;
    float bar;
};

// Taking the array by reference fixes its size at five, one entry per row. The last row, the note,
// has no bar, and its expected fill is 0.
void expectRows (const Values& values, const Expected (&rows)[5])
{
    for (int r = 0; r < 5; ++r)
    {
        const auto row = InstrumentProfileComponent::rowFor (r, values);
        EXPECT_EQ (row.value, juce::String::fromUTF8 (rows[r].value)) << "row " << r;
        EXPECT_EQ (row.hasBar, r < 4) << "row " << r;
        EXPECT_NEAR (row.bar, rows[r].bar, 1.0e-5f) << "row " << r;
    }
}
} // namespace

TEST (InstrumentProfileRows, ValuesAndBarsWithoutSignal)
{
    // The fields are level, dynamic range, noise floor, confidence and pitch. Confidence 37 and
    // pitch 82.4 Hz would both be shown with a signal, so it is the level alone that turns them
    // into "--" and WAITING.
    const Values silence { -90.0f, 0.0f, -90.0f, 37.0f, 82.4f };
    expectRows (silence, { { "-90.0 dB", 0.0f }, { "0.0 dB", 0.0f }, { "-90.0 dB", 0.0f }, { "--", 0.0f }, { "WAITING", 0.0f } });

    // -72 is still no signal: stability and note wait, the level shows what it is.
    expectRows ({ -72.0f, 4.0f, -60.0f, 37.0f, 82.4f },
                { { "-72.0 dB", 0.25f }, { "4.0 dB", 4.0f / 30.0f }, { "-60.0 dB", 0.6f }, { "--", 0.0f }, { "WAITING", 0.0f } });

    // Comes after the English checks because it switches the language for what follows. Only the
    // waiting word differs; the numbers keep their decimal point.
    LanguageScope portuguese (1);
    expectRows (silence, { { "-90.0 dB", 0.0f }, { "0.0 dB", 0.0f }, { "-90.0 dB", 0.0f }, { "--", 0.0f }, { "AGUARDANDO", 0.0f } });
}

TEST (InstrumentProfileRows, ValuesAndBarsWithSignal)
{
    // The level bar spans -90 to -18 dB, the dynamic range 0 to 30 dB and the noise floor -90 to
    // -40 dB: here 72 / 72, 15 / 30 and 25 / 50. The confidence bar keeps the unrounded 0.6244
    // although the text is rounded to 62.4%.
    expectRows ({ -18.0f, 15.0f, -65.0f, 62.44f, 41.2f },
                { { "-18.0 dB", 1.0f }, { "15.0 dB", 0.5f }, { "-65.0 dB", 0.5f }, { "62.4%", 0.6244f }, { "E0  41.2 Hz", 0.0f } });

    // Full bars stay full above their ends; a tiny negative reading is "0.0", never "-0.0".
    expectRows ({ -3.0f, 45.0f, -20.0f, 100.0f, 440.0f },
                { { "-3.0 dB", 1.0f }, { "45.0 dB", 1.0f }, { "-20.0 dB", 1.0f }, { "100.0%", 1.0f }, { "A3  440.0 Hz", 0.0f } });
    EXPECT_EQ (InstrumentProfileComponent::rowFor (0, { -0.04f, 0.0f, -90.0f, 0.0f, 0.0f }).value, "0.0 dB");

    // The note needs a pitch above 20 Hz; with pitch 0 the stability still shows its value.
    EXPECT_EQ (InstrumentProfileComponent::rowFor (4, { -30.0f, 5.0f, -70.0f, 12.0f, 20.0f }).value, "WAITING");
    // Octaves are counted with 440 Hz as A3. 20.1 Hz is note number 15.6, which rounds to 16, an E
    // four octaves and a fourth below it. Exactly 20 Hz above still waits, so the limit itself is
    // excluded.
    EXPECT_EQ (InstrumentProfileComponent::rowFor (4, { -30.0f, 5.0f, -70.0f, 12.0f, 20.1f }).value, "E-1  20.1 Hz");
    EXPECT_EQ (InstrumentProfileComponent::rowFor (3, { -30.0f, 5.0f, -70.0f, 12.0f, 0.0f }).value, "12.0%");

    LanguageScope portuguese (1);
    // Labels do not depend on the readings, so default values are enough here.
    EXPECT_EQ (InstrumentProfileComponent::rowFor (0, {}).label, juce::String::fromUTF8 ("NÍVEL DE ENTRADA"));
    EXPECT_EQ (InstrumentProfileComponent::rowFor (3, {}).label, juce::String::fromUTF8 ("ESTABILIDADE DO RASTREAMENTO"));
    EXPECT_EQ (InstrumentProfileComponent::rowFor (4, { -30.0f, 5.0f, -70.0f, 12.0f, 41.2f }).value, "E0  41.2 Hz");
}

TEST (InstrumentProfileRows, LearnedHeaderInBothLanguages)
{
    EXPECT_EQ (InstrumentProfileComponent::headerText (true), "INSTRUMENT PROFILE / LEARNED");
    EXPECT_EQ (InstrumentProfileComponent::headerText (false), "INSTRUMENT PROFILE");
    LanguageScope portuguese (1);
    EXPECT_EQ (InstrumentProfileComponent::headerText (true), "PERFIL DO INSTRUMENTO / APRENDIDO");
    EXPECT_EQ (InstrumentProfileComponent::headerText (false), "PERFIL DO INSTRUMENTO");
}

//==============================================================================
struct ProfileFixture : ::testing::Test
{
    // The harness must come first: the reference and the view are initialised from it in this
    // order.
    ProcessorHarness harness;
    ZVVellAudioProcessor& processor = *harness.processor;
    HostedPanel<InstrumentProfileComponent> view { 334, 412, 1.0f, processor };
    InstrumentProfileComponent& panel = view.panel;
};

TEST_F (ProfileFixture, RowsAndHoverAtScaleOne)
{
    const auto panelText = panel.getTooltipAt ({ 5, 5 });
    EXPECT_TRUE (panelText.startsWith ("INSTRUMENT PROFILE / TELEMETRY\n"));
    // The point lies in row 2, but the rows are laid out while painting, so until then the panel's
    // own tooltip answers.
    EXPECT_EQ (panel.getTooltipAt ({ 100, 176 }), panelText) << "before the first paint";

    view.render();

    for (int r = 0; r < 5; ++r)
        EXPECT_EQ (panel.getRowBounds (r), juce::Rectangle<int> (15, 62 + 52 * r, 304, 52)) << r;

    // (176 - 62) / 52 is 2.19, so this point falls in row 2.
    EXPECT_EQ (panel.getTooltipAt ({ 100, 176 }), zvvell::tooltips::profileMetric (2));
    EXPECT_EQ (panel.getTooltipAt ({ 15, 62 }), zvvell::tooltips::profileMetric (0));
    // The rows end at 62 + 5 * 52 = 322, and a rectangle's bottom edge is exclusive, so y 322 is
    // the first line outside them.
    EXPECT_EQ (panel.getTooltipAt ({ 100, 322 }), panelText) << "the LEARN TONE area below the rows";

    LanguageScope portuguese (1);
    // The text is looked up at the time of the call: the new language shows without another paint.
    EXPECT_EQ (panel.getTooltipAt ({ 100, 176 }), zvvell::tooltips::profileMetric (2));
    EXPECT_TRUE (panel.getTooltipAt ({ 5, 5 }).startsWith ("INSTRUMENT PROFILE / TELEMETRIA\n"));
}

TEST_F (ProfileFixture, BarPixelsFollowTheValues)
{
    // Row 1's bar runs from x 188.28, 128.72 px wide, on y 163.6 .. 166.
    processor.inputLevelDb.store (-30.0f);
    // 15 dB of 30 fills half the bar, up to about x 252.6. That puts x 220 in the filled part and
    // x 285 in the empty track.
    processor.dynamicRangeDb.store (15.0f);
    auto image = view.render();
    const auto filled = zvvell::test::opaquePixel (image, 220, 164);
    const auto track = zvvell::test::opaquePixel (image, 285, 164);
    EXPECT_GT (filled.getGreen(), track.getGreen() + 60);
    EXPECT_LE (zvvell::test::channelDistance (track, Palette::ledOff), 12);

    // With an empty bar, the pixel that was lit before must show the track colour.
    processor.dynamicRangeDb.store (0.0f);
    image = view.render();
    EXPECT_LE (zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 220, 164), Palette::ledOff), 12);
}

TEST_F (ProfileFixture, PaintedTextsAndLearnedHeader)
{
    // The level has to be above the gate, or the note and the confidence would not be painted.
    processor.inputLevelDb.store (-24.0f);
    processor.detectedPitchHz.store (41.2f);
    processor.pitchConfidence.store (80.0f);
    auto canvas = view.record();

    // The recorded text is looked up with one space between note and frequency, where rowFor
    // returns two.
    const auto note = canvas->context.findText ("E0 41.2 Hz");
    ASSERT_TRUE (note.has_value());
    EXPECT_EQ (note->colour, Palette::magenta);
    EXPECT_EQ (canvas->context.findText ("80.0%")->colour, Palette::coldWhite);
    const auto plain = view.render();

    // The labels and the header sit in the cached layer: record what goes into it.
    const auto staticParts = [this]
    {
        auto parts = std::make_unique<zvvell::test::RecordingCanvas> (panel.getWidth(), panel.getHeight());
        panel.paintStaticParts (parts->g);
        return parts;
    };
    auto parts = staticParts();
    EXPECT_EQ (parts->context.findText ("DETECTED NOTE")->colour, Palette::mutedText);
    EXPECT_TRUE (parts->context.findText ("INSTRUMENT PROFILE").has_value());

    processor.learnedProfileReady.store (true);
    parts = staticParts();
    EXPECT_TRUE (parts->context.findText ("INSTRUMENT PROFILE / LEARNED").has_value());
    // The plain header is the beginning of the learned one, so this check relies on findText
    // matching whole texts and not parts of them.
    EXPECT_FALSE (parts->context.findText ("INSTRUMENT PROFILE").has_value());
    // The flag alone must renew the cached layer: nothing calls refresh between the two
    // renderings.
    EXPECT_FALSE (zvvell::test::imagesIdentical (plain, view.render())) << "the plate is highlighted";
}

// The editor's tick: a panel whose readings read the same is not repainted (in silence the panel
// costs nothing), a reading that changes repaints the rows, a new header the whole panel.
TEST_F (ProfileFixture, RefreshRepaintsOnlyWhatWouldReadDifferently)
{
    // The window takes ownership of the recorder, so this raw pointer is valid only until the
    // cached image is replaced at the end of the test. The panel sits at the window's origin, so
    // recorded areas compare directly with panel and row bounds.
    auto* repaints = new zvvell::test::RepaintRecorder();
    view.window.setCachedComponentImage (repaints);
    // JUCE ignores repaints of a component that is not visible, and the recorder would see none.
    view.window.setVisible (true);
    processor.inputLevelDb.store (-24.0f);
    processor.detectedPitchHz.store (41.2f);
    view.render(); // lays out the rows

    panel.refresh();
    EXPECT_EQ (repaints->region, panel.getBounds()) << "the first refresh paints everything";

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<int> rows; // the rows that read differently afterwards
    };

    // The steps build on each other, so their order matters. -24.04 still reads "-24.0", while
    // -23.9 does not. The first NaN moves the level from "-80.0" to "-90.0"; the second changes
    // nothing, which a comparison of raw values would get wrong, as NaN never equals itself.
    const Step steps[] = {
        { "nothing changed", [] {}, {} },
        { "a change below the shown tenth", [&] { processor.inputLevelDb.store (-24.04f); }, {} },
        { "the level reads differently", [&] { processor.inputLevelDb.store (-23.9f); }, { 0 } },
        { "the note moves a tenth of a hertz", [&] { processor.detectedPitchHz.store (41.3f); }, { 4 } },
        { "the level falls below the gate: stability and note read '--' and WAITING",
          [&] { processor.inputLevelDb.store (-80.0f); processor.pitchConfidence.store (10.0f); }, { 0, 3, 4 } },
        { "confidence moves again in silence: the row reads '--' either way", [&] { processor.pitchConfidence.store (60.0f); }, {} },
        { "a NaN level reads as silence", [&] { processor.inputLevelDb.store (NAN); }, { 0 } },
        { "another NaN", [&] { processor.inputLevelDb.store (NAN); }, {} },
        { "the noise floor alone", [&] { processor.noiseFloorDb.store (-60.0f); }, { 2 } },
    };

    for (const auto& step : steps)
    {
        repaints->reset();
        step.change();
        panel.refresh();

        // Each changed row is expected to cause exactly one repaint, so the count equals the
        // number of rows.
        EXPECT_EQ (repaints->count, (int) step.rows.size()) << step.what;

        for (const auto r : step.rows)
            EXPECT_TRUE (repaints->region.contains (panel.getRowBounds (r))) << step.what << ", row " << r;

        // The region is a single rectangle: for rows 0, 3 and 4 it also spans the rows between
        // them, so neighbours can be checked only when one row changes.
        if (step.rows.size() == 1)
        {
            for (int r = 0; r < InstrumentProfileComponent::numRows; ++r)
            {
                if (r != step.rows.front())
                {
                    // Rows touch each other, so a repaint may reach up to two pixels past its row
                    // without counting as a repaint of the neighbour.
                    EXPECT_FALSE (repaints->region.reduced (0, 2).intersects (panel.getRowBounds (r))) << step.what << ", row " << r;
                }
            }
        }

        if (! step.rows.empty())
        {
            EXPECT_GT (repaints->region.getY(), 0) << step.what << ": the header is not repainted";
        }
    }

    repaints->reset();
    processor.learnedProfileReady.store (true);
    panel.refresh();
    EXPECT_EQ (repaints->region, panel.getBounds()) << "the learned header repaints the panel";

    repaints->reset();
    EXPECT_EQ (zvvell::test::countAllocations ([&] { panel.refresh(); }), 0u);
    processor.inputLevelDb.store (-12.0f);
    // Even a refresh that finds three changed rows must not allocate, so it cannot build new
    // strings on the heap to compare them.
    EXPECT_EQ (zvvell::test::countAllocations ([&] { panel.refresh(); }), 0u);
    // The count runs since the last reset and includes the unchanged refresh, which must have
    // added nothing.
    EXPECT_EQ (repaints->count, 3) << "the signal is back: level, stability and note read again";

    // Destroys the recorder; repaints must not be used after this.
    view.window.setCachedComponentImage (nullptr);
}
