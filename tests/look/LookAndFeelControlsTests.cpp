/*
 * Checks how ZVVellLookAndFeel draws text buttons, combo boxes and labels, and which colours it
 * sets up. A test gives a JUCE component colours that are easy to tell apart, draws it into a
 * RecordingCanvas and reads the picture or the recorded operations and texts. Some tests paint the
 * whole component, which includes what JUCE passes to the look; others call a drawing method
 * directly and choose the state themselves. Flat shapes are found by exact colour and alpha, so
 * the values here and in the look have to change together.
 */
#include "support/ImageProbes.h"
#include "support/RecordingGraphics.h"
#include "ui/look/Fonts.h"
#include "ui/look/LookAndFeelColours.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <gtest/gtest.h>

#include <stdexcept>

using zvvell::test::DrawOperation;
using zvvell::test::RecordingCanvas;

namespace
{
namespace lfColours = zvvell::visual::lookAndFeelColours;

// Components are declared after the look and feel so they are destroyed first.
// These tests record what the drawing code draws, so the look and feel draws straight into their
// context instead of copying its cached pictures (PictureCacheTests check those against this).
class LookAndFeelFixture : public ::testing::Test
{
protected:
    LookAndFeelFixture() { lookAndFeel.getPictureCache().setEnabled (false); }

    ZVVellLookAndFeel lookAndFeel;
};

// Compares solid colours including their alpha and leaves out gradients. A test that expects one
// result thus checks three things at once: the shape is there, it has the right strength and
// nothing else uses that colour.
std::vector<DrawOperation> operationsWithColour (const RecordingCanvas& canvas, juce::Colour colour)
{
    std::vector<DrawOperation> found;
    for (const auto& op : canvas.context.operations())
        if (op.fill.isColour() && op.fill.colour == colour)
            found.push_back (op);
    return found;
}

//==============================================================================
class TextButtonColourRule : public LookAndFeelFixture
{
protected:
    void SetUp() override
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 120, 40);
        button.setButtonText ("JOKER");
        // Four strong, different colours, so that a pixel or a text shows which of the button's
        // colour IDs the look has read: blue and red for the face, green and magenta for the text.
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0000ff));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff0000));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff00ff));
    }

    // The look and feel must not be in use when it is destroyed, so the button lets go of it
    // first.
    void TearDown() override { button.setLookAndFeel (nullptr); }

    // Goes through JUCE's own button painting, which hands the look the on colour when the button
    // is toggled. Direct calls to drawButtonBackground skip that step.
    void paint (RecordingCanvas& canvas) { button.paintEntireComponent (canvas.g, true); }

    juce::TextButton button;
};

TEST_F (TextButtonColourRule, ToggledButtonStillDrawsItsFaceFromButtonColour)
{
    button.setToggleState (true, juce::dontSendNotification);
    RecordingCanvas canvas (120, 40);
    paint (canvas);

    // Face in the middle: blue from buttonColourId, never the red "on" colour.
    const auto face = canvas.image.getPixelAt (30, 20);
    EXPECT_GT (face.getBlue(), 150);
    EXPECT_LT (face.getRed(), 40);

    // A pixel counts as red only if its red also exceeds its blue. Magenta text has equal amounts
    // of both and would slip through, which is why the text colour is checked on its own below.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto p = canvas.image.getPixelAt (x, y);
            ASSERT_FALSE (p.getRed() > 100 && p.getRed() > p.getBlue()) << x << "," << y;
        }

    // Text in textColourOffId, not textColourOnId.
    const auto texts = canvas.context.texts();
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_EQ (texts[0].text, "JOKER");
    EXPECT_EQ (texts[0].colour, juce::Colour (0xff00ff00));
    EXPECT_FLOAT_EQ (texts[0].font.getHeight(), 12.0f);
    EXPECT_TRUE (texts[0].font.isBold());
}

