/*
 * Draws buttons, combo boxes, labels and slider value boxes, and answers JUCE's tooltip calls with
 * the shared tooltip card. The control-drawing methods follow one path: they read what they need
 * from the component, put it into a PictureKey, and pass the key, the area and a painting lambda
 * to pictures.draw. Whatever a lambda uses that can vary has to be in its key, or two different
 * pictures would share one. createSliderTextBox prepares the label that drawLabel later
 * recognises, by its Slider parent, as a value box.
 */
#include "ui/look/ZVVellLookAndFeel.h"

#include "ui/look/Fonts.h"
#include "ui/look/LookAndFeelColours.h"
#include "ui/look/Octagon.h"
#include "ui/look/TooltipCard.h"
#include "ui/look/VisualTheme.h"

#include <algorithm>

namespace
{
namespace colours = zvvell::visual::lookAndFeelColours;
using zvvell::visual::makeFont;
using zvvell::visual::makeOctagon;

const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;

// Kinds of picture drawn here (a key's first word).
enum PictureKind
{
    // The values have to differ: a button's face and its text can have the same size, and this
    // first word keeps their keys apart.
    buttonFacePicture = 1,
    buttonTextPicture,
    comboBoxPicture,
    labelPicture
};

// A slider's value box sits in a small machined recess.
void drawValueBoxRecess (juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float> (std::max (0, width - 2));
    const auto h = static_cast<float> (std::max (0, height - 1));
    // The corner cut is 14 % of the height within 1.5 to 3 px: a label 18 px high has h = 17 and a
    // cut of 2.38.
    const auto c = juce::jlimit (1.5f, 3.0f, 0.14f * h);
    const auto outer = makeOctagon ({ 1.0f, 0.5f, w, h }, c);

    g.setColour (black.withAlpha (0.82f));
    // Shifted down, the shape ends at 0.5 + h + 1.25, which is 0.75 px below the label; drawLabel
    // makes its picture 1 px higher for this.
    g.fillPath (outer, juce::AffineTransform::translation (0.0f, 1.25f));
    g.setColour (juce::Colour (0xff2c343c));
    g.strokePath (outer, juce::PathStrokeType (1.5f));

    // The well lies 1.5 px inside the outer shape on each side, hence 3 px less in both
    // directions.
    const auto iw = std::max (0.0f, w - 3.0f);
    const auto ih = std::max (0.0f, h - 3.0f);
    juce::ColourGradient wellGradient (juce::Colour (0xff020406), 0.0f, 2.0f, juce::Colour (0xff0b1116), 0.0f, 2.0f + ih, false);
    wellGradient.addColour (0.28, juce::Colour (0xff05090d));
    wellGradient.addColour (0.78, juce::Colour (0xff0e151a));
    g.setGradientFill (wellGradient);
    g.fillRoundedRectangle ({ 2.5f, 2.0f, iw, ih }, std::max (1.0f, c - 0.5f));

    g.setColour (black.withAlpha (0.88f));
    // Both edge lines stop c short of the well's ends so that they keep clear of the cut corners.
    g.drawLine (2.5f + c, 2.5f, 2.5f + iw - c, 2.5f, 1.0f);
    g.setColour (white.withAlpha (0.07f));
    g.drawLine (2.5f + c, 1.5f + ih, 2.5f + iw - c, 1.5f + ih, 0.6f);

    // Runs along the same path as the 1.5 px grey stroke but thinner, so grey stays visible on
    // both sides of the cyan.
    g.setColour (colours::cyan.withAlpha (0.24f));
    g.strokePath (outer, juce::PathStrokeType (0.65f));

    g.setColour (colours::cyan.withAlpha (0.3f));
    // Small ticks at mid-height, left and right. They lie within the 6 px side borders that
    // createSliderTextBox gives the label, so they do not touch the text.
    g.fillRect (juce::Rectangle<float> (3.0f, 0.5f * h - 0.5f, 2.0f, 1.0f));
    g.fillRect (juce::Rectangle<float> (w - 2.0f, 0.5f * h - 0.5f, 2.0f, 1.0f));
}
} // namespace

