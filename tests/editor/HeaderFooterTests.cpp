/*
 * Tests the editor's header and footer at three depths. Value tables drive the plain functions
 * that compose the status lines and map a level to the meter. Single panels are then painted off
 * screen in a PanelHost, where a level stored in the processor must show up in pixels or in
 * counted repaints. Last, a whole editor paints its header into a TextRecorder, so that letter
 * positions can be compared with the controls beside them. The language is shared state, so a
 * LanguageScope has to be in place before the texts under test are composed.
 */
#include "editor/EditorProbe.h"
#include "editor/PanelHost.h"
#include "support/ImageProbes.h"
#include "support/LanguageScope.h"
#include "support/ProcessorHarness.h"
#include "support/TextRecorder.h"

#include "ui/editor/FooterStatusComponent.h"
#include "ui/editor/StatusTexts.h"
#include "ui/editor/TopNavigationComponent.h"
#include "ui/look/VisualTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using zvvell::testing::LanguageScope;
using zvvell::visual::Palette;

// These index the language for LanguageScope and zvvell::locale::current: 0 gives the English
// texts in the tables below, 1 the Portuguese ones.
constexpr int english = 0;
constexpr int portuguese = 1;

struct StatusCase
{
    // Zero, negative and NaN rates all count as no rate: the header then reads AUDIO OFFLINE while
    // the footer prints 0.0 kHz.
    double sampleRate;
    // Activity starts strictly above -72 dB: the rows expect -72.0 to read WAITING and -71.9 to
    // read ACTIVE. A NaN level counts as silence.
    float levelDb;
    int language;
    // Both expected lines hold UTF-8 bytes, so the test decodes them with fromUTF8; the Portuguese
    // rows contain accented letters.
    const char* header;
    const char* footer;
};

class StatusTextTable : public ::testing::TestWithParam<StatusCase> {};

TEST_P (StatusTextTable, HeaderAndFooterLinesReadAsComposed)
{
    const auto& c = GetParam();
    // Must precede the two calls below, since they take no language argument and read the current
    // one.
    LanguageScope language (c.language);

    EXPECT_EQ (zvvell::editor::headerStatusText (c.sampleRate), juce::String::fromUTF8 (c.header));
    EXPECT_EQ (zvvell::editor::footerStatusText (c.sampleRate, zvvell::editor::inputIsActive (c.levelDb)),
               juce::String::fromUTF8 (c.footer));
}

INSTANTIATE_TEST_SUITE_P (
    RatesLevelsLanguages, StatusTextTable,
    ::testing::Values (
        StatusCase { 48000.0, -72.0f, english,
                     "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  48.0 kHz  |  32-BIT FLOAT  |  LINUX NATIVE",
                     "NATIVE DSP  /  48.0 kHz  /  AUDIO IN  WAITING" },
        StatusCase { 48000.0, -20.0f, portuguese,
                     "MOTOR DE PROCESSAMENTO ADAPTATIVO  |  V0.1.0  |  48.0 kHz  |  32-BIT FLOAT  |  LINUX NATIVO",
                     "DSP NATIVO  /  48.0 kHz  /  ENTRADA DE ÁUDIO  ATIVA" },
        StatusCase { 44100.0, -71.9f, english,
                     "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  44.1 kHz  |  32-BIT FLOAT  |  LINUX NATIVE",
                     "NATIVE DSP  /  44.1 kHz  /  AUDIO IN  ACTIVE" },
        StatusCase { 0.0, -90.0f, english,
                     "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  AUDIO OFFLINE  |  32-BIT FLOAT  |  LINUX NATIVE",
                     "NATIVE DSP  /  0.0 kHz  /  AUDIO IN  WAITING" },
        StatusCase { 0.0, -90.0f, portuguese,
                     "MOTOR DE PROCESSAMENTO ADAPTATIVO  |  V0.1.0  |  ÁUDIO OFFLINE  |  32-BIT FLOAT  |  LINUX NATIVO",
                     "DSP NATIVO  /  0.0 kHz  /  ENTRADA DE ÁUDIO  AGUARDANDO" },
        StatusCase { 96000.0, std::nanf (""), english,
                     "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  96.0 kHz  |  32-BIT FLOAT  |  LINUX NATIVE",
                     "NATIVE DSP  /  96.0 kHz  /  AUDIO IN  WAITING" },
        StatusCase { std::numeric_limits<double>::quiet_NaN(), 0.0f, english,
                     "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  AUDIO OFFLINE  |  32-BIT FLOAT  |  LINUX NATIVE",
                     "NATIVE DSP  /  0.0 kHz  /  AUDIO IN  ACTIVE" },
        StatusCase { -48000.0, 0.0f, english,
                     "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  AUDIO OFFLINE  |  32-BIT FLOAT  |  LINUX NATIVE",
                     "NATIVE DSP  /  0.0 kHz  /  AUDIO IN  ACTIVE" }));