TEST_F (TextButtonColourRule, TransparentFaceDrawsOnlyTheText)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    RecordingCanvas canvas (120, 40);
    paint (canvas);

    ASSERT_FALSE (canvas.context.operations().empty());
    for (const auto& op : canvas.context.operations())
        EXPECT_EQ (op.kind, DrawOperation::Kind::glyph);

    ASSERT_EQ (canvas.context.texts().size(), 1u);
    EXPECT_EQ (canvas.context.texts()[0].colour, juce::Colour (0xff00ff00));
}

TEST_F (TextButtonColourRule, PressingMovesTheTextDownAndThickensTheBottomLine)
{
    const auto bottomLine = [&] (bool highlighted, bool down)
    {
        RecordingCanvas canvas (120, 40);
        lookAndFeel.drawButtonBackground (canvas.g, button, juce::Colours::red, highlighted, down);
        // The line takes the text's off colour, stronger while the button is highlighted. The red
        // passed as background plays no part, as the face is drawn from the button's blue.
        const auto lines = operationsWithColour (canvas, juce::Colour (0xff00ff00).withAlpha (highlighted ? 0.68f : 0.4f));
        // An empty rectangle stands for a line that is missing or drawn more than once; its height
        // of 0 fails the checks.
        return lines.size() == 1 ? lines[0].bounds : juce::Rectangle<float>();
    };

    // h' = 38, cut 0.16 x 38 = 6.08: the line runs from 1 + c + 3 to 1 + w' - c - 3 at y = h'.
    const auto normal = bottomLine (false, false);
    // w' and h' are the button's size less 2, so 118 and 38. The line's ends are then 1 + 6.08 + 3
    // = 10.08 and 1 + 118 - 6.08 - 3 = 109.92.
    EXPECT_NEAR (normal.getHeight(), 1.0f, 1.0e-4f);
    EXPECT_NEAR (normal.getCentreY(), 38.0f, 1.0e-4f);
    EXPECT_NEAR (normal.getX(), 10.08f, 1.0e-3f);
    EXPECT_NEAR (normal.getRight(), 109.92f, 1.0e-3f);
    EXPECT_NEAR (bottomLine (false, true).getHeight(), 2.0f, 1.0e-4f);
    EXPECT_NEAR (bottomLine (true, false).getHeight(), 1.0f, 1.0e-4f);   // found at the hover alpha

    const auto baseline = [&] (bool down)
    {
        RecordingCanvas canvas (120, 40);
        lookAndFeel.drawButtonText (canvas.g, button, false, down);
        const auto texts = canvas.context.texts();
        // If no text is drawn, both calls give the same point, and the difference of 0 fails the
        // check for 1.
        return texts.size() == 1 ? texts[0].baselineStart : juce::Point<float> (-100.0f, -100.0f);
    };

    EXPECT_FLOAT_EQ (baseline (true).y - baseline (false).y, 1.0f);
    EXPECT_FLOAT_EQ (baseline (true).x, baseline (false).x);
}

// Blue is already at its maximum and cannot rise, so the change shows in the other two channels.
// JUCE's brighter turns a channel of 0 into about 31 for 0.14 and about 10 for 0.04, a difference
// of some 21 against the margin of 10.
TEST_F (TextButtonColourRule, HoverBrightensTheTopOfTheFace)
{
    const auto topOfFace = [&] (bool highlighted)
    {
        RecordingCanvas canvas (120, 40);
        lookAndFeel.drawButtonBackground (canvas.g, button, juce::Colours::red, highlighted, false);
        return canvas.image.getPixelAt (60, 3);
    };

    // The blue face brightened by 0.14 instead of 0.04 gains red and green.
    EXPECT_GT (topOfFace (true).getRed(), topOfFace (false).getRed() + 10);
    EXPECT_GT (topOfFace (true).getGreen(), topOfFace (false).getGreen() + 10);
}

struct CornerCase
{
    int height;
    juce::Point<int> transparent, painted;
};

