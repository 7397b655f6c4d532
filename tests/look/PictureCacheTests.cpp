/*
 * Compares controls painted from kept pictures with the same controls painted live, and checks
 * when the cache draws, copies or drops a picture. The parameterised tests build two equal
 * controls from one factory, give one a look and feel whose cache is turned off, and compare the
 * two painted images within a tolerance. Other tests read the running count of pictures drawn
 * around a paint, which tells a copy from a new drawing. The store and key tests mostly use
 * PictureCache and PictureKey directly, with shapes whose pixel counts can be worked out by hand.
 */
#include "support/ImageProbes.h"
#include "support/ScaledCacheCheck.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using zvvell::visual::PictureCache;
using zvvell::visual::PictureKey;

// Largest per-channel difference between two images of the same size, alpha included, and where.
struct Difference
{
    int largest = 0;
    juce::Point<int> at;
    int beyondRounding = 0;     // pixels more than 3 levels apart
};

// Used by googletest's << on an assertion, so a failed limit prints the worst gap, its place and
// the count.
std::ostream& operator<< (std::ostream& out, const Difference& d)
{
    return out << d.largest << " at " << d.at.x << "," << d.at.y << ", " << d.beyondRounding << " pixels beyond rounding";
}

// Scans a row by row and reads b at the same coordinates, so the loop bounds come from a alone and
// both images must have one size. Identical images give 0 at 0,0.
Difference largestDifference (const juce::Image& a, const juce::Image& b)
{
    Difference d;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // Taking the larger of the two gaps means a pixel with channelDistance 0 but an alpha
            // 10 levels off still counts as 10.
            const auto difference = std::max (std::abs (p.getAlpha() - q.getAlpha()), zvvell::test::channelDistance (p, q));

            if (difference > 3)
                ++d.beyondRounding;

            // Strictly greater, so among equal gaps the first in row order keeps its place in the
            // report.
            if (difference > d.largest)
            {
                d.largest = difference;
                d.at = { x, y };
            }
        }

    return d;
}

// Two limits work together: 24 levels bounds the worst single pixel, and the count stops a small
// error from spreading over a shape. For a 204 by 162 knob the image is 224 by 182, 40768 pixels,
// so the integer division lets 815 of them be more than 3 levels apart.
void expectLikeLiveDrawing (const juce::Image& live, const juce::Image& cached)
{
    const auto d = largestDifference (live, cached);
    EXPECT_LE (d.largest, 24) << d;
    EXPECT_LE (d.beyondRounding, live.getWidth() * live.getHeight() / 50) << d;
}

// One control with the look and feel, painted whole into an image over an opaque ground.
struct Control
{
    // A factory rather than a control, since a comparison needs two separate instances with equal
    // settings, one per look and feel.
    std::function<std::unique_ptr<juce::Component>()> make;
    // Becomes part of the googletest name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
};

// Leaves 10 pixels of ground on each side, so drawing that spills past the control's bounds also
// enters the comparison.
juce::Image paintControl (juce::Component& control)
{
    juce::Image image (juce::Image::ARGB, control.getWidth() + 20, control.getHeight() + 20, true);
    juce::Graphics g (image);
    // On an opaque ground translucent layers blend into definite colours, so an error in one of
    // them shows in the colour channels.
    g.fillAll (juce::Colour (0xff141a20));
    g.setOrigin ({ 10, 10 });
    // False keeps the component's own alpha in play; with true, the 0.46 set on the disabled knob
    // would be ignored.
    control.paintEntireComponent (g, false);
    return image;
}

std::unique_ptr<juce::Slider> knob (const char* id, double value, juce::Colour fill, int w, int h)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider->setComponentID (id);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 18);
    slider->setRange (0.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setColour (juce::Slider::rotarySliderFillColourId, fill);
    slider->setBounds (0, 0, w, h);
    return slider;
}

std::unique_ptr<juce::Slider> fader (juce::Slider::SliderStyle style, double min, double max, double value, int w, int h)
{
    // A vertical fader carries its value box below, the other style on the right. The next call
    // reads that position back, so it changes the box's size and not its place.
    auto slider = std::make_unique<juce::Slider> (style, style == juce::Slider::LinearVertical ? juce::Slider::TextBoxBelow
                                                                                               : juce::Slider::TextBoxRight);
    slider->setTextBoxStyle (slider->getTextBoxPosition(), false, 56, 18);
    slider->setRange (min, max);
    // Must follow setRange: a JUCE slider clamps a value to the range it has at that moment, 0 to
    // 10 by default, so -7.3 set first would end up as 0.
    slider->setValue (value, juce::dontSendNotification);
    slider->setColour (juce::Slider::trackColourId, juce::Colour (0xffff477e));
    slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff9bb1b4));
    slider->setBounds (0, 0, w, h);
    return slider;
}