ZVVellLookAndFeel::ZVVellLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0b0f14));
    setColour (juce::PopupMenu::textColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::cyan.withAlpha (0.16f));
    setColour (juce::PopupMenu::highlightedTextColourId, colours::cyan);
    // These tooltip ids do not affect the card: drawTooltip takes its colours from
    // TooltipCardStyle and the constants beside drawTooltipCard.
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff090d12));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffbdc9ce));
    setColour (juce::TooltipWindow::outlineColourId, colours::cyan.withAlpha (0.34f));
}

ZVVellLookAndFeel::~ZVVellLookAndFeel() = default;

void ZVVellLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    // The colour JUCE passes is buttonOnColourId for a toggled button; the face ignores it.
    const auto faceColour = button.findColour (juce::TextButton::buttonColourId);

    // A transparent buttonColourId is the way to get a button without a face; its text is still
    // drawn by drawButtonText.
    if (faceColour.isTransparent() || button.getWidth() <= 0 || button.getHeight() <= 0)
        return;

    // The text colour also tints the line along the bottom of the face, so it belongs in the key.
    const auto lineColour = button.findColour (juce::TextButton::textColourOffId);
    const auto width = button.getWidth(), height = button.getHeight();

    zvvell::visual::PictureKey key (buttonFacePicture);
    key.add (width).add (height).add (faceColour).add (lineColour).add (highlighted).add (down);

    // The shadow reaches 4 px below the button.
    pictures.draw (g, key, { 0, 0, width, height + 4 }, [&] (juce::Graphics& pg)
    {
        const auto w = static_cast<float> (std::max (0, width - 2));
        const auto h = static_cast<float> (std::max (0, height - 2));
        // The cut corners take 16 % of the height within 3 to 9 px: a button 32 px high has h = 30
        // and a cut of 4.8.
        const auto c = juce::jlimit (3.0f, 9.0f, 0.16f * h);

        // Four faint copies, each 1 px lower than the next, make a soft shadow. Just below the
        // face all four overlap, giving 1 - 0.93^4, about 25 % black; the lowest pixel row is
        // covered by one copy at 7 %.
        for (int n = 4; n >= 1; --n)
        {
            pg.setColour (black.withAlpha (0.07f));
            pg.fillPath (makeOctagon ({ 1.0f, 1.0f + static_cast<float> (n), w, h }, c));
        }

        const auto face = makeOctagon ({ 1.0f, 1.0f, w, h }, c);
        // Hovering lightens the top of the gradient and pressing darkens its bottom, so the two
        // states can show together.
        pg.setGradientFill (juce::ColourGradient (faceColour.brighter (highlighted ? 0.14f : 0.04f), 1.0f, 1.0f,
                                                  faceColour.darker (down ? 0.35f : 0.18f), 1.0f, 1.0f + h, false));
        pg.fillPath (face);

        pg.setColour (white.withAlpha (0.11f));
        pg.strokePath (face, juce::PathStrokeType (1.0f));

        pg.setColour (lineColour.withAlpha (highlighted ? 0.68f : 0.4f));
        // Lies 1 px above the face's lower edge and starts 3 px inside the corner cuts; pressing
        // doubles its thickness.
        pg.drawLine (1.0f + c + 3.0f, h, 1.0f + w - c - 3.0f, h, down ? 2.0f : 1.0f);
    });
}

juce::Font ZVVellLookAndFeel::buttonFontFittingWords (const juce::String& text, float availableWidth)
{
    // Text with line breaks is wrapped word by word, and a word wider than the button would be cut
    // in two: a narrow button (a snapshot slot at the smallest window size) draws its text smaller
    // instead, down to 60 % of the usual size.
    auto font = makeFont (12.0f, true);
    float widest = 0.0f;

    // Only the widest single word counts, since lines can break at the spaces between words.
    for (const auto& word : juce::StringArray::fromTokens (text, " \r\n\t", {}))
        widest = std::max (widest, font.getStringWidthFloat (word));

    // With 40 px available and a widest word of 50 px the factor is 0.8 and the size 9.6; with 20
    // px the factor 0.4 is raised to 0.6 and the size is 7.2. The second test keeps a negative
    // width from leading to a division by zero.
    if (widest > availableWidth && widest > 0.0f)
        font = makeFont (12.0f * juce::jlimit (0.6f, 1.0f, availableWidth / widest), true);

    return font;
}

