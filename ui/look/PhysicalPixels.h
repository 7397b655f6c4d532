#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Cached pictures kept in the physical pixels of the context they are drawn to. A context that
// scales (a host's content scale, a display JUCE scales) maps each unit to scale device pixels;
// a picture for it is made with that same mapping, one image pixel per device pixel, and copied
// back untransformed, so it is as sharp as drawing live and costs a copy at any scale.
//
// The physical pixels of a picture are counted from the device pixel under the context's origin:
// where an area starts between device pixels (at 1.25, unit 3 starts at 3.75), the image holds
// that fraction (its key must name it, see phaseOf). Where the context's origin itself falls
// between device pixels (a component at a fractional physical position), the images are put on
// the device pixel nearest to it (half a pixel rounds up), one and the same for every image copied
// in that state, so pieces of one picture copied side by side abut exactly: the picture moves by
// at most half a device pixel, and stays sharp, instead of being resampled.
namespace zvvell::visual::physical
{
inline float scaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

// Whether a scale can size images at all: a context's scale that is not a positive finite number
// (a hostile transform) gets no cached picture.
inline bool isUsable (float scale) noexcept
{
    return scale > 0.0f && std::isfinite (scale);
}

// Whether a context's scale is one device pixel per unit (the path every cache took before).
inline bool isUnscaled (float scale) noexcept
{
    return scale == 1.0f;
}

// The device pixels that cover area (in the context's units) at scale, counted from the device
// pixel under the context's origin. Within a thousandth of a whole pixel counts as whole.
inline juce::Rectangle<int> pixelsOf (juce::Rectangle<float> area, float scale) noexcept
{
    if (isUnscaled (scale))
        return area.getSmallestIntegerContainer();

    constexpr float slack = 1.0e-3f;
    const auto left = static_cast<int> (std::floor (area.getX() * scale + slack));
    const auto top = static_cast<int> (std::floor (area.getY() * scale + slack));
    const auto right = static_cast<int> (std::ceil (area.getRight() * scale - slack));
    const auto bottom = static_cast<int> (std::ceil (area.getBottom() * scale - slack));
    return { left, top, std::max (0, right - left), std::max (0, bottom - top) };
}

inline juce::Rectangle<int> pixelsOf (juce::Rectangle<int> area, float scale) noexcept
{
    return isUnscaled (scale) ? area : pixelsOf (area.toFloat(), scale);
}

// The fraction of a device pixel at which a whole unit starts at scale, in 1/256ths: a key of a
// picture that moves by whole units holds it for both axes (0 at scale 1 and at whole scales).
inline int phaseOf (int unit, float scale) noexcept
{
    const auto at = static_cast<double> (unit) * static_cast<double> (scale);
    return static_cast<int> (std::lround ((at - std::floor (at + 1.0e-3)) * 256.0)) & 255;
}

// Both fractions for a unit's corner, x in the high byte and y in the low one.
inline int phaseOf (juce::Point<int> unit, float scale) noexcept
{
    return (phaseOf (unit.x, scale) << 8) | phaseOf (unit.y, scale);
}

// Makes g (a Graphics on an image of pixels' size) draw in the units of a context at scale, with
// the image's top left pixel at pixels' top left.
inline void mapOnto (juce::Graphics& g, juce::Rectangle<int> pixels, float scale)
{
    if (isUnscaled (scale))
        g.setOrigin (-pixels.getPosition());
    else
        g.addTransform (juce::AffineTransform::scale (scale).translated (static_cast<float> (-pixels.getX()),
                                                                          static_cast<float> (-pixels.getY())));
}

// The transform that puts an image's top left pixel on devicePixel of a context at scale, counted
// from the device pixel nearest to the context's origin. The renderer blits such an image without
// resampling at low resampling quality, rounding its position to a whole device pixel; the
// transform is made from the context's own, so that position is whole already and no float error
// rounds one image of a picture one way and the next the other.
juce::AffineTransform placementAt (juce::Graphics& g, juce::Point<int> devicePixel, float scale);

// As drawAt, for a caller that draws many images and has set the context's resampling quality low
// itself (within a saved state of its own when it is not the last to draw).
inline void copyAt (juce::Graphics& g, const juce::Image& image, juce::Point<int> devicePixel, float scale)
{
    if (isUnscaled (scale))
        g.drawImageAt (image, devicePixel.x, devicePixel.y);
    else
        g.drawImageTransformed (image, placementAt (g, devicePixel, scale));
}

// Draws an image of device pixels with its top left pixel at devicePixel (counted as pixelsOf
// counts), pixel for pixel, with the context's opacity. At a scale other than 1 the copy is made
// at low resampling quality (see above) and the context's own quality is left as it was.
inline void drawAt (juce::Graphics& g, const juce::Image& image, juce::Point<int> devicePixel, float scale)
{
    if (isUnscaled (scale))
    {
        g.drawImageAt (image, devicePixel.x, devicePixel.y);
        return;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    copyAt (g, image, devicePixel, scale);
}
} // namespace zvvell::visual::physical