std::unique_ptr<juce::TextButton> button (const char* text, juce::Colour face, juce::Colour line, bool on, int w, int h)
{
    auto b = std::make_unique<juce::TextButton> (text);
    b->setColour (juce::TextButton::buttonColourId, face);
    b->setColour (juce::TextButton::textColourOffId, line);
    b->setToggleState (on, juce::dontSendNotification);
    b->setBounds (0, 0, w, h);
    return b;
}

// The order matters: CachedGlow picks entries 1, 3, 6 and 7 by index, and the device pixel test
// picks 1, 5 and 9. A new entry belongs at the end, because one put earlier would shift those
// picks to other controls without a compile error.
const Control controls[] {
    { [] { return knob ("knob", 0.0, juce::Colour (0xff48f5c5), 204, 162); }, "standardKnobAtZero" },
    { [] { return knob ("knob", 0.37, juce::Colour (0xffff477e), 204, 162); }, "standardKnobPartway" },
    { [] { return knob ("knob", 1.0, juce::Colour (0xff48f5c5), 101, 93); }, "smallKnobAtOne" },
    { [] { return knob ("macroKnob2", 0.62, juce::Colour (0xff48f5c5), 130, 150); }, "macroKnobWithLabels" },
    { [] { auto k = knob ("knob", 0.5, juce::Colour (0xff48f5c5), 204, 162); k->setEnabled (false); k->setAlpha (0.46f); return k; }, "disabledKnob" },
    { [] { return fader (juce::Slider::LinearHorizontal, 0.0, 1.0, 0.31, 375, 40); }, "horizontalFader" },
    { [] { return fader (juce::Slider::LinearHorizontal, -12.0, 12.0, -7.3, 375, 40); }, "bipolarFader" },
    { [] { return fader (juce::Slider::LinearVertical, -12.0, 12.0, 4.4, 96, 254); }, "verticalFader" },
    { [] { return fader (juce::Slider::LinearVertical, 0.0, 1.0, 0.0, 41, 101); }, "shortVerticalFaderAtItsEnd" },
    { [] { return button ("DRIVE", juce::Colour (0xffff477e).withAlpha (0.14f), juce::Colour (0xffff477e), true, 208, 31); }, "buttonOn" },
    { [] { return button ("A\nSTUDIO SESSION", juce::Colour (0xff141a20), juce::Colour (0xff9bb1b4), false, 95, 120); }, "twoLineButton" },
    { [] {
          auto box = std::make_unique<juce::ComboBox>();
          box->addItem ("GERMANIUM", 1);
          // Item IDs start at 1 because JUCE reserves 0 for nothing selected.
          box->setSelectedId (1, juce::dontSendNotification);
          box->setColour (juce::ComboBox::textColourId, juce::Colour (0xffedf7f7));
          box->setBounds (0, 0, 190, 34);
          return box;
      }, "comboBox" },
    { [] {
          auto label = std::make_unique<juce::Label> ("caption", "NOTE TRACKING");
          label->setColour (juce::Label::textColourId, juce::Colour (0xff9bb1b4));
          label->setJustificationType (juce::Justification::centredLeft);
          label->setBounds (0, 0, 375, 15);
          return label;
      }, "plainLabel" },
};

class CachedPictures : public ::testing::TestWithParam<Control>
{
};