// The off colour is used for toggled buttons as well, and the hover state is ignored, so neither
// state is part of the key.
void ZVVellLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto colour = button.findColour (juce::TextButton::textColourOffId);
    const auto text = button.getButtonText();
    const auto width = button.getWidth(), height = button.getHeight();

    if (width <= 0 || height <= 0 || text.isEmpty())
        return;

    zvvell::visual::PictureKey key (buttonTextPicture);
    key.add (width).add (height).add (colour).add (down).add (text);

    pictures.draw (g, key, { 0, 0, width, height }, [&] (juce::Graphics& pg)
    {
        pg.setColour (colour);
        // The width passed here has to equal the width of the text rectangle below, 8 px less on
        // each side: a button 64 px wide leaves 48 px for its widest word.
        pg.setFont (buttonFontFittingWords (text, static_cast<float> (std::max (0, width - 16))));
        // A pressed button's text moves down 1 px, which is why down is in the key.
        pg.drawFittedText (text, { 8, 8 + (down ? 1 : 0), std::max (0, width - 16), std::max (0, height - 16) },
                           juce::Justification::centred, 2);
    });
}

// Paints from back to front: shadow, frame, inner face, arrow well, chevron, dots. The chevron is
// centred on the well, so it follows whichever well is chosen; JUCE's arrow area is used from a
// buttonW of 19 upwards.
void ZVVellLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                      int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    if (width <= 0 || height <= 0)
        return;

    const auto enabled = box.isEnabled();
    const auto arrowColour = box.findColour (juce::ComboBox::textColourId);

    zvvell::visual::PictureKey key (comboBoxPicture);
    // The arrow area is keyed in full because the well, the divider and the chevron are all placed
    // from it.
    key.add (width).add (height).add (isButtonDown).add (buttonX).add (buttonY).add (buttonW).add (buttonH)
       .add (enabled).add (arrowColour);

    // The shadow reaches 1 px below the box.
    pictures.draw (g, key, { 0, 0, width, height + 1 }, [&] (juce::Graphics& pg)
    {
        const auto w = static_cast<float> (std::max (0, width - 2));
        const auto h = static_cast<float> (std::max (0, height - 2));
        const auto c = juce::jlimit (3.0f, 7.0f, 0.18f * h);

        const auto outer = makeOctagon ({ 1.0f, 1.0f, w, h }, c);
        pg.setColour (black.withAlpha (0.72f));
        // The shadow ends at 1 + h + 1.5, half a pixel below the box, so the picture needs its
        // extra row.
        pg.fillPath (outer, juce::AffineTransform::translation (0.0f, 1.5f));

        juce::ColourGradient frame (juce::Colour (0xff39434c), 1.0f, 1.0f, juce::Colour (0xff05070a), 1.0f + w, 1.0f + h, false);
        frame.addColour (0.28, juce::Colour (0xff20272e));
        frame.addColour (0.62, juce::Colour (0xff0b0f14));
        pg.setGradientFill (frame);
        pg.fillPath (outer);

        const auto iw = std::max (0.0f, w - 4.0f);
        const auto ih = std::max (0.0f, h - 4.0f);
        // c is at least 3, so the inner cut never falls below 1.5.
        const auto innerCut = c - 1.5f;
        const auto inner = makeOctagon ({ 3.0f, 3.0f, iw, ih }, innerCut);

        juce::ColourGradient innerFace (juce::Colour (0xff171e25), 0.0f, 3.0f, juce::Colour (0xff070a0e), 0.0f, 3.0f + ih, false);
        innerFace.addColour (0.18, colours::graphite.brighter (0.04f));
        innerFace.addColour (0.72, colours::graphite.darker (0.22f));
        pg.setGradientFill (innerFace);
        pg.fillPath (inner);

        pg.setColour (black.withAlpha (0.92f));
        pg.strokePath (outer, juce::PathStrokeType (1.5f));
        pg.setColour (colours::cyan.withAlpha (enabled ? 0.23f : 0.1f));
        pg.strokePath (inner, juce::PathStrokeType (0.75f));

        pg.setColour (white.withAlpha (0.095f));
        pg.drawLine (3.0f + innerCut, 3.5f, 3.0f + iw - innerCut, 3.5f, 0.65f);
        pg.setColour (black.withAlpha (0.68f));
        pg.drawLine (3.0f + innerCut, 3.0f + ih - 0.5f, 3.0f + iw - innerCut, 3.0f + ih - 0.5f, 0.7f);

        // Arrow well: JUCE's arrow area, or a fixed well at the right when that area is too narrow.
        const auto well = (buttonW - 7 >= 12)
                              ? juce::Rectangle<float> (static_cast<float> (buttonX) + 3.5f, static_cast<float> (buttonY) + 4.0f,
                                                        static_cast<float> (std::max (0, buttonW - 7)), static_cast<float> (std::max (0, buttonH - 8)))
                              : juce::Rectangle<float> (w - 30.0f, 5.0f, 27.0f, std::max (0.0f, h - 8.0f));

        // The divider's ends stay away from the cut corners. On a very low box they would cross:
        // at a height of 5 px, h is 3 and c is 3, so the top is 2.65 and the bottom 2.35, and the
        // divider is left out.
        const auto dividerTop = 1.0f + 0.55f * c;
        const auto dividerBottom = 1.0f + h - 0.55f * c;

        if (dividerBottom > dividerTop)
        {
            // With JUCE's arrow area this is exactly buttonX. The fixed well gives a half, such as
            // 64.5 for a box 100 px wide, and rounding keeps both 1 px lines on whole coordinates.
            const auto dividerX = static_cast<float> (juce::roundToInt (well.getX() - 3.5f));
            pg.setColour (black.withAlpha (0.82f));
            pg.fillRect (juce::Rectangle<float> (dividerX, dividerTop, 1.0f, dividerBottom - dividerTop));
            pg.setColour (white.withAlpha (0.055f));
            pg.fillRect (juce::Rectangle<float> (dividerX + 1.0f, dividerTop, 1.0f, dividerBottom - dividerTop));
        }

        pg.setGradientFill (juce::ColourGradient (juce::Colour (0xff030507), well.getX(), well.getY(),
                                                 juce::Colour (0xff161d23), well.getRight(), well.getBottom(), false));
        pg.fillRoundedRectangle (well, 2.5f);
        pg.setColour (black.withAlpha (0.84f));
        pg.drawRoundedRectangle (well, 2.5f, 0.8f);
        pg.setColour (white.withAlpha (0.055f));
        pg.drawLine (well.getX() + 3.0f, well.getBottom() - 1.0f, well.getRight() - 3.0f, well.getBottom() - 1.0f, 0.6f);

        // Chevron.
        const auto cx = well.getCentreX();
        const auto cy = well.getCentreY() + (isButtonDown ? 1.0f : 0.0f);
        // Half the chevron's width, 22 % of the well within 3 to 5 px: a well of 20 px gives 4.4,
        // and the fixed 27 px well gives the full 5.
        const auto u = juce::jlimit (3.0f, 5.0f, 0.22f * well.getWidth());
        juce::Path chevron;
        chevron.startNewSubPath (cx - u, cy - 1.5f);
        chevron.lineTo (cx, cy + 2.0f);
        chevron.lineTo (cx + u, cy - 1.5f);

        // The wider black stroke goes first and remains as a dark outline around the coloured one.
        pg.setColour (black.withAlpha (0.76f));
        pg.strokePath (chevron, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // Disabled is tested first, so a disabled box shows the dim arrow even when isButtonDown
        // is set.
        pg.setColour (arrowColour.withAlpha (! enabled ? 0.34f : (isButtonDown ? 1.0f : 0.82f)));
        pg.strokePath (chevron, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Three dots at the bottom left.
        pg.setColour (colours::cyan.withAlpha (0.48f));
        // Starting at c + 4 keeps the dots clear of the cut corner, and h - 2 puts them just
        // inside the inner face's lower edge at h - 1.
        pg.fillRect (juce::Rectangle<float> (c + 4.0f, h - 2.0f, 2.0f, 0.75f));
        pg.setColour (white.withAlpha (0.09f));
        pg.fillRect (juce::Rectangle<float> (c + 8.0f, h - 2.0f, 2.0f, 0.75f));
        pg.fillRect (juce::Rectangle<float> (c + 12.0f, h - 2.0f, 2.0f, 0.75f));
    });
}

void ZVVellLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto width = label.getWidth(), height = label.getHeight();

    if (width <= 0 || height <= 0)
        return;

    // Decided by the direct parent alone, so any label placed straight into a Slider gets the
    // recess and the bold font.
    const auto valueBox = dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr;

    // While the label is being edited its text editor shows the text.
    const auto text = label.isBeingEdited() ? juce::String() : label.getText();

    // A label outside a slider draws nothing but its text.
    if (! valueBox && text.isEmpty())
        return;

    // A value box keeps only the height of its label's font, limited to 8 to 12.5; the typeface
    // and weight come from makeFont. The 11.5 set in createSliderTextBox passes unchanged.
    const auto font = valueBox ? makeFont (juce::jlimit (8.0f, 12.5f, label.getFont().getHeight()), true) : label.getFont();
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // The enabled state is folded into the colour's alpha, so the key needs no separate entry for
    // it.
    const auto colour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.45f);
    const auto justification = label.getJustificationType();
    const auto minimumScale = label.getMinimumHorizontalScale();

    zvvell::visual::PictureKey key (labelPicture);
    key.add (width).add (height).add (valueBox).add (area.getX()).add (area.getY()).add (area.getWidth()).add (area.getHeight())
       .add (colour).add (justification.getFlags()).add (minimumScale).add (font).add (text);

    // A value box's recess reaches 1 px below the label.
    pictures.draw (g, key, { 0, 0, width, height + 1 }, [&] (juce::Graphics& pg)
    {
        if (valueBox)
            drawValueBoxRecess (pg, width, height);

        // A value box being edited gets here with an empty text: its recess is still painted
        // behind the editor.
        if (text.isEmpty())
            return;

        // As many whole lines as fit, but at least one: an area 30 px high with a 12 px font gives
        // 2. The inner maximum keeps a tiny font height from blowing up the quotient.
        const auto maxLines = std::max (1, static_cast<int> (static_cast<float> (area.getHeight()) / std::max (1.0f, font.getHeight())));
        pg.setColour (colour);
        pg.setFont (font);
        pg.drawFittedText (text, area, justification, maxLines, minimumScale);
    });
}

