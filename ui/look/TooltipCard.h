#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tooltip card: a dark rounded card with a cyan frame, an accent bar, a magenta tick and
    rich text (bold title, coloured headers, body text). The look and feel answers JUCE's
    getTooltipBounds and drawTooltip with these functions. Message thread only. */
namespace zvvell::visual
{
    /** Colours and fonts of the card that come from the look and feel. */
    struct TooltipCardStyle
    {
        juce::Colour cyan;                      // frame, side bar and the cyan headers
        juce::Colour magenta;                   // corner tick and the "NO SOM" / "IN THE SOUND" headers
        juce::Font titleFont;                   // default sans-serif, bold, 13.4
        juce::Font headerFont;                  // monospaced, bold, 9.4
        juce::Font bodyFont;                    // default sans-serif, plain, 11.4
    };

    /** The card's standard colours and fonts (built at every call). */
    TooltipCardStyle makeTooltipCardStyle();

    /** The rich text of a tooltip in the four-line form "TITLE\nHEADER: body\n...". */
    juce::AttributedString makeTooltipText (const juce::String& text, const TooltipCardStyle& style);

    /** Size and place of the card beside the pointer, kept 10 px inside parentArea. The point and
        the area are in the same coordinate space. */
    juce::Rectangle<int> tooltipCardBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                            juce::Rectangle<int> parentArea, const TooltipCardStyle& style);

    /** Paints the card filling (0, 0, width, height). */
    void drawTooltipCard (juce::Graphics& g, const juce::String& text, int width, int height,
                          const TooltipCardStyle& style);
}

/** The editor's tooltip overlay: shows `text` as a card drawn by the current look and feel's
    drawTooltip. It never takes mouse clicks, so the control underneath keeps the pointer.

    The card stands still while the panels behind it animate, and every repaint of theirs that it
    covers paints it again; so it is drawn once into an opaque image for its text, size, look and
    feel and the context's physical pixel scale, in that context's device pixels, and copied from
    then on (see PhysicalPixels.h). */
class ZVVellTooltipOverlay : public juce::Component
{
public:
    ZVVellTooltipOverlay();
    ~ZVVellTooltipOverlay() override;

    void paint (juce::Graphics& g) override;

    juce::String text;

    /** How many times the card has been drawn into its image. */
    int getCardsDrawn() const noexcept { return cardsDrawn; }

private:
    juce::Image card;
    juce::String cardText;
    const juce::LookAndFeel* cardLook = nullptr;
    float cardScale = 0.0f;
    int cardsDrawn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVVellTooltipOverlay)
};