class TextButtonCornerCut : public LookAndFeelFixture, public ::testing::WithParamInterface<CornerCase>
{
};

// The face starts at (1, 1), and a point is cut away where its distances from that corner add up
// to less than the cut. Pixel (6, 6) has sums from 10 to 12, so a cut held to 9 px leaves it
// painted while 15.7 px would remove it. Pixel (1, 1) has sums up to 2, so a cut raised to 3 px
// removes it whole while 1.28 px would leave a part.
TEST_P (TextButtonCornerCut, IsLimitedToThreeToNinePixels)
{
    juce::TextButton button;
    button.setBounds (0, 0, 200, GetParam().height);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));

    RecordingCanvas canvas (200, GetParam().height);
    lookAndFeel.drawButtonBackground (canvas.g, button, {}, false, false);

    const auto t = GetParam().transparent, p = GetParam().painted;
    EXPECT_LT (canvas.image.getPixelAt (t.x, t.y).getAlpha(), 40);
    EXPECT_EQ (canvas.image.getPixelAt (p.x, p.y).getAlpha(), 255);
}

// A 10 px button would cut 1.28 px and a 100 px one 15.7 px without the limits.
INSTANTIATE_TEST_SUITE_P (Heights, TextButtonCornerCut,
                          ::testing::Values (CornerCase { 10, { 1, 1 }, { 3, 3 } }, CornerCase { 100, { 3, 3 }, { 6, 6 } }));

TEST_F (TextButtonColourRule, LineBreakStartsASecondLine)
{
    button.setButtonText ("LIVE\nINPUT");
    button.setSize (120, 60);
    RecordingCanvas canvas (120, 60);
    lookAndFeel.drawButtonText (canvas.g, button, false, false);

    const auto texts = canvas.context.texts();
    ASSERT_EQ (texts.size(), 2u);
    EXPECT_EQ (texts[0].text, "LIVE");
    EXPECT_EQ (texts[1].text, "INPUT");
    EXPECT_GT (texts[1].baselineStart.y, texts[0].baselineStart.y);
}

// A narrow button (a snapshot slot at the smallest window) with a long word: each drawn line holds
// whole words only, so "MODERNO" is never cut into "MODERN" and "O".
TEST_F (TextButtonColourRule, NarrowButtonsKeepEveryWordWhole)
{
    juce::StringArray words;
    for (const auto* word : { "A", "D", "METAL", "MODERNO", "SESSÃO", "DE", "ESTÚDIO" })
        words.add (juce::String::fromUTF8 (word));

    for (const auto* text : { "D\nMETAL MODERNO", "A\nSESSÃO DE ESTÚDIO" })
        for (const int width : { 60, 72, 90, 140 })
        {
            const auto label = juce::String::fromUTF8 (text).replace ("\n", " / ") + " at " + juce::String (width);
            button.setButtonText (juce::String::fromUTF8 (text));
            button.setSize (width, 80);
            RecordingCanvas canvas (width, 80);
            lookAndFeel.drawButtonText (canvas.g, button, false, false);

            const auto texts = canvas.context.texts();
            // A label that was dropped altogether would pass the word check, so that is ruled out
            // first.
            ASSERT_FALSE (texts.empty()) << label;

            for (const auto& run : texts)
                for (const auto& word : juce::StringArray::fromTokens (run.text, " ", {}))
                    EXPECT_TRUE (words.contains (word)) << label << ": \"" << word << "\" is not a whole word";
        }

    // Wide enough: the usual size.
    EXPECT_FLOAT_EQ (ZVVellLookAndFeel::buttonFontFittingWords ("JOKER", 200.0f).getHeight(), zvvell::visual::makeFont (12.0f, true).getHeight());
    EXPECT_LT (ZVVellLookAndFeel::buttonFontFittingWords ("MODERNO", 40.0f).getHeight(), zvvell::visual::makeFont (12.0f, true).getHeight());
}

