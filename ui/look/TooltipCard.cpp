/*
 * Turns a tip's plain text into a styled card, works out where the card fits beside the pointer,
 * paints it and keeps a painted copy. makeTooltipText is the common step: tooltipCardBounds lays
 * its result out to find the size, and drawTooltipCard lays it out again inside that size, so the
 * margins in those two have to change together. The overlay reaches the painter through its look
 * and feel's drawTooltip, and redraws its image only when one of the inputs it remembers differs.
 */
#include "TooltipCard.h"

#include "Fonts.h"
#include "LookAndFeelColours.h"
#include "PhysicalPixels.h"

#include <cmath>

namespace zvvell::visual
{
    namespace
    {
        const juce::Colour cardBackground { 0xff05080b };
        const juce::Colour faceTop { 0xff172029 };
        const juce::Colour faceMiddle { 0xff0e151c };
        const juce::Colour faceBottom { 0xff080c11 };
        const juce::Colour titleColour { 0xffedf4f5 };
        const juce::Colour bodyColour { 0xffbdc9ce };

        // Case-sensitive prefix test on the header with its colon still attached, so "NO SOM:" and
        // "NO SOM DATA:" both match.
        bool isAlertHeader (const juce::String& header)
        {
            return header.startsWith ("NO SOM") || header.startsWith ("IN THE SOUND");
        }
    }

    TooltipCardStyle makeTooltipCardStyle()
    {
        TooltipCardStyle style;
        style.cyan = lookAndFeelColours::cyan;
        style.magenta = lookAndFeelColours::magenta;
        style.titleFont = makeFont (13.4f, true);
        style.headerFont = makeMonospacedFont (9.4f, true);
        style.bodyFont = makeFont (11.4f, false);
        return style;
    }

    // The first line becomes the title; each later line is split at its first colon into header
    // and body, and a line without a colon is all body. "RANGE: 1:4" gives the header "RANGE:" and
    // the body "1:4". The number of lines is not limited.
    juce::AttributedString makeTooltipText (const juce::String& text, const TooltipCardStyle& style)
    {
        juce::AttributedString result;
        result.setLineSpacing (2.4f);
        result.setJustification (juce::Justification::topLeft);
        result.setWordWrap (juce::AttributedString::byWord);
        result.setReadingDirection (juce::AttributedString::leftToRight);

        juce::StringArray lines;
        lines.addLines (text);

        // Without this return an empty text would still add the title's newline.
        if (lines.isEmpty())
            return result;

        result.append (lines[0].trim() + "\n", style.titleFont, titleColour);

        for (int i = 1; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();
            const auto colon = line.indexOfChar (':');

            juce::String header, body;

            if (colon >= 0)
            {
                header = line.substring (0, colon + 1);
                body = line.substring (colon + 1).trimStart();
            }
            else
            {
                body = line;
            }

            if (header.isNotEmpty())
            {
                const auto accent = isAlertHeader (header) ? style.magenta : style.cyan;
                // The spaces after the colon were trimmed away, so two fixed ones set the gap. The
                // cast picks withAlpha's 0..255 overload instead of the 0..1 float one.
                result.append (header + "  ", style.headerFont, accent.withAlpha ((juce::uint8) 0xf5));
            }

            result.append (body, style.bodyFont, bodyColour);

            // No newline after the last line, so the measured height gains no empty row there.
            if (i < lines.size() - 1)
                result.append ("\n", style.bodyFont, bodyColour);
        }

        return result;
    }

