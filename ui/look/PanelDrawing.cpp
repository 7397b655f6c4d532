/*
 * Paints a panel plate in layers from back to front, plus a header strip and an inner shadow that
 * can also be drawn on their own. In drawPremiumPanel each layer covers or tints the ones before
 * it, so the order of steps is part of the look: shadow, opaque face, grain and scan lines, edges,
 * accent rule, and finally drawInnerShadow. Sizes come from the area and the metrics passed in,
 * and nothing is kept between calls. Clip changes sit inside saved states and are undone, whereas
 * colours and fills set outside them stay changed for the caller.
 */
#include "ui/look/PanelDrawing.h"

#include "ui/look/Fonts.h"
#include "ui/look/Octagon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zvvell::visual
{
namespace
{
// The plate's outline: the corner cut is limited to 0.24 of the shorter side, and 0 when negative.
juce::Path makeChamferedPath (juce::Rectangle<float> area, float requested)
{
    // A 100 by 40 area allows a cut of at most 9.6, so a request of 12 becomes 9.6.
    const auto cut = requested < 0.0f ? 0.0f
                                      : std::min (0.24f * std::min (area.getWidth(), area.getHeight()), requested);
    return makeOctagon (area, cut);
}

// The pixels lying wholly inside the rectangle (left, top) .. (right, bottom).
juce::Rectangle<int> wholePixelsWithin (float left, float top, float right, float bottom)
{
    // Rounding goes inwards, so 3.2 .. 9.7 becomes 4 .. 9 and pixels only partly covered are left
    // out.
    const auto l = static_cast<int> (std::ceil (left)), t = static_cast<int> (std::ceil (top));
    const auto r = static_cast<int> (std::floor (right)), b = static_cast<int> (std::floor (bottom));
    return r > l && b > t ? juce::Rectangle<int>::leftTopRightBottom (l, t, r, b) : juce::Rectangle<int>();
}

void drawGrain (juce::Graphics& g, juce::Rectangle<float> inner, float texture)
{
    const auto t = std::min (texture, 1.0f);

    juce::Graphics::ScopedSaveState grainState (g);
    g.reduceClipRegion (inner.getSmallestIntegerContainer());

    const auto top = static_cast<int> (std::floor (inner.getY()));
    const auto bottom = static_cast<int> (std::ceil (inner.getBottom()));
    const auto left = static_cast<int> (std::floor (inner.getX()));
    const auto right = static_cast<int> (std::ceil (inner.getRight()));

    if (top >= bottom)
        return;

    // Stronger texture packs the lines closer: every 6 rows at 0.5, every 5 at 1.
    const auto lineStep = std::max (3, static_cast<int> (7.0f - 2.0f * t));

    for (int row = top; row < bottom; row += lineStep)
    {
        // Seeded from coordinates, not from a counter, so repainting the same area gives the same
        // grain.
        const auto v = grainHash (left, row / lineStep);
        g.setColour ((v > 0.5f ? Palette::coldWhite : Palette::deepBlack).withAlpha ((0.009f * v + 0.004f) * t));

        if (right > left)
            g.fillRect (left, row, right - left, 1);
    }

    const auto dotStep = std::max (9, static_cast<int> (16.0f - 4.0f * t));
    const auto half = dotStep / 2;

    for (int row = top; row < bottom; row += dotStep)
    {
        const auto i = row / dotStep;

        // Odd rows start half a step in, which staggers the dots. Comparing with != 0 also catches
        // negative odd rows, whose remainder is -1.
        for (int column = (i % 2 != 0) ? left + half : left; column < right; column += dotStep)
        {
            const auto v = grainHash (column / dotStep, i);
            g.setColour ((v > 0.47f ? Palette::coldWhite : Palette::deepBlack).withAlpha ((0.014f * v + 0.006f) * t));
            g.fillRect (column, row, 1, 1);
        }
    }
}
} // namespace

float grainHash (int a, int b) noexcept
{
    // Unsigned arithmetic: the products are meant to wrap.
    auto h = (static_cast<std::uint32_t> (a) * 73244475u) ^ (static_cast<std::uint32_t> (b) * 295559667u);
    // Only the low 16 bits are returned, and a product's low bits depend only on its factors' low
    // bits, so the high half is folded down before and after the multiplication.
    h ^= h >> 16;
    h *= 73244475u;
    h ^= h >> 16;
    // Dividing by 65535 makes both ends reachable: the inputs 0, 0 give exactly 0, and 0xffff
    // gives 1.
    return static_cast<float> (h & 0xffffu) / 65535.0f;
}

void drawPremiumPanel (juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& m,
                       juce::Colour accent, bool highlighted, float texture)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Written as a negated test so that a size that is not a number is rejected too.
    if (! (w > 0.0f && h > 0.0f))
        return;

    const auto s = m.scale;
    const auto cut = std::min (0.18f * std::min (w, h), m.chamfer);

    // Drop shadow, farthest layer first. The face drawn next is opaque, so the shadow is not
    // blended into the pixels wholly inside it (the same image, at a fraction of the cost).
    {
        juce::Graphics::ScopedSaveState shadowState (g);
        // The two excluded rectangles form a cross that stays off the four bevelled corners.
        // Excluding the full bounds would leave gaps in the shadow there, where the face does not
        // cover it.
        g.excludeClipRegion (wholePixelsWithin (x, y + cut, x + w, y + h - cut));
        g.excludeClipRegion (wholePixelsWithin (x + cut, y, x + w - cut, y + h));

        for (int n = 4; n >= 1; --n)
        {
            // The farthest layer is 3.2 * s down at alpha 0.09, the nearest 0.8 * s down at 0.36.
            g.setColour (Palette::deepBlack.withAlpha (0.09f * static_cast<float> (5 - n)));
            g.fillPath (makeChamferedPath ({ x, y + 0.8f * static_cast<float> (n) * s, w, h }, cut));
        }
    }

    const auto face = makeChamferedPath (area, cut);

    juce::ColourGradient faceGradient (Palette::panelTop, x + w / 2.0f, y, Palette::panelBottom, x + w / 2.0f, y + h, false);
    faceGradient.addColour (0.18, Palette::panelMid.brighter (0.08f));
    faceGradient.addColour (0.56, Palette::panelMid);
    faceGradient.addColour (0.88, Palette::panelBottom.brighter (0.03f));
    g.setGradientFill (faceGradient);
    g.fillPath (face);

    {
        juce::Graphics::ScopedSaveState faceState (g);
        // The grain fills a plain rectangle, so this clip keeps it out of the bevels.
        g.reduceClipRegion (face);

        if (texture > 0.0f)
        {
            const juce::Rectangle<float> inner (x + 2.0f * s, y + 2.0f * s,
                                                std::max (0.0f, w - 4.0f * s), std::max (0.0f, h - 4.0f * s));
            if (! inner.isEmpty())
                drawGrain (g, inner, texture);
        }

        // Scan lines.
        g.setColour (Palette::coldWhite.withAlpha (0.025f));
        // The loop below has no other bound, so it relies on this minimum of 5 to move on and
        // reach the bottom edge.
        const auto spacing = std::max (5.0f, 8.0f * s);

        if (x + w - cut > x + cut)
            for (int k = 1;; ++k)
            {
                const auto ly = y + static_cast<float> (k) * spacing;
                if (! (ly < y + h))
                    break;
                g.fillRect (juce::Rectangle<float> (x + cut, std::trunc (ly), w - 2.0f * cut, 1.0f));
            }
    }

    // Two-tone edge.
    g.setColour (Palette::edgeDark.withAlpha (0.95f));
    // Both strokes are centred on the same outline, the dark one wider: with a stroke of 1, half a
    // unit of dark shows on each side of the light line.
    g.strokePath (face, juce::PathStrokeType (std::max (1.0f, 2.0f * m.stroke)));
    g.setColour (Palette::edgeLight.withAlpha (0.36f));
    g.strokePath (face, juce::PathStrokeType (m.stroke));

    // Inner outline.
    const auto k = std::max (2.0f, 3.0f * s);
    // The sizes stop at 0 on a plate narrower than two insets. The inner shadow at the end uses
    // this same rectangle.
    const juce::Rectangle<float> inset (x + k, y + k, std::max (0.0f, w - 2.0f * k), std::max (0.0f, h - 2.0f * k));
    g.setColour (Palette::deepBlack.withAlpha (0.82f));
    // At least 1 is requested, so the corners stay bevelled when the plate's cut is smaller than
    // the inset; makeChamferedPath still limits it for tiny plates.
    g.strokePath (makeChamferedPath (inset, std::max (1.0f, cut - k)), juce::PathStrokeType (m.stroke));

    // Accent rule along the top, with a soft glow beneath it when highlighted.
    const auto e = 6.0f * s + cut;
    const auto ry = y + m.stroke;

    if (highlighted)
    {
        for (int n = 4; n >= 1; --n)
        {
            // Wide, faint lines come first and narrow, stronger ones last. Each is lowered by 0.3
            // of its thickness, so at s = 1 the widest spans from 0.8 above ry to 3.2 below it.
            const auto ns = static_cast<float> (n) * s;
            g.setColour (accent.withAlpha (0.018f * static_cast<float> (5 - n)));
            g.drawLine (x + e - ns, ry + 0.3f * ns, x + w - e + ns, ry + 0.3f * ns, ns);
        }
    }

    g.setColour (accent.withAlpha (highlighted ? 0.88f : 0.25f));
    g.drawLine (x + e, ry, x + w - e, ry, std::max (1.0f, m.stroke));

    drawInnerShadow (g, inset, 0.55f * m.titleSize, 3.0f * s, Palette::deepBlack);
}

