/*
 * Draws rotary and linear sliders with ZVVellLookAndFeel into a RecordingCanvas, which keeps both
 * the finished image and the list of drawing operations behind it. A fixture switches the picture
 * cache off, a helper sets the input glow and calls the look's drawing method, and the test then
 * reads the returned canvas. Ticks, pointer and rings are checked by probing pixels; the fader's
 * fill, groove and cap are found by colour and compared by their recorded bounds. The expected
 * numbers repeat the look's margins and colours, so both have to change together.
 */
#include "support/ImageProbes.h"
#include "support/RecordingGraphics.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using zvvell::test::DrawOperation;
using zvvell::test::RecordingCanvas;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// JUCE measures rotary angles clockwise from the top: 1.2 pi is 216 degrees and 2.8 pi is 504,
// which is 144 after a full turn. The travel is therefore 288 degrees, with a 72 degree gap at the
// bottom.
constexpr float startAngle = 1.2f * pi;   // JUCE's default rotary travel
constexpr float endAngle = 2.8f * pi;
const juce::Colour knobFill (0xffff2020);

// A knob's slider with a 20 px value box below it, as the editor sets them up. These tests record
// what the drawing code draws, so the look and feel draws straight into their context instead of
// copying its cached pictures (PictureCacheTests check those against this).
struct KnobFixture : public ::testing::Test
{
    KnobFixture()
    {
        lookAndFeel.getPictureCache().setEnabled (false);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
        slider.setColour (juce::Slider::rotarySliderFillColourId, knobFill);
    }

    std::unique_ptr<RecordingCanvas> drawKnob (float pos, const juce::String& id = "knob", float glow = 0.0f)
    {
        // The ID selects the knob's style and stays on the slider, as the glow stays on the look
        // and feel. Setting both on each call keeps an earlier drawing from affecting this one.
        slider.setComponentID (id);
        lookAndFeel.inputGlow = glow;
        // Drawn 10 px down: a macro knob's outer ticks reach above its own square.
        auto canvas = std::make_unique<RecordingCanvas> (100, 110);
        // The rectangle starts at y = 10, so with 77 px of room the knob's centre is at 10 + 38.5
        // = 48.5, the height the probes below use.
        lookAndFeel.drawRotarySlider (canvas->g, 0, 10, 100, 100, pos, startAngle, endAngle, slider);
        return canvas;
    }

    ZVVellLookAndFeel lookAndFeel;
    juce::Slider slider;
};

//==============================================================================
struct TickCase
{
    const char* name;
    const char* id;
    float pos;
    int ticks;
    float diameter;
    // Index of the last lit tick, counted from 0: pos * (ticks - 1), so 0.5 * 32 = 16 on a
    // standard knob and 0.5 * 48 = 24 on a macro one. At position 0 the first tick is still lit.
    int lastLit;
};

class KnobTicks : public KnobFixture, public ::testing::WithParamInterface<TickCase>
{
};

