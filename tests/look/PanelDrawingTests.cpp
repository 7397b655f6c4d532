/*
 * Checks the drawing of a panel plate, its grain, inner shadow and header strip in two ways. Some
 * tests render into a blank image and read or compare pixels; others draw into a recording canvas
 * and inspect the list of operations, which shows kinds, bounds, fills and text that pixels would
 * blur together. Sizes come from metrics built for a chosen scale, so expected positions are
 * multiples of that scale. Pixel tests usually set texture to 0 to keep grain out of the measured
 * colour, and several comparisons carry a counter-check that proves the compared layer is drawn at
 * all.
 */
#include "support/ImageProbes.h"
#include "support/RecordingGraphics.h"
#include "ui/look/PanelDrawing.h"

#include <gtest/gtest.h>

#include <climits>

using namespace zvvell::visual;
using zvvell::test::DrawOperation;
using zvvell::test::RecordingCanvas;

namespace
{
// The scale is set through the window width: 1380 px stands for scale 1, so 0.55 gives 759 px and
// 2 gives 2760 px. The window is only needed while the metrics are computed.
UiMetrics metricsAt (float s)
{
    juce::Component window;
    window.setSize (juce::roundToInt (1380.0f * s), 100);
    return metricsFor (window);
}

// The defaults suit a plate of about 200 x 100 near the origin. A larger plate needs a larger
// width and height, or its far edges fall outside the image and go unchecked.
juce::Image renderPanel (juce::Rectangle<float> area, float s, float texture, bool highlighted = false,
                         juce::Colour accent = Palette::cyan, int width = 220, int height = 120)
{
    auto image = zvvell::test::blankImage (width, height);
    juce::Graphics g (image);
    drawPremiumPanel (g, area, metricsAt (s), accent, highlighted, texture);
    return image;
}

// The area leaves a 10 px margin at every side of the 120 x 80 image, so a pixel outside it shows
// whether the shadow spills over. Nothing else is painted, so alpha comes from the shadow alone.
juce::Image renderInnerShadow (float depth)
{
    auto image = zvvell::test::blankImage (120, 80);
    juce::Graphics g (image);
    drawInnerShadow (g, { 10.0f, 10.0f, 100.0f, 60.0f }, 6.0f, depth, Palette::deepBlack);
    return image;
}

//==============================================================================
TEST (GrainHash, MatchesKnownValuesAndStaysWithinZeroToOne)
{
    // These values pin the hash itself: a changed formula that still looks random would alter the
    // grain and fail here. Negative and extreme arguments are among them.
    EXPECT_EQ (grainHash (0, 0), 0.0f);
    EXPECT_NEAR (grainHash (1, 0), 0.1080186f, 1.0e-6f);
    EXPECT_NEAR (grainHash (0, 1), 0.5504540f, 1.0e-6f);
    EXPECT_NEAR (grainHash (12, 3), 0.2043946f, 1.0e-6f);
    EXPECT_NEAR (grainHash (-1, 5), 0.7455711f, 1.0e-6f);
    EXPECT_NEAR (grainHash (INT_MAX, INT_MIN), 0.7688716f, 1.0e-6f);

    // Steps of 7 and 11 give 86 x 55 = 4730 pairs on both sides of zero. Both ends of the range
    // are accepted, so a caller must allow for exactly 1.
    for (int a = -300; a <= 300; a += 7)
        for (int b = -300; b <= 300; b += 11)
        {
            const auto v = grainHash (a, b);
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, 1.0f);
        }
}

//==============================================================================
struct EmptyAreaCase
{
    // Used as the suffix of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    juce::Rectangle<float> area;
};

class PanelKitEmptyArea : public ::testing::TestWithParam<EmptyAreaCase>
{
};