void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float depth,
                      juce::Colour colour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (! (w > 0.0f && h > 0.0f && depth >= 0.0f))
        return;

    const auto d = std::min (depth, 12.0f);
    if (d <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState state (g);

    juce::Path clip;
    clip.addRoundedRectangle (area, std::max (cornerSize, 0.0f));
    // The rings are shifted down and would spill past the bottom edge without this clip.
    g.reduceClipRegion (clip);

    const auto n = juce::jlimit (1, 6, static_cast<int> (std::ceil (d)));

    for (int i = n; i >= 1; --i)
    {
        // With a depth of 3 the rings are 3, 2 and 1 thick at alphas 0.055, 0.09 and 0.125, so the
        // overlap is darkest near the edge.
        const auto t = static_cast<float> (i) * d / static_cast<float> (n);
        g.setColour (colour.withAlpha (0.055f + 0.035f * static_cast<float> (n - i)));
        g.drawRoundedRectangle ({ x + t / 2.0f, y + t / 2.0f + 0.35f * t, std::max (0.0f, w - t), std::max (0.0f, h - t) },
                                std::max (0.0f, cornerSize - 0.25f * t), std::max (0.75f, t));
    }

    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.3f), x, y, colour.withAlpha (0.0f), x, y + 2.2f * d, false));
    g.fillRect (juce::Rectangle<float> (x, y, w, std::min (h, 2.2f * d)));
}