TEST_P (KnobTicks, LightExactlyTheTicksUpToTheValue)
{
    const auto& c = GetParam();
    const auto canvas = drawKnob (c.pos, c.id);

    // Room 100 - (20 + 3) = 77; the knob is centred at (50, 48.5). The base disc (radius d/2 + 2)
    // covers the inner part of each tick, so probe between its rim and the tick's outer end.
    const bool macro = juce::String (c.id).startsWith ("macroKnob");
    // On the standard knob the rim is at 32.5 + 2 = 34.5 and the tick ends at 0.545 * 65 = 35.4,
    // so the probe radius is about 35.0; on the macro one 38 and 42.1 give 40.1.
    const auto mid = 0.5f * (c.diameter / 2.0f + 2.0f + (macro ? 0.585f : 0.545f) * c.diameter);

    for (int i = 0; i < c.ticks; ++i)
    {
        // The first and last tick sit on the two ends of the travel, so 33 ticks make 32 steps of
        // 288 / 32 = 9 degrees, and 49 ticks make 48 steps of 6.
        const auto a = startAngle + (endAngle - startAngle) * static_cast<float> (i) / static_cast<float> (c.ticks - 1);
        const auto px = static_cast<int> (std::floor (50.0f + mid * std::sin (a)));
        const auto py = static_cast<int> (std::floor (48.5f - mid * std::cos (a)));
        const auto pixel = canvas->image.getPixelAt (px, py);

        const auto lit = pixel.getRed() > pixel.getGreen() + 60 && pixel.getRed() > pixel.getBlue() + 60;
        const auto unlit = pixel.getAlpha() > 60 && pixel.getBlue() > pixel.getRed();
        EXPECT_EQ (lit, i <= c.lastLit) << "tick " << i << " " << pixel.toDisplayString (true);
        // Checked apart from lit, because a tick that was not drawn is neither lit nor unlit: its
        // pixel then fails one of the two checks, whichever side of the value it is on.
        EXPECT_EQ (unlit, i > c.lastLit) << "tick " << i << " " << pixel.toDisplayString (true);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Positions, KnobTicks,
    ::testing::Values (TickCase { "standardAtZero", "knob", 0.0f, 33, 65.0f, 0 },
                       TickCase { "standardAtHalf", "knob", 0.5f, 33, 65.0f, 16 },
                       TickCase { "standardAtOne", "knob", 1.0f, 33, 65.0f, 32 },
                       TickCase { "macroAtZero", "macroKnob0", 0.0f, 49, 72.0f, 0 },
                       TickCase { "macroAtHalf", "macroKnob0", 0.5f, 49, 72.0f, 24 },
                       TickCase { "macroAtOne", "macroKnob0", 1.0f, 49, 72.0f, 48 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
struct StyleCase
{
    const char* id;
    // Last row of column 50 with full alpha, counted from the canvas's top. The macro disc ends at
    // 48.5 + 36 + 2 = 86.5, which covers only half of row 86 and leaves 85 as the last full one.
    int lastOpaqueRow;
};

class KnobStyle : public KnobFixture, public ::testing::WithParamInterface<StyleCase>
{
};

TEST_P (KnobStyle, MacroStyleFollowsTheCaseSensitiveIdPrefixAndSetsTheDiameter)
{
    // Below the knob only the opaque base disc (diameter d + 4) reaches full alpha: its bottom is
    // at 83 for a standard knob (d = 65; row 82 is cut by the curve) and 86.5 for a macro one (d = 72).
    const auto canvas = drawKnob (0.5f, GetParam().id);

    // Stays -1, which matches no case, if no row is opaque. The loop runs on after a hit, so the
    // lowest opaque row is the one kept.
    int lastOpaque = -1;
    for (int y = 50; y < 110; ++y)
        if (canvas->image.getPixelAt (50, y).getAlpha() == 255)
            lastOpaque = y;

    EXPECT_EQ (lastOpaque, GetParam().lastOpaqueRow);
}

// The prefix alone is enough, and what follows it does not matter, digit or not. A capital M or a
// letter before the prefix gives a standard knob.
INSTANTIATE_TEST_SUITE_P (Ids, KnobStyle,
                          ::testing::Values (StyleCase { "knob", 81 }, StyleCase { "macroKnob", 85 },
                                             StyleCase { "macroKnob3", 85 }, StyleCase { "macroKnobX", 85 },
                                             StyleCase { "MacroKnob1", 81 }, StyleCase { "amacroKnob", 81 }));

TEST_F (KnobFixture, MacroKnobLabelsItsTravelAndAStandardKnobHasNoText)
{
    const auto macro = drawKnob (0.25f, "macroKnob2");
    const auto texts = macro->context.texts();
    ASSERT_EQ (texts.size(), 3u);

    const auto cx = 50.0f, cy = 48.5f, d = 72.0f;
    const char* labels[] = { "0", "50", "100" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (texts[(size_t) i].text, labels[i]);
        EXPECT_FLOAT_EQ (texts[(size_t) i].font.getHeight(), 6.2f);
        EXPECT_TRUE (texts[(size_t) i].font.isBold());
        EXPECT_EQ (texts[(size_t) i].colour, juce::Colour (0xff9aa9af).withAlpha (0.82f));

        // Centred in a 24 x 9 box around the point at 0.66 d on the label's angle.
        const auto a = startAngle + (endAngle - startAngle) * 0.5f * static_cast<float> (i);
        // The box is placed on whole pixels. For the label 50 the angle is a full turn, so the box
        // starts at x = 50 - 12 = 38 and y = 48.5 - 47.52 - 4.5 = -3.52, rounded to -4.
        const auto boxX = static_cast<float> (juce::roundToInt (cx + 0.66f * d * std::sin (a) - 12.0f));
        const auto boxY = static_cast<float> (juce::roundToInt (cy - 0.66f * d * std::cos (a) - 4.5f));
        EXPECT_NEAR (texts[(size_t) i].bounds.getCentreX(), boxX + 12.0f, 1.0f) << labels[i];
        EXPECT_GE (texts[(size_t) i].bounds.getY(), boxY - 1.0f) << labels[i];
        EXPECT_LE (texts[(size_t) i].bounds.getBottom(), boxY + 9.0f + 1.0f) << labels[i];
    }

    EXPECT_TRUE (drawKnob (0.25f, "knob")->context.texts().empty());
}

TEST_F (KnobFixture, GlowRingsAppearOnlyAboveTheThreshold)
{
    // The gap under the knob has no ticks: only the rings (radius up to d/2 + 9) can change it.
    const juce::Rectangle<int> gap (38, 83, 25, 10);
    const auto dark = drawKnob (0.0f, "knob", 0.0f);
    const auto threshold = drawKnob (0.0f, "knob", 0.03f);
    const auto full = drawKnob (0.0f, "knob", 1.0f);

    EXPECT_EQ (zvvell::test::countDifferentPixels (dark->image, threshold->image, gap), 0);
    // The largest ring reaches down to 48.5 + 41.5 = 90, so it can cross rows 83 to 89 of the gap.
    // More than 20 of the area's 25 x 10 = 250 pixels have to change.
    EXPECT_GT (zvvell::test::countDifferentPixels (dark->image, full->image, gap), 20);
}

TEST_F (KnobFixture, PointerFollowsTheValue)
{
    // At mid travel the pointer points straight up from the centre (50, 48.5): it crosses
    // (50, 34) but not (50, 62).
    const auto canvas = drawKnob (0.5f);
    EXPECT_GT (canvas->image.getPixelAt (50, 34).getBrightness(), 0.8f);
    EXPECT_LT (canvas->image.getPixelAt (50, 62).getBrightness(), 0.5f);
}

TEST_F (KnobFixture, KnobWithoutRoomDrawsNothing)
{
    for (const auto& [width, height] : { std::pair { 0, 100 }, std::pair { 100, 0 }, std::pair { -10, 50 },
                                         std::pair { 100, 23 },  // all room taken by the value box
                                         std::pair { 12, 100 } }) // diameter 12 - 12 = 0
    {
        RecordingCanvas canvas (100, 100);
        lookAndFeel.drawRotarySlider (canvas.g, 0, 0, width, height, 0.5f, startAngle, endAngle, slider);
        EXPECT_TRUE (canvas.context.operations().empty()) << width << "x" << height;
    }
}

//==============================================================================
const juce::Colour trackColour (0xffff3030);

// Draws a fader and picks single shapes out of the recording by the first colour of their
// gradient. The lookups work as long as the look keeps those colours and draws no earlier shape
// whose gradient starts with the same one.
struct FaderFixture : public ::testing::Test
{
    FaderFixture() { lookAndFeel.getPictureCache().setEnabled (false); }

    // Draws the slider as JUCE would, at its current value, with the slider's own position.
    std::unique_ptr<RecordingCanvas> drawFader (juce::Slider& slider, float glow = 0.0f, std::optional<float> position = {})
    {
        lookAndFeel.inputGlow = glow;
        slider.setColour (juce::Slider::trackColourId, trackColour);
        auto canvas = std::make_unique<RecordingCanvas> (slider.getWidth(), slider.getHeight());
        // JUCE works the position out from the slider's layout, so the slider needs its bounds by
        // now. A position passed in takes precedence and need not fit the value.
        const auto pos = position.value_or (static_cast<float> (slider.getPositionOfValue (slider.getValue())));
        lookAndFeel.drawLinearSlider (canvas->g, 0, 0, slider.getWidth(), slider.getHeight(), pos, 0.0f, 0.0f,
                                      slider.getSliderStyle(), slider);
        return canvas;
    }

    // The value fill is the one shape filled with a gradient starting at the track colour brightened by 0.55.
    static juce::Rectangle<float> fillOf (const std::unique_ptr<RecordingCanvas>& canvas)
    {
        for (const auto& op : canvas->context.operations())
            if (op.fill.isGradient() && op.fill.gradient->getColour (0) == trackColour.brighter (0.55f))
                return op.bounds;
        // An empty rectangle at 0, 0 means that no fill was drawn; the tests fail on it, as the
        // track starts at 7.
        return {};
    }

    // The cap is the one shape filled with a gradient starting at 0xffe6eef0.
    static juce::Rectangle<float> capOf (const std::unique_ptr<RecordingCanvas>& canvas)
    {
        for (const auto& op : canvas->context.operations())
            if (op.fill.isGradient() && op.fill.gradient->getColour (0) == juce::Colour (0xffe6eef0))
                return op.bounds;
        return {};
    }

    static std::unique_ptr<juce::Slider> makeFader (juce::Slider::SliderStyle style, double min, double max, double value,
                                                    int width, int height)
    {
        auto slider = std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox);
        // The range has to come before the value: a new JUCE slider runs from 0 to 10 and would
        // limit a value such as -9 to 0.
        slider->setRange (min, max);
        slider->setValue (value, juce::dontSendNotification);
        slider->setBounds (0, 0, width, height);
        return slider;
    }

    ZVVellLookAndFeel lookAndFeel;
};

struct FillCase
{
    const char* name;
    juce::Slider::SliderStyle style;
    double min, max, value;
    // Expected fill along the track's axis: from the position of `fromValue` to that of `value`.
    double fromValue;
};

class FaderFill : public FaderFixture, public ::testing::WithParamInterface<FillCase>
{
};

// Takes the expected ends from the slider's own position mapping, except where the fill begins at
// the start of the range. There it begins at the edge of the track: 7 from the left or, as
// vertical faders grow upwards, 7 + 226 = 233 from the top.
TEST_P (FaderFill, RunsFromZeroOnBipolarRangesAndFromTheStartOtherwise)
{
    const auto& c = GetParam();
    const auto horizontal = c.style == juce::Slider::LinearHorizontal;
    auto slider = makeFader (c.style, c.min, c.max, c.value, horizontal ? 240 : 50, horizontal ? 50 : 240);
    const auto canvas = drawFader (*slider);
    const auto fill = fillOf (canvas);

    // Track: horizontal (7, 21.5, 226, 7), vertical (21.5, 7, 7, 226).
    const auto from = static_cast<float> (c.fromValue == c.min ? (horizontal ? 7.0 : 233.0) : slider->getPositionOfValue (c.fromValue));
    const auto to = static_cast<float> (slider->getPositionOfValue (c.value));
    // The value may lie on either side of the origin: -9 is left of 0, and on a vertical fader
    // larger values have a smaller y.
    const auto expectedStart = std::min (from, to);
    const auto expectedLength = std::max (1.0f, std::abs (to - from));

    if (horizontal)
    {
        EXPECT_NEAR (fill.getX(), expectedStart, 1.0e-3f);
        EXPECT_NEAR (fill.getWidth(), expectedLength, 1.0e-3f);
        // Across its axis the track is centred: (50 - 7) / 2 = 21.5.
        EXPECT_NEAR (fill.getY(), 21.5f, 1.0e-3f);
        EXPECT_NEAR (fill.getHeight(), 7.0f, 1.0e-3f);
    }
    else
    {
        EXPECT_NEAR (fill.getY(), expectedStart, 1.0e-3f);
        EXPECT_NEAR (fill.getHeight(), expectedLength, 1.0e-3f);
        EXPECT_NEAR (fill.getX(), 21.5f, 1.0e-3f);
        EXPECT_NEAR (fill.getWidth(), 7.0f, 1.0e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Ranges, FaderFill,
    ::testing::Values (FillCase { "bipolarAtZeroIsOnePixel", juce::Slider::LinearHorizontal, -12.0, 12.0, 0.0, 0.0 },
                       FillCase { "bipolarPositive", juce::Slider::LinearHorizontal, -12.0, 12.0, 6.0, 0.0 },
                       FillCase { "bipolarNegative", juce::Slider::LinearHorizontal, -12.0, 12.0, -9.0, 0.0 },
                       FillCase { "unipolarHorizontal", juce::Slider::LinearHorizontal, 0.0, 1.0, 0.3, 0.0 },
                       FillCase { "unipolarVertical", juce::Slider::LinearVertical, 0.0, 1.0, 0.3, 0.0 },
                       FillCase { "bipolarVertical", juce::Slider::LinearVertical, -12.0, 12.0, 6.0, 0.0 },
                       // A range that only touches zero is not bipolar: the fill starts at the track's start.
                       FillCase { "rangeEndingAtZero", juce::Slider::LinearHorizontal, -12.0, 0.0, -6.0, -12.0 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (FaderFixture, PixelsShowTheFillOnlyBetweenItsEnds)
{
    // Bipolar horizontal at +6: filled right of the centre, groove left of it.
    auto bipolar = makeFader (juce::Slider::LinearHorizontal, -12.0, 12.0, 6.0, 240, 50);
    const auto centre = juce::roundToInt (bipolar->getPositionOfValue (0.0));
    const auto canvas = drawFader (*bipolar);
    const auto isFilled = [] (juce::Colour p) { return p.getRed() > 120 && p.getRed() > p.getGreen() + 60; };

    EXPECT_TRUE (isFilled (canvas->image.getPixelAt (centre + 15, 25)));
    EXPECT_FALSE (isFilled (canvas->image.getPixelAt (centre - 15, 25)));

    // Unipolar vertical at 0.3: filled near the bottom, groove near the top.
    auto vertical = makeFader (juce::Slider::LinearVertical, 0.0, 1.0, 0.3, 50, 240);
    const auto verticalCanvas = drawFader (*vertical);
    EXPECT_TRUE (isFilled (verticalCanvas->image.getPixelAt (25, 220)));
    EXPECT_FALSE (isFilled (verticalCanvas->image.getPixelAt (25, 30)));
}

TEST_F (FaderFixture, PositionPastTheEndIsClampedToTheTrack)
{
    auto slider = makeFader (juce::Slider::LinearHorizontal, 0.0, 1.0, 1.0, 240, 50);

    // The slider's value stays 1 in both rounds; the position handed to the drawing method decides
    // where fill and cap go.
    for (const auto pos : { 1000.0f, -1000.0f })
    {
        const auto canvas = drawFader (*slider, 0.0f, pos);
        const auto fill = fillOf (canvas);
        const auto cap = capOf (canvas);
        const auto end = pos > 0.0f ? 233.0f : 7.0f;

        EXPECT_GE (fill.getX(), 7.0f - 1.0e-3f);
        EXPECT_LE (fill.getRight(), 233.0f + 1.0f);
        // It is the cap's centre that is held to the track, so at the left end the cap reaches
        // from -7 to 21, beyond the slider. Its width is still 28 because the recorded bounds are
        // not clipped.
        EXPECT_NEAR (cap.getCentreX(), end, 1.0e-3f);
        EXPECT_NEAR (cap.getWidth(), 28.0f, 1.0e-3f);
    }

    auto vertical = makeFader (juce::Slider::LinearVertical, 0.0, 1.0, 1.0, 50, 240);
    const auto cap = capOf (drawFader (*vertical, 0.0f, -50.0f));
    EXPECT_NEAR (cap.getCentreY(), 7.0f, 1.0e-3f);
    EXPECT_NEAR (cap.getHeight(), 30.0f, 1.0e-3f);
}

TEST_F (FaderFixture, NarrowFaderStillHasATrackOfLengthOne)
{
    // Margins of 7 on both sides would leave 10 - 14 = -4, so the track's length is raised to 1.
    auto slider = makeFader (juce::Slider::LinearHorizontal, 0.0, 1.0, 0.5, 10, 40);
    const auto canvas = drawFader (*slider, 0.0f, 5.0f);

    // Without this flag the groove checks would pass when no groove was drawn, because the loop
    // would compare nothing.
    bool foundGroove = false;
    for (const auto& op : canvas->context.operations())
        if (op.fill.isGradient() && op.fill.gradient->getColour (0) == juce::Colour (0xff010305))
        {
            foundGroove = true;
            EXPECT_NEAR (op.bounds.getWidth(), 1.0f, 1.0e-4f);
            EXPECT_NEAR (op.bounds.getX(), 7.0f, 1.0e-4f);
        }

    EXPECT_TRUE (foundGroove);
    EXPECT_NEAR (fillOf (canvas).getWidth(), 1.0f, 1.0e-4f);
}

TEST_F (FaderFixture, CapGlowFollowsTheInput)
{
    auto slider = makeFader (juce::Slider::LinearHorizontal, 0.0, 1.0, 0.5, 240, 50);

    // Finds the glow as the solid shape in the track colour, whatever its alpha, that is 36 px
    // wide: the 28 px cap plus 4 px on both sides. If there is none, the -1 fails both checks
    // below.
    const auto glowAlpha = [&] (float glow)
    {
        const auto canvas = drawFader (*slider, glow);
        for (const auto& op : canvas->context.operations())
            if (op.fill.isColour() && op.fill.colour.withAlpha (1.0f) == trackColour && op.bounds.getWidth() == 36.0f)
                return op.fill.colour.getFloatAlpha();
        return -1.0f;
    };

    // JUCE colours store alpha in 8 bits, so 0.12 comes back as about 31 / 255 = 0.1216; the
    // tolerance covers that step.
    EXPECT_NEAR (glowAlpha (0.0f), 0.12f, 0.005f);
    EXPECT_NEAR (glowAlpha (1.0f), 0.28f, 0.005f);
}

TEST_F (FaderFixture, FaderOfZeroOrNegativeSizeDrawsNothing)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    // The size comes from the arguments, as the slider has no bounds here, and a given position
    // must not cause any drawing.
    for (const auto& [width, height] : { std::pair { 0, 40 }, std::pair { 100, 0 }, std::pair { -20, -20 } })
    {
        RecordingCanvas canvas (100, 100);
        lookAndFeel.drawLinearSlider (canvas.g, 0, 0, width, height, 10.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        EXPECT_TRUE (canvas.context.operations().empty()) << width << "x" << height;
    }
}
} // namespace