//==============================================================================
struct ComboCase
{
    const char* name;
    bool enabled, down;
    float frameAlpha, chevronAlpha, chevronDrop;
};

class ComboBoxDrawing : public LookAndFeelFixture, public ::testing::WithParamInterface<ComboCase>
{
};

TEST_P (ComboBoxDrawing, FrameAndChevronFollowTheBoxState)
{
    const auto& c = GetParam();
    juce::ComboBox box;
    box.setBounds (0, 0, 160, 30);
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffff8000));
    box.setEnabled (c.enabled);

    RecordingCanvas canvas (160, 30);
    // The arrow area is the strip from 131 to 160. The well is inset by 3.5 at its sides and 4 at
    // top and bottom, so it starts at 131 + 3.5 = 134.5, is 29 - 7 = 22 wide and has its centre at
    // 134.5 + 11 = 145.5.
    lookAndFeel.drawComboBox (canvas.g, 160, 30, c.down, 131, 0, 29, 30, box);

    EXPECT_EQ (operationsWithColour (canvas, lfColours::cyan.withAlpha (c.frameAlpha)).size(), 1u);

    const auto chevron = operationsWithColour (canvas, juce::Colour (0xffff8000).withAlpha (c.chevronAlpha));
    ASSERT_EQ (chevron.size(), 1u);
    // Well (134.5, 4, 22, 22): chevron centred at (145.5, 15), its path from cy - 1.5 to cy + 2.
    EXPECT_NEAR (chevron[0].bounds.getCentreX(), 145.5f, 0.01f);
    // The path runs from 13.5 to 17 around the centre of 15, so its middle is 15.25 rather than
    // 15; a pressed box adds 1.
    EXPECT_NEAR (chevron[0].bounds.getCentreY(), 15.25f + c.chevronDrop, 0.1f);
}

INSTANTIATE_TEST_SUITE_P (States, ComboBoxDrawing,
                          ::testing::Values (ComboCase { "normal", true, false, 0.23f, 0.82f, 0.0f },
                                             ComboCase { "pressed", true, true, 0.23f, 1.0f, 1.0f },
                                             ComboCase { "disabled", false, false, 0.1f, 0.34f, 0.0f }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// The rectangle passed in lies at the left edge, so a chevron placed by it would be far from the
// expected centre. The fixed well counts from the right with w' = 158 and h' = 28, which gives 128
// + 13.5 = 141.5 and 5 + 10 = 15.
TEST_F (LookAndFeelFixture, ComboBoxWithANarrowArrowAreaUsesTheFixedWellAtTheRight)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 160, 30);
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffff8000));

    RecordingCanvas canvas (160, 30);
    // buttonW - 7 = 11 < 12: the passed rectangle is ignored.
    lookAndFeel.drawComboBox (canvas.g, 160, 30, false, 5, 5, 18, 10, box);

    const auto chevron = operationsWithColour (canvas, juce::Colour (0xffff8000).withAlpha (0.82f));
    ASSERT_EQ (chevron.size(), 1u);
    // Well (w' - 30, 5, 27, h' - 8) = (128, 5, 27, 20): centre (141.5, 15).
    EXPECT_NEAR (chevron[0].bounds.getCentreX(), 141.5f, 0.01f);
    EXPECT_NEAR (chevron[0].bounds.getCentreY(), 15.25f, 0.1f);
}

TEST_F (LookAndFeelFixture, RealComboBoxPaintsItsSelectedTextThroughTheLabel)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.addItem ("English", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (0, 0, 140, 28);

    RecordingCanvas canvas (140, 28);
    // Paints the children too, which matters here because a combo box shows its text in a child
    // label.
    box.paintEntireComponent (canvas.g, true);
    box.setLookAndFeel (nullptr);

    EXPECT_TRUE (canvas.context.findText ("English").has_value());
    EXPECT_EQ (canvas.image.getPixelAt (0, 0).getAlpha(), 0);      // outside the octagon
    EXPECT_EQ (canvas.image.getPixelAt (30, 14).getAlpha(), 255);  // on the face
}