// Paints once live and twice through the cache. Live against cached allows for rounding, while the
// two cached paints must be identical, since the second is expected to copy what the first one
// drew.
TEST_P (CachedPictures, MatchLiveDrawingAndAreReusedOnTheNextPaint)
{
    ZVVellLookAndFeel live, cached;
    live.getPictureCache().setEnabled (false);
    live.inputGlow = cached.inputGlow = 0.0f;

    auto liveControl = GetParam().make();
    auto cachedControl = GetParam().make();
    liveControl->setLookAndFeel (&live);
    cachedControl->setLookAndFeel (&cached);

    const auto reference = paintControl (*liveControl);
    const auto first = paintControl (*cachedControl);
    // The count is a running total, so it is taken between the first and the second paint.
    const auto drawn = cached.getPictureCache().getPicturesDrawn();
    const auto second = paintControl (*cachedControl);

    // Without this the next check would also pass for a control that never reached the cache, as 0
    // equals 0.
    EXPECT_GT (drawn, 0);
    EXPECT_EQ (cached.getPictureCache().getPicturesDrawn(), drawn) << "a second paint draws no picture again";
    EXPECT_TRUE (zvvell::test::imagesIdentical (first, second));

    // Layers composited in an image before they reach the target round their 8-bit levels
    // differently: most pixels match within 3 levels; stacks of faint layers (a knob's shadow)
    // and anti-aliased edges of light shapes over translucent layers by a few more. A wrong
    // layer, place, order or colour differs by far more, over whole shapes.
    expectLikeLiveDrawing (reference, first);

    // The look and feels are locals that the components refer to but do not own, so the links are
    // cleared before either goes out of scope.
    liveControl->setLookAndFeel (nullptr);
    cachedControl->setLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Controls, CachedPictures, ::testing::ValuesIn (controls),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct GlowCase
{
    float glow;
    const char* name;
};

class CachedGlow : public ::testing::TestWithParam<GlowCase>
{
};

TEST_P (CachedGlow, KnobsAndFadersGlowAsWhenDrawnLive)
{
    ZVVellLookAndFeel live, cached;
    live.getPictureCache().setEnabled (false);
    live.inputGlow = cached.inputGlow = GetParam().glow;

    // The standard knob, the macro knob, the bipolar fader and the vertical fader, by their index
    // in controls. Both look and feels live through the whole loop, so pictures kept for one
    // control are still there when the next is painted, and a key that failed to tell them apart
    // would show as a difference.
    for (auto make : { controls[1].make, controls[3].make, controls[6].make, controls[7].make })
    {
        auto a = make(), b = make();
        a->setLookAndFeel (&live);
        b->setLookAndFeel (&cached);
        expectLikeLiveDrawing (paintControl (*a), paintControl (*b));
        a->setLookAndFeel (nullptr);
        b->setLookAndFeel (nullptr);
    }
}

// The values come in close pairs, 0.03 with 0.031 and 0.6 with 0.6155. Pictures are kept for steps
// of glow, so these check that the step chosen still looks like live drawing at the exact glow.
INSTANTIATE_TEST_SUITE_P (Levels, CachedGlow,
                          ::testing::Values (GlowCase { 0.03f, "atTheRingThreshold" }, GlowCase { 0.031f, "justAbove" },
                                             GlowCase { 0.6f, "playing" }, GlowCase { 0.6f + 0.0155f, "almostHalfAStepAbove" },
                                             GlowCase { 1.0f, "full" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// What makes a control's pictures be drawn again: its value, its colour, its size, the glow.
TEST (CachedPicturesRebuild, OnlyWhatAControlShowsDrawsNewPictures)
{
    ZVVellLookAndFeel lookAndFeel;
    // Without a value box, whose text would follow the value as well.
    auto slider = knob ("knob", 0.5, juce::Colour (0xff48f5c5), 204, 162);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->setLookAndFeel (&lookAndFeel);
    const auto& cache = lookAndFeel.getPictureCache();

    // Returns how many pictures one paint draws after the change. The starting count is read after
    // change() has run, so the result covers the paint alone.
    const auto drawsAfter = [&] (std::function<void()> change)
    {
        change();
        const auto before = cache.getPicturesDrawn();
        paintControl (*slider);
        return cache.getPicturesDrawn() - before;
    };

    // Fills the cache at value 0.5; otherwise the check with no change would count the first-time
    // drawings.
    paintControl (*slider);
    EXPECT_EQ (drawsAfter ([] {}), 0);

    // The pointer moves within one tick's span: only the whole knob is drawn again.
    EXPECT_EQ (drawsAfter ([&] { slider->setValue (0.505, juce::dontSendNotification); }), 1);
    // Back to the first value: its picture is still there.
    EXPECT_EQ (drawsAfter ([&] { slider->setValue (0.5, juce::dontSendNotification); }), 0);
    // A value that lights another tick also draws the ring of ticks.
    EXPECT_EQ (drawsAfter ([&] { slider->setValue (0.9, juce::dontSendNotification); }), 2);
    // From here the checks ask for at least one new picture, not an exact number. Changes also add
    // up: the value is still 0.9 when the colour changes, and the size changes with the new colour
    // in place.
    EXPECT_GT (drawsAfter ([&] { slider->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff477e)); }), 0);
    EXPECT_GT (drawsAfter ([&] { slider->setSize (150, 140); }), 0);
    EXPECT_GT (drawsAfter ([&] { lookAndFeel.inputGlow = 0.5f; }), 0);
    // A glow below one step of the pictures' glow draws nothing new.
    EXPECT_EQ (drawsAfter ([&] { lookAndFeel.inputGlow = 0.5001f; }), 0);

    slider->setLookAndFeel (nullptr);
}

TEST (CachedPicturesRebuild, TextPicturesFollowTheText)
{
    ZVVellLookAndFeel lookAndFeel;
    auto b = button ("CLOSE", juce::Colour (0xff141a20), juce::Colour (0xffff477e), false, 82, 34);
    b->setLookAndFeel (&lookAndFeel);
    const auto english = paintControl (*b);
    // Baseline after the first paint. A new text may add exactly one to it, so the button's other
    // pictures must not depend on the text.
    const auto drawn = lookAndFeel.getPictureCache().getPicturesDrawn();

    b->setButtonText ("FECHAR");
    const auto portuguese = paintControl (*b);
    EXPECT_EQ (lookAndFeel.getPictureCache().getPicturesDrawn(), drawn + 1) << "only the text is drawn again";
    EXPECT_FALSE (zvvell::test::imagesIdentical (english, portuguese));

    b->setButtonText ("CLOSE");
    // Checks the look alone; whether the first text's picture was copied or drawn again is left
    // open.
    EXPECT_TRUE (zvvell::test::imagesIdentical (english, paintControl (*b)));
    b->setLookAndFeel (nullptr);
}

//==============================================================================
TEST (PictureCacheStore, KeepsToItsPixelBudgetDroppingTheLeastRecentlyUsed)
{
    // A square is 30 by 30, 900 pixels: two take 1800 of the 2000, a third would make 2700.
    PictureCache cache (2000);
    juce::Image target (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (target);
    int paints = 0;

    // The squares share area and drawing and differ just in their key, so paints rises exactly
    // when the cache runs the callback instead of copying.
    const auto square = [&] (int id)
    {
        cache.draw (g, PictureKey (1).add (id), { 0, 0, 30, 30 }, [&] (juce::Graphics& pg)
        {
            ++paints;
            pg.setColour (juce::Colours::red);
            pg.fillRect (0, 0, 30, 30);
        });
    };

    square (1);
    square (2);
    EXPECT_EQ (cache.size(), 2u);
    square (1);                  // used again: 2 is now the oldest
    square (3);                  // 2700 pixels would exceed 2000: 2 goes
    EXPECT_EQ (cache.size(), 2u);
    EXPECT_LE (cache.getPixelCount(), 2000u);

    const auto before = paints;
    square (1);
    EXPECT_EQ (paints, before) << "kept";
    square (2);
    EXPECT_EQ (paints, before + 1) << "dropped, drawn again";
    EXPECT_EQ (target.getPixelAt (10, 10), juce::Colours::red);
}

TEST (PictureCacheStore, KeepsOnlyTheCoveredPartAndPlacesItExactly)
{
    PictureCache cache;
    juce::Image cached (juce::Image::ARGB, 60, 60, true), live (juce::Image::ARGB, 60, 60, true);
    const auto paint = [] (juce::Graphics& pg)
    {
        pg.setColour (juce::Colours::white.withAlpha (0.5f));
        // Spans x 23.25 to 32.25 and y 31.5 to 38.5. The fractional edges give partly covered
        // pixels, so a copy placed even a fraction of a pixel off would not be identical.
        pg.fillEllipse (23.25f, 31.5f, 9.0f, 7.0f);
    };

    {
        juce::Graphics g (cached);
        cache.draw (g, PictureKey (7), { 5, 5, 50, 50 }, paint);
        // A picture that draws nothing must leave the target as it is and add nothing to the pixel
        // count below.
        cache.draw (g, PictureKey (8), { 5, 5, 50, 50 }, [] (juce::Graphics&) {});
    }
    {
        juce::Graphics g (live);
        paint (g);
    }

    EXPECT_TRUE (zvvell::test::imagesIdentical (cached, live));
    // The ellipse touches columns 23 to 32 and rows 31 to 38, 10 by 8 pixels, against 2500 for the
    // area asked for.
    EXPECT_LE (cache.getPixelCount(), 10u * 8u) << "transparent margins are not kept";
}

TEST (PictureCacheStore, ATurnedOffCacheDrawsLive)
{
    PictureCache cache;
    juce::Image target (juce::Image::ARGB, 40, 40, true);
    int paints = 0;
    cache.setEnabled (false);
    juce::Graphics g (target);
    cache.draw (g, PictureKey (3), { 0, 0, 10, 10 }, [&] (juce::Graphics& pg)
    {
        ++paints;
        pg.setColour (juce::Colours::blue);
        pg.fillRect (0, 0, 10, 10);
    });
    EXPECT_EQ (paints, 1);
    EXPECT_EQ (cache.size(), 0u);
    EXPECT_EQ (target.getPixelAt (9, 9), juce::Colours::blue);
}

// At a host's content scale a control's pictures are kept in the context's device pixels: as
// sharp as drawn live, copied on the next paint, and drawn again for another scale.
TEST (PictureCacheStore, AtAPhysicalPixelScalePicturesAreKeptInDevicePixels)
{
    // The partway knob, the horizontal fader and the lit button, by their index in controls.
    for (const auto index : { 1, 5, 9 })
    {
        ZVVellLookAndFeel live, cached;
        live.getPictureCache().setEnabled (false);
        live.inputGlow = cached.inputGlow = 0.0f;
        auto liveControl = controls[index].make();
        auto cachedControl = controls[index].make();
        liveControl->setLookAndFeel (&live);
        cachedControl->setLookAndFeel (&cached);

        // The knob's text box is a child drawn live: the control's own paint is what the pictures hold.
        zvvell::test::checkCacheAtScales ({ controls[index].name, liveControl->getWidth(), liveControl->getHeight(),
                                            [&] (juce::Graphics& g) { liveControl->paint (g); },
                                            [&] (juce::Graphics& g) { cachedControl->paint (g); },
                                            { 24, 0.02 } });

        liveControl->setLookAndFeel (nullptr);
        cachedControl->setLookAndFeel (nullptr);
    }
}

// The pixel budget counts device pixels and grows with the scale's square: what fits at 1 fits at
// 2, where each picture holds four times the pixels.
TEST (PictureCacheStore, ThePixelBudgetHoldsTheSamePicturesAtEveryScale)
{
    // Room for three 100 by 100 pictures and 500 pixels to spare at scale 1. At 2 the pictures
    // need 120000 of 122000, and at 1.25 they need 46875 of 47656.
    PictureCache cache (3 * 100 * 100 + 500);

    // One cache serves the three scales in turn, so pictures left from the scale before must not
    // be taken for the new one.
    for (const float scale : { 1.0f, 2.0f, 1.25f })
    {
        SCOPED_TRACE (scale);
        // At scale 2 the third picture starts at device pixel 400, just past this image's right
        // edge, and is still expected to count as drawn.
        juce::Image target (juce::Image::ARGB, 400, 130, true);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        const auto before = cache.getPicturesDrawn();

        // The second pass must copy. With room for just two pictures, the least recently used rule
        // would drop each one shortly before its next use and the count would reach 6.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 3; ++i)
                cache.draw (g, PictureKey (7).add (i), { 100 * i, 0, 100, 100 }, [&] (juce::Graphics& pg)
                {
                    pg.setColour (juce::Colours::blue.withRotatedHue (0.2f * static_cast<float> (i)));
                    pg.fillEllipse (static_cast<float> (100 * i), 0.0f, 100.0f, 100.0f);
                });

        EXPECT_EQ (cache.getPicturesDrawn() - before, 3) << "each picture drawn once, then held";
    }
}

TEST (PictureKeys, DifferInEveryPartTheyHold)
{
    // Builds a fresh key on each call, so parts added in one check cannot carry over into another.
    const auto base = [] { return PictureKey (1).add (3).add (0.25f).add (juce::Colours::red).add (true); };

    EXPECT_TRUE (base() == base());
    // Equal keys must hash alike or a lookup by hash would miss them. Unequal keys may share a
    // hash, so the checks below use == alone.
    EXPECT_EQ (base().hash(), base().hash());
    EXPECT_FALSE (base() == PictureKey (2).add (3).add (0.25f).add (juce::Colours::red).add (true));
    // Near 0.25 neighbouring floats lie about 3e-8 apart, so 0.2500001f is a different number, a
    // few steps away.
    EXPECT_FALSE (base() == PictureKey (1).add (3).add (0.2500001f).add (juce::Colours::red).add (true));
    EXPECT_FALSE (base() == PictureKey (1).add (3).add (0.25f).add (juce::Colours::red.withAlpha (0.99f)).add (true));
    // A key that is merely the beginning of another must not equal it.
    EXPECT_FALSE (base() == PictureKey (1).add (3).add (0.25f).add (juce::Colours::red));
    EXPECT_FALSE (base().add (juce::String ("A")) == base().add (juce::String ("B")));
    EXPECT_FALSE (base().add (juce::Font (12.0f, juce::Font::bold)) == base().add (juce::Font (12.0f, juce::Font::plain)));
    // The two zeros have different bits but compare equal as floats, so they must not lead to two
    // pictures.
    EXPECT_TRUE (PictureKey (1).add (0.0f) == PictureKey (1).add (-0.0f));
}
} // namespace