struct MeterCase
{
    float levelDb;
    // Position on a scale from -60 to +3 dB, clamped to 0..1. For -18.34 dB that is (60 - 18.34) /
    // 63 = 0.6613; 6 dB lies past the top and gives 1.
    float proportion;
    // Whether the needle is past the hot mark. The mark lies between the rows for -6 dB (0.8571,
    // not hot) and -5 dB (0.8730, hot).
    bool hot;
    // The readout has its own limits, wider than the needle's: -90.0 to 99.9 dB. NaN and minus
    // infinity read as the lower one, plus infinity and 1.0e30 as the upper one.
    const char* readout;
};

class MeterTable : public ::testing::TestWithParam<MeterCase> {};

TEST_P (MeterTable, LevelMapsToNeedleColourAndReadout)
{
    const auto& c = GetParam();
    const auto p = zvvell::editor::meterProportion (c.levelDb);

    EXPECT_NEAR (p, c.proportion, 0.0005f);
    EXPECT_EQ (p > zvvell::editor::meterHotProportion, c.hot);
    EXPECT_EQ (zvvell::editor::levelReadoutText (c.levelDb), c.readout);
}

INSTANTIATE_TEST_SUITE_P (
    Levels, MeterTable,
    ::testing::Values (MeterCase { -90.0f, 0.0f, false, "-90.0 dB" }, MeterCase { -60.0f, 0.0f, false, "-60.0 dB" },
                       MeterCase { -18.34f, 0.6613f, false, "-18.3 dB" }, MeterCase { -6.0f, 0.8571f, false, "-6.0 dB" },
                       MeterCase { -5.0f, 0.8730f, true, "-5.0 dB" }, MeterCase { 6.0f, 1.0f, true, "6.0 dB" },
                       MeterCase { std::nanf (""), 0.0f, false, "-90.0 dB" },
                       MeterCase { std::numeric_limits<float>::infinity(), 1.0f, true, "99.9 dB" },
                       MeterCase { -std::numeric_limits<float>::infinity(), 0.0f, false, "-90.0 dB" },
                       MeterCase { 1.0e30f, 1.0f, true, "99.9 dB" }));

TEST (FooterMeterGeometry, ArcSpansTheUpperHalfAboveTheHub)
{
    // The footer's size in the default 1380 by 900 window, at scale 1, so the distances checked
    // below are plain pixels.
    const auto layout = zvvell::editor::footerLayout (1356.0f, 42.0f, 1.0f);

    EXPECT_GT (layout.radius, 0.0f);
    // The hub stands 2.5 s below the dial's bottom edge and inside the footer.
    EXPECT_NEAR (layout.centre.y, 42.0f - 4.5f, 0.001f);
    EXPECT_LT (layout.centre.y, 42.0f);

    // Screen y grows downwards, so a negative sine puts the needle's tip above the hub. The two
    // ends and the middle stand for the whole sweep.
    for (auto p : { 0.0f, 0.5f, 1.0f })
        EXPECT_LT (std::sin (zvvell::editor::meterAngle (p)), 0.0f) << p;

    // JUCE's arcs run clockwise from twelve o'clock: the span becomes -0.849 .. 0.851.
    EXPECT_NEAR (zvvell::editor::meterAngle (0.0f) + juce::MathConstants<float>::halfPi, -0.849f, 0.001f);
    EXPECT_NEAR (zvvell::editor::meterAngle (1.0f) + juce::MathConstants<float>::halfPi, 0.851f, 0.001f);
}