void drawTechnicalHeader (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                          UiMetrics m, juce::Colour accent)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (! (w > 0.0f && h > 0.0f))
        return;

    const auto s = m.scale;
    const auto sh = std::min (m.headerHeight, h);

    // Strip.
    g.setGradientFill (juce::ColourGradient (Palette::recessed.withAlpha (0.92f), x, y,
                                             Palette::panelMid.withAlpha (0.72f), x, y + sh, false));
    g.fillRect (juce::Rectangle<float> (x, y, w, sh));

    // Hairlines on the strip's first and last pixel rows.
    g.setColour (Palette::edgeLight.withAlpha (0.16f));
    g.fillRect (juce::Rectangle<float> (x, std::trunc (y), w, 1.0f));
    g.setColour (Palette::deepBlack.withAlpha (0.86f));
    g.fillRect (juce::Rectangle<float> (x, std::trunc (y + sh - 1.0f), w, 1.0f));

    // LED: glow, dot and highlight.
    const auto dot = juce::jlimit (3.0f, 6.0f, 4.0f * s);
    const auto dx = x + 12.0f * s;
    const auto dy = y + sh / 2.0f - dot / 2.0f;
    g.setColour (accent.withAlpha (0.13f));
    // Three dots wide and starting one dot up and left, so the glow is concentric with the LED.
    g.fillEllipse (dx - dot, dy - dot, 3.0f * dot, 3.0f * dot);
    g.setColour (accent);
    g.fillEllipse (dx, dy, dot, dot);
    g.setColour (Palette::coldWhite.withAlpha (0.72f));
    const auto spot = 0.34f * dot;
    g.fillEllipse (dx + (dot - spot) / 2.0f, dy + (dot - spot) / 2.0f, spot, spot);

    // Title, right of the LED.
    juce::Rectangle<float> textArea (x + 12.0f * s, y, std::max (0.0f, w - 24.0f * s), std::max (0.0f, sh));
    // At s = 1 the dot is 4 wide, so 12 units go and the title starts 24 from the left edge.
    textArea.removeFromLeft (std::min (textArea.getWidth(), dot + 8.0f * s));
    g.setColour (Palette::coldWhite.withAlpha (0.88f));
    g.setFont (makeFont (juce::jlimit (8.0f, 13.0f, 10.0f * s), true));
    g.drawFittedText (title.toUpperCase(), textArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.82f);

    // Rules at the right end.
    const auto cy = y + sh / 2.0f;
    const auto ex = x + w - 12.0f * s;
    // At s = 1 a header 300 wide gets rules of 54, and from 400 up they stay at 72.
    const auto len = std::min (0.18f * w, 72.0f * s);
    g.setColour (Palette::mutedText.withAlpha (0.24f));
    g.drawLine (ex - len, cy, ex, cy, m.stroke);
    g.setColour (accent.withAlpha (0.66f));
    // Drawn over the muted rule, so only its last 28 percent shows the accent.
    g.drawLine (ex - 0.28f * len, cy, ex, cy, m.stroke);
}
} // namespace zvvell::visual