//==============================================================================
class LabelDrawing : public LookAndFeelFixture
{
protected:
    void SetUp() override
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Set on the slider, not on the box: SliderTextBoxGetsTheMachinedLook expects the look to
        // carry this colour over to the box's editing text.
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff102030));
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
        slider.setBounds (0, 0, 100, 120);
    }

    void TearDown() override { slider.setLookAndFeel (nullptr); }

    // Searches the children because a slider gives no access to its value box. The reference is
    // good until the slider builds a new box, as it does when its look or its text box style
    // changes.
    juce::Label& valueBox()
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;

        throw std::runtime_error ("slider has no value box");
    }

    juce::Slider slider;
};

TEST_F (LabelDrawing, SliderValueBoxIsBoldWithItsHeightLimitedToEightToTwelveAndAHalf)
{
    auto& box = valueBox();
    box.setColour (juce::Label::textColourId, juce::Colour (0xffa0b0c0));

    // Above, below and inside the limits: 20 comes down to 12.5, 6 goes up to 8 and 10 is kept.
    for (const auto& [fontHeight, drawn] : { std::pair { 20.0f, 12.5f }, std::pair { 6.0f, 8.0f }, std::pair { 10.0f, 10.0f } })
    {
        box.setFont (juce::Font (fontHeight));
        RecordingCanvas canvas (box.getWidth(), box.getHeight());
        lookAndFeel.drawLabel (canvas.g, box);

        const auto texts = canvas.context.texts();
        ASSERT_EQ (texts.size(), 1u) << fontHeight;
        EXPECT_FLOAT_EQ (texts[0].font.getHeight(), drawn);
        EXPECT_TRUE (texts[0].font.isBold());
        EXPECT_EQ (texts[0].colour, juce::Colour (0xffa0b0c0));

        // The recess is drawn under the text: its cyan ticks are there.
        EXPECT_EQ (operationsWithColour (canvas, lfColours::cyan.withAlpha (0.3f)).size(), 2u);
    }
}

TEST_F (LabelDrawing, ValueBoxBeingEditedDrawsOnlyTheRecess)
{
    // The editor cannot take the keyboard focus off screen (a debug build logs a JUCE assertion
    // for that); it is open all the same, which is what this test needs.
    auto& box = valueBox();
    box.showEditor();
    ASSERT_TRUE (box.isBeingEdited());

    RecordingCanvas canvas (box.getWidth(), box.getHeight());
    lookAndFeel.drawLabel (canvas.g, box);

    // While the editor is open it shows the text itself, so the label must not draw it a second
    // time underneath; the recess still has to be there.
    EXPECT_TRUE (canvas.context.texts().empty());
    EXPECT_FALSE (canvas.context.operations().empty());
    box.hideEditor (true);
}

TEST_F (LookAndFeelFixture, PlainLabelKeepsItsFontGetsNoRecessAndFadesWhenDisabled)
{
    juce::Label label ("caption", "Low end");
    label.setBounds (0, 0, 160, 30);
    label.setFont (juce::Font (17.0f, juce::Font::italic));
    // Already partly transparent, so the test can tell that disabling multiplies the alpha and
    // does not replace it: 192 * 0.45 = 86.4, which gives 86, where a fixed 0.45 would give about
    // 115.
    label.setColour (juce::Label::textColourId, juce::Colour (0xc0ffffff));
    label.setBorderSize ({ 2, 10, 2, 10 });
    label.setJustificationType (juce::Justification::centredLeft);

    for (const auto enabled : { true, false })
    {
        label.setEnabled (enabled);
        RecordingCanvas canvas (160, 30);
        lookAndFeel.drawLabel (canvas.g, label);

        for (const auto& op : canvas.context.operations())
            EXPECT_EQ (op.kind, DrawOperation::Kind::glyph);

        const auto texts = canvas.context.texts();
        ASSERT_EQ (texts.size(), 1u);
        EXPECT_EQ (texts[0].text, "Low end");
        EXPECT_FLOAT_EQ (texts[0].font.getHeight(), 17.0f);
        EXPECT_TRUE (texts[0].font.isItalic());
        EXPECT_FALSE (texts[0].font.isBold());
        EXPECT_NEAR (texts[0].baselineStart.x, 10.0f, 0.5f);   // inside the border
        EXPECT_EQ (texts[0].colour.getAlpha(), enabled ? 0xc0 : juce::roundToInt (0xc0 * 0.45f));
    }
}