    juce::Rectangle<int> tooltipCardBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                            juce::Rectangle<int> parentArea, const TooltipCardStyle& style)
    {
        // For an area 1000 px wide, avail is 960, the text gets 0.37 * 960 = 355.2 px and the card
        // is 393 px wide.
        const auto avail = (float) juce::jmax (240, parentArea.getWidth() - 40);
        const auto textWidth = juce::jlimit (270.0f, 392.0f, 0.37f * avail);

        juce::TextLayout layout;
        layout.createLayout (makeTooltipText (tipText, style), textWidth);

        const auto cardW = juce::roundToInt (juce::jmin (textWidth + 38.0f, avail));
        const auto cardH = juce::roundToInt (layout.getHeight() + 27.0f);

        // Right of the centre the card goes to the left of the pointer; in the lower half, above it.
        auto x = parentArea.getX() + parentArea.getWidth() / 2 < screenPos.x ? screenPos.x - cardW - 18
                                                                              : screenPos.x + 24;
        auto y = parentArea.getY() + parentArea.getHeight() / 2 < screenPos.y ? screenPos.y - cardH - 14
                                                                               : screenPos.y + 14;

        // The largest card that leaves a 10 px margin on both sides of the area.
        const auto maxW = juce::jmax (0, parentArea.getWidth() - 20);
        const auto maxH = juce::jmax (0, parentArea.getHeight() - 20);

        const auto left = parentArea.getX() + 10;
        const auto top = parentArea.getY() + 10;
        // The far edge is applied first and the near edge last, so a card too large for the area
        // starts at its top left margin. In an area 500 px wide starting at 0, a 308 px card with
        // the pointer at x = 240 would start at 264; it is pulled back to 10 + 480 - 308 = 182.
        x = juce::jmax (left, juce::jmin (left + juce::jmax (0, maxW - cardW), x));
        y = juce::jmax (top, juce::jmin (top + juce::jmax (0, maxH - cardH), y));

        return { x, y, juce::jmin (cardW, maxW), juce::jmin (cardH, maxH) };
    }

    void drawTooltipCard (juce::Graphics& g, const juce::String& text, int width, int height,
                          const TooltipCardStyle& style)
    {
        // The rounded face leaves the corners and a 1 px rim bare; an opaque component has to
        // paint those too.
        g.fillAll (cardBackground);

        const auto cw = (float) juce::jmax (0, width - 2);
        const auto ch = (float) juce::jmax (0, height - 2);

        juce::ColourGradient face (faceTop, 1.0f, 1.0f, faceBottom, 1.0f + cw, 1.0f + ch, false);
        face.addColour (0.34, faceMiddle);
        g.setGradientFill (face);
        g.fillRoundedRectangle (1.0f, 1.0f, cw, ch, 7.0f);

        g.setColour (juce::Colours::black.withAlpha (0.78f));
        g.drawRoundedRectangle (2.0f, 3.0f, juce::jmax (0.0f, cw - 2.0f), juce::jmax (0.0f, ch - 2.0f), 6.0f, 1.5f);

        g.setColour (style.cyan.withAlpha (0.34f));
        g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, cw - 1.0f), juce::jmax (0.0f, ch - 1.0f), 7.0f, 1.0f);

        g.setColour (juce::Colours::white.withAlpha (0.075f));
        g.drawLine (10.0f, 2.0f, cw - 8.0f, 2.0f, 0.8f);

        // Side bar; on a card lower than 24 px it has no room and is left out.
        g.setColour (style.cyan.withAlpha (0.84f));
        g.fillRoundedRectangle (6.0f, 12.0f, 2.0f, juce::jmax (0.0f, ch - 22.0f), 1.0f);

        g.setColour (style.magenta.withAlpha (0.92f));
        g.fillRoundedRectangle (cw - 63.0f, 6.0f, 50.0f, 1.5f, 0.75f);

        // This comes to width - 36, while the card was measured at textWidth + 38. The 2 px to
        // spare keep rounding the card's width from wrapping a line that fitted when measured.
        const auto layoutWidth = juce::jmax (0.0f, juce::jmax (0.0f, cw - 32.0f) - 2.0f);
        juce::TextLayout layout;
        layout.createLayout (makeTooltipText (text, style), layoutWidth);
        layout.draw (g, { 19.0f, 13.0f, layoutWidth, juce::jmax (0.0f, ch - 24.0f) });
    }
}

ZVVellTooltipOverlay::ZVVellTooltipOverlay()
{
    setInterceptsMouseClicks (false, false);
    // JUCE does not paint what lies behind an opaque component, so paint has to cover the whole
    // area.
    setOpaque (true);
    setVisible (false);
}

ZVVellTooltipOverlay::~ZVVellTooltipOverlay() = default;

// Without a size or a usable scale no image can be made, so the card is then drawn straight into
// the context and the stored one stays as it was.
void ZVVellTooltipOverlay::paint (juce::Graphics& g)
{
    namespace physical = zvvell::visual::physical;
    auto& look = getLookAndFeel();
    const int w = getWidth(), h = getHeight();
    const auto scale = physical::scaleOf (g);

    if (w <= 0 || h <= 0 || ! physical::isUsable (scale))
    {
        look.drawTooltip (g, text, w, h);
        return;
    }

    const auto pixels = physical::pixelsOf (getLocalBounds(), scale);

    // The look and feel is compared by address only: changing colours or fonts inside the same
    // object does not redraw the card.
    if (card.isNull() || card.getBounds() != pixels || cardText != text || cardLook != &look || cardScale != scale)
    {
        // The overlay is opaque: the card covers every pixel, so it is kept without alpha.
        card = juce::Image (juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true);
        {
            // The inner scope ends this context before the image is copied to the screen.
            juce::Graphics cg (card);
            physical::mapOnto (cg, pixels, scale);
            look.drawTooltip (cg, text, w, h);
        }
        cardText = text;
        cardLook = &look;
        cardScale = scale;
        ++cardsDrawn;
    }

    physical::drawAt (g, card, {}, scale);
}