// Highlight, full texture and a positive shadow depth are passed so that the area alone can be the
// reason for drawing nothing. The operation list also catches calls that would leave no visible
// pixel.
TEST_P (PanelKitEmptyArea, DrawsNothingInAnyOfTheThreeFunctions)
{
    RecordingCanvas canvas (100, 100);
    const auto area = GetParam().area;

    drawPremiumPanel (canvas.g, area, metricsAt (1.0f), Palette::cyan, true, 1.0f);
    drawInnerShadow (canvas.g, area, 4.0f, 3.0f, Palette::deepBlack);
    drawTechnicalHeader (canvas.g, area, "Bass vision", metricsAt (1.0f), Palette::cyan);

    EXPECT_TRUE (canvas.context.operations().empty());
    EXPECT_TRUE (zvvell::test::isFullyTransparent (canvas.image));
}

// NaN needs its own case because every ordered comparison with it is false: a guard written as
// width <= 0 would let it through, while !(width > 0) stops it.
INSTANTIATE_TEST_SUITE_P (
    Areas, PanelKitEmptyArea,
    ::testing::Values (EmptyAreaCase { "zeroWidth", { 10.0f, 10.0f, 0.0f, 50.0f } },
                       EmptyAreaCase { "zeroHeight", { 10.0f, 10.0f, 50.0f, 0.0f } },
                       EmptyAreaCase { "negativeWidth", { 60.0f, 10.0f, -40.0f, 50.0f } },
                       EmptyAreaCase { "negativeHeight", { 10.0f, 60.0f, 50.0f, -40.0f } },
                       EmptyAreaCase { "nanWidth", { 10.0f, 10.0f, std::numeric_limits<float>::quiet_NaN(), 50.0f } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (InnerShadow, NegativeOrZeroOrNanDepthDrawsNothing)
{
    for (const auto depth : { -1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        // A fresh canvas for each depth keeps the operations of one pass out of the next.
        RecordingCanvas canvas (120, 80);
        drawInnerShadow (canvas.g, { 10.0f, 10.0f, 100.0f, 60.0f }, 6.0f, depth, Palette::deepBlack);
        EXPECT_TRUE (canvas.context.operations().empty()) << "depth " << depth;
    }
}

//==============================================================================
// Corner pixels: outside the 45-degree cut the plate leaves the image transparent; the cut is
// 0.18 of the shorter side, at most the metrics' chamfer (8 s).
struct ChamferCase
{
    const char* name;
    float width, height, scale;
    // Both pixels must be clear of the antialiased edge. With a cut c, pixel (x, y) is wholly
    // outside if x + y + 2 <= c and wholly on the plate if x + y >= c. For c = 8, (1, 1) gives 4
    // and (6, 6) gives 12.
    juce::Point<int> transparent, painted;
};

class PanelChamfer : public ::testing::TestWithParam<ChamferCase>
{
};

TEST_P (PanelChamfer, CornerOutsideTheCutStaysTransparent)
{
    const auto& c = GetParam();
    // Highlight and full grain are on, so the test also shows that neither layer paints into the
    // cut corner.
    const auto image = renderPanel ({ 0.0f, 0.0f, c.width, c.height }, c.scale, 1.0f, true,
                                    Palette::cyan, static_cast<int> (c.width) + 10, static_cast<int> (c.height) + 10);

    EXPECT_EQ (image.getPixelAt (c.transparent.x, c.transparent.y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (c.painted.x, c.painted.y).getAlpha(), 255);
}

// In the first case 0.18 x 90 = 16.2 is limited to 8; without the limit (6, 6) would lie outside
// the cut and be transparent. In the scale 2 case an unscaled chamfer of 8 would already paint (4,
// 4).
INSTANTIATE_TEST_SUITE_P (
    Plates, PanelChamfer,
    ::testing::Values (ChamferCase { "cutIs8", 200.0f, 90.0f, 1.0f, { 1, 1 }, { 6, 6 } },
                       // 0.18 x 400 = 72 is limited to the chamfer 8.
                       ChamferCase { "cutLimitedToChamfer", 400.0f, 400.0f, 1.0f, { 1, 1 }, { 5, 5 } },
                       // At scale 2 the chamfer is 16.
                       ChamferCase { "cutIs16AtScale2", 400.0f, 400.0f, 2.0f, { 4, 4 }, { 11, 11 } },
                       // 0.18 x 30 = 5.4 on a low plate.
                       ChamferCase { "cutFromShortSide", 200.0f, 30.0f, 1.0f, { 0, 0 }, { 4, 4 } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (PanelFace, MiddleOfThePlateIsPanelMid)
{
    // (100, 50) lies at 0.56 of the face gradient, away from the scan lines (every 8 px) and the
    // inner shadow; without grain the face colour shows unmixed.
    const auto image = renderPanel ({ 0.0f, 0.0f, 200.0f, 90.0f }, 1.0f, 0.0f);
    const auto pixel = image.getPixelAt (100, 50);

    EXPECT_EQ (pixel.getAlpha(), 255);
    // The small tolerance leaves room for rounding in the gradient.
    EXPECT_LE (zvvell::test::channelDistance (pixel, Palette::panelMid), 2) << pixel.toDisplayString (true);
}

TEST (PanelFace, ScanLinesBrightenEveryEighthRowAtScale1)
{
    // Neighbouring rows are compared so that the face gradient hardly differs between them. Grain
    // must be off: by the rule top = floor(0 + 2) = 2 with steps of 5, row 47 would carry a grain
    // line at full texture.
    const auto image = renderPanel ({ 0.0f, 0.0f, 200.0f, 90.0f }, 1.0f, 0.0f);
    const auto onLine = image.getPixelAt (100, 48);
    const auto offLine = image.getPixelAt (100, 47);
    EXPECT_GT (onLine.getBrightness(), offLine.getBrightness());
}

//==============================================================================
TEST (PanelAccentRule, HighlightedRuleIsStrongerAndHasAGlowBelowIt)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 90.0f);
    const juce::Colour accent (0xffff0000);
    // The black accent gives the baseline. Blending red or black at the same alpha over the same
    // plate differs in the red channel by about alpha x 255, so the subtraction in lift removes
    // the plate's own colour.
    const auto none = renderPanel (area, 1.0f, 0.0f, false, juce::Colours::black);
    const auto quiet = renderPanel (area, 1.0f, 0.0f, false, accent);
    const auto lit = renderPanel (area, 1.0f, 0.0f, true, accent);

    // The rule runs at y = stroke = 1, from x = 14 to 186.
    const auto lift = [&] (const juce::Image& image, int x, int y)
    { return image.getPixelAt (x, y).getRed() - none.getPixelAt (x, y).getRed(); };

    EXPECT_GT (lift (quiet, 100, 1), 5);
    // A ratio rather than a fixed level: if the quiet rule lifts red by 20, the highlighted one
    // must lift it by more than 50.
    EXPECT_GT (lift (lit, 100, 1), 2.5 * lift (quiet, 100, 1));

    // The glow lines sit up to 1.2 px below the rule; without highlight nothing is drawn there.
    EXPECT_GT (lift (lit, 100, 2), 0);
    EXPECT_EQ (lift (quiet, 100, 2), 0);

    // Outside the inset the rule is absent.
    EXPECT_EQ (lift (quiet, 12, 1), 0);
}

//==============================================================================
TEST (PanelGrain, TextureIsClampedToZeroToOne)
{
    const juce::Rectangle<float> area (5.0f, 5.0f, 200.0f, 100.0f);

    // 5 must act as 1 and -0.5 as 0, down to identical pixels.
    EXPECT_TRUE (zvvell::test::imagesIdentical (renderPanel (area, 1.0f, 1.0f), renderPanel (area, 1.0f, 5.0f)));
    EXPECT_TRUE (zvvell::test::imagesIdentical (renderPanel (area, 1.0f, 0.0f), renderPanel (area, 1.0f, -0.5f)));

    // The comparisons above would hold trivially if the grain were never drawn.
    EXPECT_FALSE (zvvell::test::imagesIdentical (renderPanel (area, 1.0f, 0.0f), renderPanel (area, 1.0f, 1.0f)));
}

TEST (PanelGrain, GrainLinesAreFiveRowsApartAtFullTexture)
{
    // Rows top, top + 5, ... carry a grain line at texture 1 (top = floor(y + 2 s) = 7).
    const juce::Rectangle<float> area (5.0f, 5.0f, 200.0f, 100.0f);
    const auto plain = renderPanel (area, 1.0f, 0.0f);
    const auto grained = renderPanel (area, 1.0f, 1.0f);

    // Column 190 sees grain lines and no dots (dots are 12 px apart from column 7: 187, 199 / 193).
    std::vector<int> changedRows;
    // The range stops 2 px short of the plate's bottom at 105, matching the margin at the top.
    // Rows are collected, not demanded: a line too faint to change the pixel is no failure, but a
    // change at row 13 would be, as (13 - 7) % 5 = 1.
    for (int y = 7; y < 103; ++y)
        if (plain.getPixelAt (190, y) != grained.getPixelAt (190, y))
            changedRows.push_back (y);

    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE (changedRows.empty());
    for (const auto row : changedRows)
        EXPECT_EQ ((row - 7) % 5, 0) << "row " << row;
}

TEST (PanelGrain, PlateNoWiderThanFourScaleUnitsHasNoGrainButAllOtherLayers)
{
    // The grain keeps 2 s from the edges, so a 4 px plate at scale 1 leaves 4 - 2 x 2 = 0 px for
    // it.
    const juce::Rectangle<float> narrow (5.0f, 5.0f, 4.0f, 60.0f);
    const auto plain = renderPanel (narrow, 1.0f, 0.0f);

    EXPECT_TRUE (zvvell::test::imagesIdentical (plain, renderPanel (narrow, 1.0f, 1.0f)));
    EXPECT_FALSE (zvvell::test::isFullyTransparent (plain));
}

// Grain taken from a running random source or the clock would flicker at each repaint and fail
// here. Fractional position, scale and texture are used so that rounding is covered too.
TEST (PanelDrawing, IsDeterministicAcrossRepaints)
{
    const juce::Rectangle<float> area (3.5f, 4.25f, 210.0f, 110.0f);
    const auto first = renderPanel (area, 1.3f, 0.7f, true, Palette::magenta, 230, 130);
    const auto second = renderPanel (area, 1.3f, 0.7f, true, Palette::magenta, 230, 130);
    EXPECT_TRUE (zvvell::test::imagesIdentical (first, second));
}

TEST (PanelDrawing, LeavesTheCallersClipRegionAsItWas)
{
    RecordingCanvas canvas (220, 120);
    // The clip is smaller than the areas drawn below, so a clip set inside either function and not
    // restored, or one that replaces the caller's, shows up in the bounds.
    canvas.g.reduceClipRegion (10, 10, 150, 80);
    const auto before = canvas.g.getClipBounds();

    drawPremiumPanel (canvas.g, { 0.0f, 0.0f, 200.0f, 100.0f }, metricsAt (1.0f), Palette::cyan, true, 1.0f);
    drawTechnicalHeader (canvas.g, { 0.0f, 0.0f, 200.0f, 100.0f }, "x", metricsAt (1.0f), Palette::cyan);

    EXPECT_EQ (canvas.g.getClipBounds(), before);
}

//==============================================================================
struct ShadowCase
{
    // The depth as passed in, before the limit of 12. The expected fade is 2.2 times the limited
    // depth: 3 gives 6.6, while 12, 20 and 40 all give 26.4.
    float depth;
    // At least one ring even for a depth of 0.4, and no more than six for the deep cases.
    int rings;
    float fadeHeight;
};

class InnerShadowDepth : public ::testing::TestWithParam<ShadowCase>
{
};

TEST_P (InnerShadowDepth, DrawsRingsAndATopFadeForTheLimitedDepth)
{
    RecordingCanvas canvas (120, 80);
    drawInnerShadow (canvas.g, { 10.0f, 10.0f, 100.0f, 60.0f }, 6.0f, GetParam().depth, Palette::deepBlack);

    int rings = 0;
    std::vector<juce::Rectangle<float>> fades;
    // Rings are told from the fade by kind alone: rings are filled paths, the fade is a filled
    // rectangle. Drawing either by another call changes these counts even if the picture stays the
    // same.
    for (const auto& op : canvas.context.operations())
    {
        if (op.kind == DrawOperation::Kind::fillPath)
            ++rings;
        else if (op.kind == DrawOperation::Kind::fillRect)
            fades.push_back (op.bounds);
    }

    EXPECT_EQ (rings, GetParam().rings);
    ASSERT_EQ (fades.size(), 1u);
    EXPECT_NEAR (fades[0].getHeight(), GetParam().fadeHeight, 1.0e-4f);
    EXPECT_EQ (fades[0].getY(), 10.0f);
}

INSTANTIATE_TEST_SUITE_P (Depths, InnerShadowDepth,
                          ::testing::Values (ShadowCase { 0.4f, 1, 0.88f }, ShadowCase { 3.0f, 3, 6.6f },
                                             ShadowCase { 12.0f, 6, 26.4f }, ShadowCase { 20.0f, 6, 26.4f },
                                             // The fade never runs below the area.
                                             ShadowCase { 40.0f, 6, 26.4f }));

TEST (InnerShadow, DepthBeyondTwelveDrawsExactlyAsTwelve)
{
    EXPECT_TRUE (zvvell::test::imagesIdentical (renderInnerShadow (20.0f), renderInnerShadow (12.0f)));
    // Shows that depth does change the picture below the limit, so the equality above has meaning.
    EXPECT_FALSE (zvvell::test::imagesIdentical (renderInnerShadow (8.0f), renderInnerShadow (12.0f)));
}

TEST (InnerShadow, IsHeavierAtTheTop)
{
    // Rows 12 and 67 both lie 2 px inside their edge (10 and 70), so the difference between them
    // comes from the top fade. At depth 6 that fade is 13.2 px high and ends at 23.2, well above
    // row 40.
    const auto image = renderInnerShadow (6.0f);
    EXPECT_GT (image.getPixelAt (60, 12).getAlpha(), image.getPixelAt (60, 67).getAlpha());
    EXPECT_EQ (image.getPixelAt (60, 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (5, 40).getAlpha(), 0);   // nothing outside the area
}

//==============================================================================
struct HeaderCase
{
    // Dot and font do not simply follow the scale. From 4 and 10 at scale 1, plain scaling would
    // give 2.2 and 5.5 at 0.55, but 3 and 8 are expected; at 2 it would give 8 and 20, but 6 and
    // 13 are expected.
    float scale;
    float dot;
    float fontHeight;
};

class TechnicalHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P (TechnicalHeader, DrawsTheLedAndTheUpperCasedBoldTitleAtTheScale)
{
    const auto s = GetParam().scale;
    const auto m = metricsAt (s);
    const juce::Colour accent (0xff11ee44);
    RecordingCanvas canvas (800, 200);
    const juce::Rectangle<float> area (10.0f, 20.0f, 600.0f, 150.0f);

    drawTechnicalHeader (canvas.g, area, "Bass vision", m, accent);

    // The LED dot is the one shape in the opaque accent.
    std::vector<juce::Rectangle<float>> dots;
    // The colour comparison includes alpha, so translucent shapes in the same accent are not
    // counted as the dot.
    for (const auto& op : canvas.context.operations())
        if (op.kind == DrawOperation::Kind::fillPath && op.fill.isColour() && op.fill.colour == accent)
            dots.push_back (op.bounds);

    ASSERT_EQ (dots.size(), 1u);
    EXPECT_NEAR (dots[0].getWidth(), GetParam().dot, 0.01f);
    EXPECT_NEAR (dots[0].getX(), area.getX() + 12.0f * s, 0.01f);
    EXPECT_NEAR (dots[0].getCentreY(), area.getY() + m.headerHeight / 2.0f, 0.01f);

    // The area is wide enough for the title to come out as a single run. At scale 1 its baseline
    // may start no further left than 10 + 12 + 4 + 8 - 1 = 33.
    const auto texts = canvas.context.texts();
    ASSERT_EQ (texts.size(), 1u);
    const auto& title = texts[0];
    EXPECT_EQ (title.text, "BASS VISION");
    EXPECT_FLOAT_EQ (title.font.getHeight(), GetParam().fontHeight);
    EXPECT_TRUE (title.font.isBold());
    EXPECT_EQ (title.colour, Palette::coldWhite.withAlpha (0.88f));
    // Right of the LED, inside the strip.
    EXPECT_GE (title.baselineStart.x, area.getX() + 12.0f * s + GetParam().dot + 8.0f * s - 1.0f);
    EXPECT_GT (title.bounds.getY(), area.getY() - 1.0f);
    EXPECT_LT (title.bounds.getBottom(), area.getY() + m.headerHeight + 1.0f);
}

// The scale is turned into whole hundredths, as in scale55, because a decimal point is not allowed
// in a test name.
INSTANTIATE_TEST_SUITE_P (Scales, TechnicalHeader,
                          ::testing::Values (HeaderCase { 0.55f, 3.0f, 8.0f }, HeaderCase { 1.0f, 4.0f, 10.0f },
                                             HeaderCase { 2.0f, 6.0f, 13.0f }),
                          [] (const auto& caseInfo) { return "scale" + std::to_string (juce::roundToInt (caseInfo.param.scale * 100.0f)); });

TEST (TechnicalHeader, AreaLowerThanTheHeaderIsFilledWholeAsTheStrip)
{
    RecordingCanvas canvas (300, 100);
    drawTechnicalHeader (canvas.g, { 0.0f, 10.0f, 250.0f, 30.0f }, "tuner", metricsAt (1.0f), Palette::cyan);

    // The indices depend on drawing order: the strip's gradient comes first and the bottom
    // hairline third. A layer added or moved ahead of them shifts these positions. With the area's
    // 30 px as strip height, the hairline lies at 10 + 30 - 1 = 39.
    const auto& ops = canvas.context.operations();
    ASSERT_FALSE (ops.empty());
    EXPECT_TRUE (ops[0].fill.isGradient());
    EXPECT_EQ (ops[0].bounds, juce::Rectangle<float> (0.0f, 10.0f, 250.0f, 30.0f));

    // The bottom hairline sits on the strip's last row.
    EXPECT_EQ (ops[2].bounds, juce::Rectangle<float> (0.0f, 39.0f, 250.0f, 1.0f));
    EXPECT_EQ (ops[2].fill.colour, Palette::deepBlack.withAlpha (0.86f));
}

TEST (TechnicalHeader, LongTitleStaysOnOneLineSqueezedNoMoreThanTheLimit)
{
    RecordingCanvas canvas (300, 100);
    drawTechnicalHeader (canvas.g, { 0.0f, 0.0f, 160.0f, 60.0f }, "a very long title for a narrow header strip",
                         metricsAt (1.0f), Palette::cyan);

    const auto texts = canvas.context.texts();
    ASSERT_FALSE (texts.empty());
    // The title may be split into several runs, so one line means a shared baseline. Each run must
    // also end before the right margin: 160 - 12 = 148, with 1 px of slack.
    for (const auto& run : texts)
    {
        EXPECT_FLOAT_EQ (run.baselineStart.y, texts[0].baselineStart.y);
        EXPECT_GE (run.font.getHorizontalScale(), 0.82f - 1.0e-4f);
        EXPECT_LE (run.bounds.getRight(), 160.0f - 12.0f + 1.0f);
    }
}
} // namespace