TEST (FooterMeterGeometry, TinyFootersKeepEveryCellNonNegative)
{
    // Sizes too small for the fixed parts, down to nothing. Subtracting margins from them could
    // turn a width, height or radius negative, so each must stop at zero.
    for (auto [w, h] : { std::pair { 0.0f, 0.0f }, std::pair { 10.0f, 3.0f }, std::pair { 40.0f, 42.0f } })
    {
        const auto layout = zvvell::editor::footerLayout (w, h, 1.0f);
        EXPECT_GE (layout.radius, 0.0f);
        EXPECT_GE (layout.statusCell.getWidth(), 0.0f);
        EXPECT_GE (layout.meterCell.getWidth(), 0.0f);
        EXPECT_GE (layout.readoutCell.getHeight(), 0.0f);
    }
}

// Member order matters: the footer refers to the harness's processor and the host to the footer.
// Destruction runs in reverse, so the host detaches the panel while it still exists.
struct FooterFixture : ::testing::Test
{
    zvvell::test::ProcessorHarness harness { 48000.0 };
    FooterStatusComponent footer { *harness.processor };
    // The host's default width of 1380 matches the scale of 1 that the tests pass to footerLayout.
    // Another width would move the painted parts away from the computed points.
    zvvell::test::PanelHost host { footer, { 12, 846, 1356, 42 } };

    // The smallest distance to the colour among the pixels around the point at the distance
    // along the needle's direction for the proportion (the line is anti-aliased).
    int distanceAlongNeedle (float proportion, float distance, juce::Colour colour)
    {
        // Layout coordinates start at the panel's own corner, as does the image from host.paint(),
        // so they serve as pixel positions without the panel's offset in the window.
        const auto layout = zvvell::editor::footerLayout (1356.0f, 42.0f, 1.0f);
        const auto angle = zvvell::editor::meterAngle (proportion);
        // Painted anew on each call, so a level stored just before the call is the one examined.
        const auto image = host.paint();
        const auto cx = juce::roundToInt (layout.centre.x + distance * std::cos (angle));
        const auto cy = juce::roundToInt (layout.centre.y + distance * std::sin (angle));
        int best = 255;

        // Searches a 3 by 3 block and keeps the closest match, because rounding and anti-aliasing
        // can put the line's full colour one pixel away from the computed point.
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                best = std::min (best, zvvell::test::channelDistance (image.getPixelAt (x, y), colour));

        return best;
    }
};

TEST_F (FooterFixture, NeedleFollowsTheLevelInItsColour)
{
    const auto layout = zvvell::editor::footerLayout (1356.0f, 42.0f, 1.0f);
    // A little over halfway from the hub to the arc, where a needle pointing elsewhere is well
    // clear of the sampled pixels.
    const auto d = 0.55f * layout.radius;

    harness.processor->inputLevelDb.store (-90.0f);
    // Each level is checked twice: its colour is present where the needle should be, and absent at
    // another position. The second check catches a needle that is drawn in a fixed place or not
    // erased.
    EXPECT_LT (distanceAlongNeedle (0.0f, d, Palette::cyan), 30);
    EXPECT_GT (distanceAlongNeedle (1.0f, d, Palette::magenta), 80);

    harness.processor->inputLevelDb.store (6.0f);
    EXPECT_LT (distanceAlongNeedle (1.0f, d, Palette::magenta), 30);
    EXPECT_GT (distanceAlongNeedle (0.0f, d, Palette::cyan), 80);

    harness.processor->inputLevelDb.store (-30.0f);
    // -30 dB is 30 dB above the scale's bottom of -60, out of 63, so the needle stands at about
    // 0.476 and is still cyan.
    EXPECT_LT (distanceAlongNeedle (30.0f / 63.0f, d, Palette::cyan), 30);
    EXPECT_GT (distanceAlongNeedle (0.0f, d, Palette::cyan), 80);
}

TEST_F (FooterFixture, LedShowsWhetherAudioArrives)
{
    const auto layout = zvvell::editor::footerLayout (1356.0f, 42.0f, 1.0f);
    const auto x = juce::roundToInt (layout.ledCell.getCentreX());
    const auto y = juce::roundToInt (layout.area.getCentreY());

    // Exactly the threshold, which still counts as silent, so the LED keeps the muted colour.
    harness.processor->inputLevelDb.store (-72.0f);
    EXPECT_LT (zvvell::test::channelDistance (host.paint().getPixelAt (x, y), Palette::mutedText), 12);

    harness.processor->inputLevelDb.store (-20.0f);
    EXPECT_LT (zvvell::test::channelDistance (host.paint().getPixelAt (x, y), Palette::cyan), 12);
}

