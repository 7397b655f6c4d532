/*
 * Draws a segmented level meter, directly or from cached images. SegmentMeterGeometry::make()
 * fixes the segment sizes, and drawMeterSegments() paints a range of segments from them.
 * SegmentMeterCache::draw() puts a horizontal meter together from three pieces: the left of an
 * all-lit image, a narrow strip around the boundary, and the right of an all-dark image. The strip
 * is rendered once for each lit count and hot state, and everything is rebuilt when the geometry
 * or the pixel scale changes.
 */
#include "ui/panels/SegmentMeter.h"

#include "ui/look/PhysicalPixels.h"
#include "ui/look/VisualTheme.h"

#include <cmath>

namespace zvvell::panels
{
namespace
{
// How far a lit segment's glow reaches past the segment.
constexpr float glowReach = 1.5f;
}

// The gap is 16% of a segment's share of the length, held between 1 and 3, and the segments divide
// the rest. For 20 segments, a length of 200 gives a gap of 1.6 and segments of (200 - 30.4) / 20
// = 8.48; a length of 100 would give 0.8, so the gap becomes 1 and the segments 4.05. The count is
// a divisor and must be above zero.
SegmentMeterGeometry SegmentMeterGeometry::make (juce::Rectangle<float> box, int count)
{
    SegmentMeterGeometry m;
    m.box = box;
    m.count = count;
    m.across = box.getWidth() >= box.getHeight();
    const auto L = m.across ? box.getWidth() : box.getHeight();
    auto gap = 0.16f * L / static_cast<float> (count);

    if (gap < 1.0f)
    {
        m.gap = 1.0f;
        m.length = (L - static_cast<float> (count - 1)) / static_cast<float> (count);
    }
    else
    {
        m.gap = juce::jmin (3.0f, gap);
        m.length = (L - static_cast<float> (count - 1) * m.gap) / static_cast<float> (count);
    }

    m.corner = juce::jmin (0.28f * m.length, 1.5f);
    return m;
}

juce::Rectangle<float> SegmentMeterGeometry::segment (int index) const noexcept
{
    // Index 0 is at the left of a horizontal meter and at the bottom of a vertical one, so both
    // fill from their low end.
    const auto offset = static_cast<float> (index) * (length + gap);
    return across ? juce::Rectangle<float> (box.getX() + offset, box.getY(), length, box.getHeight())
                  : juce::Rectangle<float> (box.getX(), box.getBottom() - offset - length, box.getWidth(), length);
}

bool SegmentMeterGeometry::operator== (const SegmentMeterGeometry& other) const noexcept
{
    // The corner can be left out, since make() derives it from the length alone.
    return box == other.box && count == other.count && length == other.length && gap == other.gap && across == other.across;
}

void drawMeterSegments (juce::Graphics& g, const SegmentMeterGeometry& meter, int lit, juce::Colour stateColour, int first, int last)
{
    using zvvell::visual::Palette;
    const auto bright = stateColour.brighter (0.42f);
    const auto dark = stateColour.darker (0.28f);
    const auto corner = meter.corner;

    // The range is half open and is cut to the meter here, so callers may pass bounds such as lit
    // - 3 or lit + 3 unchecked.
    for (int i = juce::jmax (0, first); i < juce::jmin (meter.count, last); ++i)
    {
        const auto segment = meter.segment (i);
        const auto isLit = i < lit;

        if (isLit)
        {
            g.setColour (stateColour.withAlpha (0.1f));
            // The glow goes under its own segment but can reach over the previous one when the gap
            // is below 1.5.
            g.fillRoundedRectangle (segment.expanded (glowReach), corner + 1.0f);
            g.setGradientFill (juce::ColourGradient (bright, segment.getTopLeft(), dark, segment.getBottomRight(), false));
        }
        else
        {
            g.setColour (Palette::ledOff);
        }

        g.fillRoundedRectangle (segment, corner);
        g.setColour (Palette::coldWhite.withAlpha (isLit ? 0.2f : 0.035f));
        g.drawLine (segment.getX() + corner, segment.getY() + 0.5f, segment.getRight() - corner, segment.getY() + 0.5f, 0.5f);
    }
}

//==============================================================================
void SegmentMeterCache::draw (juce::Graphics& g, const SegmentMeterGeometry& meter, int lit, bool hot, juce::Colour stateColour)
{
    namespace physical = zvvell::visual::physical;

    if (! meter.isDrawable())
        return;

    // Keeps the index into states valid: there are count + 1 lit counts, 0 and count included, for
    // each hot state.
    lit = juce::jlimit (0, meter.count, lit);
    const auto scale = physical::scaleOf (g);

    // Only a meter across splits into columns.
    if (! meter.across || ! physical::isUsable (scale))
    {
        drawMeterSegments (g, meter, lit, stateColour, 0, meter.count);
        return;
    }

    // The colour is not compared, so a caller has to use one fixed colour per hot state; images
    // already made keep the colour they were drawn with.
    if (! (meter == geometry) || scale != pixelScale || allDark.isNull())
    {
        // These members come first because render() and edgeColumns() read them.
        geometry = meter;
        pixelScale = scale;
        area = physical::pixelsOf (meter.box.expanded (glowReach + 2.0f), scale);
        allLit[0] = {};
        allLit[1] = {};
        allDark = render (area, 0, stateColour, 0, meter.count);
        states.assign (static_cast<size_t> (2 * (meter.count + 1)), State());
    }

    auto& lightImage = allLit[hot ? 1 : 0];

    if (lightImage.isNull())
        lightImage = render (area, meter.count, stateColour, 0, meter.count);

    // The hot states follow the others: with 20 segments, hot and 5 lit is entry 21 + 5 = 26 of
    // 42.
    auto& state = states[static_cast<size_t> ((hot ? 1 : 0) * (meter.count + 1) + lit)];

    if (state.edge.isNull())
    {
        // The parts of the all-lit and all-dark images either side of the edge columns are kept
        // as sections of them, so a paint copies three images and needs no clip.
        state.edgeArea = edgeColumns (lit);
        state.edge = render (state.edgeArea, lit, stateColour, lit - 3, lit + 3);
        // Subtracting the area's position turns device pixels into coordinates inside the full
        // images.
        const auto lightPart = area.withRight (state.edgeArea.getX()) - area.getPosition();
        const auto darkPart = area.withLeft (state.edgeArea.getRight()) - area.getPosition();
        state.light = lightPart.isEmpty() ? juce::Image() : lightImage.getClippedImage (lightPart);
        state.dark = darkPart.isEmpty() ? juce::Image() : allDark.getClippedImage (darkPart);
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    if (state.light.isValid())
        physical::copyAt (g, state.light, area.getPosition(), scale);

    physical::copyAt (g, state.edge, state.edgeArea.getPosition(), scale);

    if (state.dark.isValid())
        physical::copyAt (g, state.dark, { state.edgeArea.getRight(), area.getY() }, scale);
}

// The device pixel columns left of which the meter is the same as all lit, and right of which the
// same as all dark.
juce::Rectangle<int> SegmentMeterCache::edgeColumns (int lit) const noexcept
{
    // The strip starts where the first dark segment's glow would begin in the all-lit image and
    // ends where the last lit segment's glow stops. With x 10, length 8.48, gap 1.6, 5 lit and
    // scale 2, firstDark is 60.4 and the columns run from 116 to 122. At the largest gap, 3, both
    // limits meet, and the extra column on each side keeps the strip from vanishing.
    const auto firstDark = geometry.box.getX() + static_cast<float> (lit) * (geometry.length + geometry.gap);
    const auto left = static_cast<int> (std::floor ((firstDark - glowReach) * pixelScale)) - 1;
    const auto right = static_cast<int> (std::ceil ((firstDark - geometry.gap + glowReach) * pixelScale)) + 1;
    return juce::Rectangle<int> (left, area.getY(), right - left, area.getHeight()).getIntersection (area);
}

// The meter's segments first..last-1 in the given device pixels.
juce::Image SegmentMeterCache::render (juce::Rectangle<int> pixels, int lit, juce::Colour stateColour, int first, int last) const
{
    // Cleared to transparent, and at least one pixel each way so that an empty strip still gives a
    // valid image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, pixels.getWidth()), juce::jmax (1, pixels.getHeight()), true);
    juce::Graphics g (image);
    zvvell::visual::physical::mapOnto (g, pixels, pixelScale);
    drawMeterSegments (g, geometry, lit, stateColour, first, last);
    return image;
}
} // namespace zvvell::panels