// Nothing is drawn here: the look builds the box when the slider asks for one, and the test reads
// the settings that box was given.
TEST_F (LabelDrawing, SliderTextBoxGetsTheMachinedLook)
{
    auto& box = valueBox();

    EXPECT_EQ (box.getBorderSize(), juce::BorderSize<int> (1, 6, 1, 6));
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), 11.5f);
    EXPECT_TRUE (box.getFont().isBold());

    // The recess comes from drawLabel, so the label's own background and outline stay clear while
    // it is not being edited.
    EXPECT_TRUE (box.findColour (juce::Label::backgroundColourId).isTransparent());
    EXPECT_TRUE (box.findColour (juce::Label::outlineColourId).isTransparent());
    EXPECT_EQ (box.findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0xff030609));
    EXPECT_EQ (box.findColour (juce::Label::textWhenEditingColourId), juce::Colour (0xff102030));
    EXPECT_EQ (box.findColour (juce::Label::outlineWhenEditingColourId), lfColours::cyan.withAlpha (0.48f));
    // These are TextEditor IDs set on a label: JUCE copies the label's explicitly set colours to
    // the editor it opens, so they take effect while a value is typed.
    EXPECT_EQ (box.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff030609));
    EXPECT_EQ (box.findColour (juce::TextEditor::outlineColourId), lfColours::cyan.withAlpha (0.28f));
    EXPECT_EQ (box.findColour (juce::TextEditor::focusedOutlineColourId), lfColours::cyan.withAlpha (0.62f));
    EXPECT_EQ (box.findColour (juce::TextEditor::shadowColourId), juce::Colours::black.withAlpha (0.85f));
}

TEST_F (LookAndFeelFixture, ConstructorSetsPopupMenuAndTooltipColours)
{
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff0b0f14));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colours::white);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), lfColours::cyan.withAlpha (0.16f));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), lfColours::cyan);
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xff090d12));
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::textColourId), juce::Colour (0xffbdc9ce));
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::outlineColourId), lfColours::cyan.withAlpha (0.34f));
    EXPECT_EQ (lookAndFeel.inputGlow, 0.0f);
}

//==============================================================================
TEST_F (LookAndFeelFixture, ControlsOfZeroOrNegativeSizeDrawNothing)
{
    juce::TextButton button ("X");
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::grey);
    juce::ComboBox box;
    juce::Label label ("l", "text");

    for (const auto& size : { juce::Point<int> (0, 30), juce::Point<int> (80, 0), juce::Point<int> (-5, -5) })
    {
        // JUCE raises a negative size to 0, so the button and the label never see the -5;
        // drawComboBox does, as it gets its size by argument.
        button.setSize (size.x, size.y);
        label.setSize (size.x, size.y);
        RecordingCanvas canvas (100, 100);

        lookAndFeel.drawButtonBackground (canvas.g, button, juce::Colours::grey, true, true);
        lookAndFeel.drawButtonText (canvas.g, button, true, true);
        lookAndFeel.drawComboBox (canvas.g, size.x, size.y, true, 0, 0, 29, size.y, box);
        lookAndFeel.drawLabel (canvas.g, label);

        EXPECT_TRUE (canvas.context.operations().empty()) << size.toString();
    }
}
} // namespace