TEST_F (FooterFixture, HostileLevelsPaintWithinBoundsAndRecover)
{
    for (auto level : { std::nanf (""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        harness.processor->inputLevelDb.store (level);
        const auto image = host.paint();
        EXPECT_FALSE (zvvell::test::isFullyTransparent (image));
    }

    // An ordinary level after the extreme ones: the needle must return to its place, which shows
    // that no NaN or infinity lingers in the footer's state.
    harness.processor->inputLevelDb.store (6.0f);
    const auto layout = zvvell::editor::footerLayout (1356.0f, 42.0f, 1.0f);
    EXPECT_LT (distanceAlongNeedle (1.0f, 0.55f * layout.radius, Palette::magenta), 30);
}

TEST_F (FooterFixture, RefreshRepaintsOnlyTheMeterAndStatusAndOnlyOnChange)
{
    harness.processor->inputLevelDb.store (-30.0f);
    // Refresh compares with what was last shown, so the panel is painted at the new level first.
    // The recorder is cleared afterwards so that the count starts from this state.
    host.paint();
    host.repaints->reset();

    footer.refresh();
    EXPECT_EQ (host.repaints->count, 0);

    // -30.04 dB also rounds to "-30.0 dB", so a change too small to alter the readout must not
    // cost a repaint.
    harness.processor->inputLevelDb.store (-30.04f);   // the same readout
    footer.refresh();
    EXPECT_EQ (host.repaints->count, 0);

    // A new level with the input still active: the meter's cell only.
    harness.processor->inputLevelDb.store (-29.0f);
    footer.refresh();
    EXPECT_EQ (host.repaints->count, 1);

    const auto layout = zvvell::editor::footerLayout (1356.0f, 42.0f, 1.0f);
    // The recorder sees areas in window coordinates, so the panel's left offset of 12 is added to
    // the layout's. The 1 pixel of slack allows for rounding the area outwards.
    EXPECT_GE (host.repaints->region.getX(), 12 + juce::roundToInt (layout.titleCell.getRight()) - 1);
    EXPECT_EQ (host.repaints->region.getRight(), 12 + juce::roundToInt (std::ceil (layout.meterCell.getRight())));

    // The input falls silent: the status line and its LED change too, up to the right end.
    host.paint();
    // Clearing the region matters as much as the count: areas are united, so the meter's earlier
    // repaint would otherwise stay part of the result.
    host.repaints->reset();
    harness.processor->inputLevelDb.store (-80.0f);
    footer.refresh();
    EXPECT_EQ (host.repaints->count, 1);
    EXPECT_EQ (host.repaints->region.getRight(), 12 + 1356);

    host.paint();
    host.repaints->reset();
    // The level stays at -80 dB, so the language alone has to trigger this repaint of the status
    // line.
    LanguageScope language (portuguese);
    footer.refresh();
    EXPECT_EQ (host.repaints->count, 1);
    EXPECT_EQ (host.repaints->region.getRight(), 12 + 1356);
}

TEST (HeaderPanel, RefreshRepaintsWhenTheRateArrives)
{
    zvvell::test::ProcessorHarness harness { 48000.0 };
    TopNavigationComponent header (*harness.processor);
    zvvell::test::PanelHost host { header, { 12, 12, 1356, 93 } };

    host.paint();
    host.repaints->reset();
    // Nothing has changed since the paint, so this refresh must stay quiet; the repaint counted
    // further down then comes from the new rate alone.
    header.refresh();
    EXPECT_EQ (host.repaints->count, 0);

    harness.prepare (96000.0, 512);
    header.refresh();
    EXPECT_EQ (host.repaints->count, 1);
}

TEST (HeaderPanel, PaintsAtTinyAndHugeSizesWithoutSpilling)
{
    zvvell::test::ProcessorHarness harness { 48000.0 };
    TopNavigationComponent header (*harness.processor);

    // Flat, minute and doubled bounds. The host window remains 1380 wide, so the scale taken from
    // it does not follow the panel's size.
    for (auto bounds : { juce::Rectangle<int> (0, 0, 1356, 10), juce::Rectangle<int> (0, 0, 3, 3), juce::Rectangle<int> (0, 0, 2712, 186) })
    {
        // Created per pass: its destructor takes the header out of the window, leaving it free for
        // the next host.
        zvvell::test::PanelHost host { header, bounds };
        EXPECT_FALSE (zvvell::test::isFullyTransparent (host.paint()));
    }
}

TEST (HeaderAndFooterTooltips, BuiltOnceInTheLanguageOfConstruction)
{
    zvvell::test::ProcessorHarness harness;
    // Has to come before the two panels, because they compose their tooltips while being
    // constructed.
    LanguageScope language (portuguese);
    TopNavigationComponent header (*harness.processor);
    FooterStatusComponent footer (*harness.processor);

    EXPECT_TRUE (header.getTooltip().startsWith (juce::String::fromUTF8 ("ZV. VELL / VISÃO GERAL\nO QUE É: ")));
    EXPECT_TRUE (footer.getTooltip().startsWith (juce::String::fromUTF8 ("AUDIO STATUS / DIAGNÓSTICO RÁPIDO\n")));

    // Switches the language under the living panels. The existing header must keep its Portuguese
    // text, while one constructed from here on gets the English text.
    zvvell::locale::current = english;
    EXPECT_TRUE (header.getTooltip().contains (juce::String::fromUTF8 ("O QUE É: ")));

    TopNavigationComponent englishHeader (*harness.processor);
    EXPECT_TRUE (englishHeader.getTooltip().startsWith ("ZV. VELL / OVERVIEW\nWHAT IT IS: A hybrid processor"));
}
} // namespace

// The header's "COGNITIVE SNAPSHOT" caption labels the snapshot chooser that the layout puts in
// front of the header: at every window size and in both languages its letters stand over the
// chooser, none over SAVE or the other controls beside it.
TEST (HeaderPanel, SnapshotCaptionStandsOverTheChooserAtEverySize)
{
    using zvvell::testing::TextRecorder;
    struct Size { const char* name; int w, h; };
    const Size sizes[] { { "minimum", 1060, 720 }, { "default", 1380, 900 }, { "maximum", 1800, 1180 } };

    for (const int language : { english, portuguese })
    {
        LanguageScope scope (language);
        // One editor per language, constructed inside the scope and then resized through all the
        // sizes, so the later sizes also test laying out again.
        EditorFixture fixture;
        auto probe = fixture.probe();

        for (const auto& size : sizes)
        {
            SCOPED_TRACE (juce::String (size.name) + (language == english ? " en" : " pt"));
            fixture.editor->setSize (size.w, size.h);
            auto& header = probe.topNavigation();

            TextRecorder recorder;
            recorder.physicalPixelScale = 0.0f;   // no pixel scale: past the plate's cache, so its texts are recorded
            {
                juce::Graphics g (recorder);
                header.paintEntireComponent (g, false);
            }

            // The caption is the header's only bold text in the muted colour.
            std::vector<float> xs;
            // Glyph positions are relative to the header, so its x is added to compare them with
            // the bounds of the chooser and SAVE.
            for (const auto& glyph : recorder.glyphs)
                if (glyph.font.isBold() && glyph.fill.colour == Palette::mutedText)
                    xs.push_back (glyph.baseline.x + (float) header.getX());

            // Stops here if no caption was found: minmax_element on an empty range returns end
            // iterators, which must not be dereferenced below.
            ASSERT_FALSE (xs.empty());
            const auto chooser = probe.snapshotBox().getBounds();
            const auto save = probe.saveButton().getBounds();
            const auto [first, last] = std::minmax_element (xs.begin(), xs.end());

            EXPECT_GE (*first, (float) chooser.getX());
            EXPECT_LT (*last, (float) chooser.getRight());
            // Lying inside the chooser is not enough: the first letter must fall in its left
            // fifth. For a chooser 200 wide, that is within 40 pixels of its left edge.
            EXPECT_LE (*first, (float) chooser.getX() + 0.2f * (float) chooser.getWidth()) << "the caption starts at the chooser's left";

            for (const auto x : xs)
                EXPECT_FALSE (x >= (float) save.getX() && x < (float) save.getRight()) << "a letter over SAVE at x " << x;
        }
    }
}