// The base class creates the label and the slider calling this takes ownership of it; only fonts,
// borders and colours are changed here.
juce::Label* ZVVellLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setFont (makeFont (11.5f, true));
    // The order is top, left, bottom, right. drawLabel takes its text area from this border.
    label->setBorderSize ({ 1, 6, 1, 6 });

    // drawLabel does not read these two ids; the recess it paints stands in for background and
    // outline.
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff030609));
    // Read once, when the box is created: a later change of the slider's text colour does not
    // reach this id by itself.
    label->setColour (juce::Label::textWhenEditingColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::outlineWhenEditingColourId, colours::cyan.withAlpha (0.48f));
    // TextEditor ids are set on the label because JUCE's Label passes its explicitly set colours
    // on to the editor it opens.
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff030609));
    label->setColour (juce::TextEditor::outlineColourId, colours::cyan.withAlpha (0.28f));
    label->setColour (juce::TextEditor::focusedOutlineColourId, colours::cyan.withAlpha (0.62f));
    label->setColour (juce::TextEditor::shadowColourId, black.withAlpha (0.85f));

    return label;
}

// Measures with the same style that drawTooltip paints with; different fonts in the two would make
// the text miss the size worked out here.
juce::Rectangle<int> ZVVellLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    return zvvell::visual::tooltipCardBounds (tipText, screenPos, parentArea, zvvell::visual::makeTooltipCardStyle());
}

// Reached from JUCE's own tooltip windows and from ZVVellTooltipOverlay, which keeps the result as
// an image. The style is built anew for each call, so nothing is kept here between tips.
void ZVVellLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    zvvell::visual::drawTooltipCard (g, text, width, height, zvvell::visual::makeTooltipCardStyle());
}
