#pragma once

#include "ui/look/Backdrop.h"
#include "ui/look/PhysicalPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zvvell::editor
{
// A panel's plate (the grained panel, its header strip and anything else that stays put) drawn
// once into an image and then copied on every paint, until the size, the context's physical pixel
// scale or the key changes. The key stands for everything else the plate depends on (scale,
// accent, title, language). The image holds the plate in the context's device pixels (see
// PhysicalPixels.h). An opaque plate (one that fills every pixel) is kept without alpha, which
// copies faster; so is the opaque interior of any other.
class CachedPlate
{
public:
    template <typename DrawPlate>
    void draw (juce::Graphics& g, int width, int height, juce::int64 key, DrawPlate&& drawPlate, bool opaque = false)
    {
        namespace physical = zvvell::visual::physical;
        const auto scale = physical::scaleOf (g);

        if (width <= 0 || height <= 0 || ! physical::isUsable (scale))
        {
            drawPlate (g);
            return;
        }

        const auto pixels = physical::pixelsOf (juce::Rectangle<int> (width, height), scale);

        if (image.isNull() || image.getBounds() != pixels.withZeroOrigin() || key != cachedKey || scale != cachedScale)
        {
            image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
            {
                juce::Graphics imageGraphics (image);
                physical::mapOnto (imageGraphics, pixels, scale);
                drawPlate (imageGraphics);
            }
            cachedKey = key;
            cachedScale = scale;
            ++platesDrawn;
            splitOpaqueInterior();
        }

        if (interior.isNull())
        {
            physical::drawAt (g, image, {}, scale);
            return;
        }

        // The see-through rim is blended; the opaque interior is only copied. At a scale the rim
        // leaves out the whole units inside the interior, and the interior covers the rest.
        {
            juce::Graphics::ScopedSaveState state (g);
            g.excludeClipRegion (physical::isUnscaled (scale) ? interiorArea : unitsWithin (interiorArea, scale));
            physical::drawAt (g, image, {}, scale);
        }

        physical::drawAt (g, interior, interiorArea.getPosition(), scale);
    }

    // The plate of owner at owner's size. An opaque owner stands on its parent's painting: that is
    // drawn under the plate (see Backdrop.h), so the plate covers every pixel and is kept without
    // alpha.
    template <typename DrawPlate>
    void drawFor (const juce::Component& owner, juce::Graphics& g, juce::int64 key, DrawPlate&& drawPlate)
    {
        if (! owner.isOpaque())
        {
            draw (g, owner.getWidth(), owner.getHeight(), key, drawPlate);
            return;
        }

        // Mixed in unsigned arithmetic, which wraps where a signed product would overflow.
        const auto mixed = static_cast<std::uint64_t> (key) * 1000003u + zvvell::visual::backdropKey (owner);
        draw (g, owner.getWidth(), owner.getHeight(), static_cast<juce::int64> (mixed), [&] (juce::Graphics& pg)
        {
            zvvell::visual::paintParentBehind (pg, owner);
            drawPlate (pg);
        }, true);
    }

    void clear()
    {
        image = {};
        interior = {};
    }

    // How many times the plate has been drawn into its image.
    int getPlatesDrawn() const noexcept { return platesDrawn; }

private:
    // The whole units of a context at scale whose device pixels lie inside pixels.
    static juce::Rectangle<int> unitsWithin (juce::Rectangle<int> pixels, float scale)
    {
        const auto left = static_cast<int> (std::ceil (static_cast<float> (pixels.getX()) / scale));
        const auto top = static_cast<int> (std::ceil (static_cast<float> (pixels.getY()) / scale));
        const auto right = static_cast<int> (std::floor (static_cast<float> (pixels.getRight()) / scale));
        const auto bottom = static_cast<int> (std::floor (static_cast<float> (pixels.getBottom()) / scale));
        return { left, top, std::max (0, right - left), std::max (0, bottom - top) };
    }

    // A plate with see-through corners and edges is kept whole with alpha, and its largest inset
    // rectangle in which every pixel is opaque also without alpha, which copies without blending.
    void splitOpaqueInterior()
    {
        interior = {};

        if (image.getFormat() != juce::Image::ARGB)
            return;

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int rim = 0;

        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                if (data.getPixelColour (x, y).getAlpha() != 0xff)
                    rim = std::max (rim, std::min ({ x, y, data.width - 1 - x, data.height - 1 - y }) + 1);

        interiorArea = image.getBounds().reduced (rim);

        if (interiorArea.getWidth() < 16 || interiorArea.getHeight() < 16)
            return;

        interior = juce::Image (juce::Image::RGB, interiorArea.getWidth(), interiorArea.getHeight(), false);
        juce::Graphics ig (interior);
        ig.drawImageAt (image, -interiorArea.getX(), -interiorArea.getY());
    }

    juce::Image image, interior;
    juce::Rectangle<int> interiorArea;
    juce::int64 cachedKey = 0;
    float cachedScale = 0.0f;
    int platesDrawn = 0;
};

// A key from the values a plate depends on.
inline juce::int64 plateKey (float scale, int language, juce::Colour accent, const juce::String& title = {})
{
    // Unsigned arithmetic, which wraps where a signed sum of the hash would overflow.
    const auto mixed = static_cast<std::uint64_t> (std::lround (scale * 1000.0f)) * 1000003u
                     + static_cast<std::uint64_t> (language) * 7919u
                     + static_cast<std::uint64_t> (accent.getARGB()) * 31u
                     + static_cast<std::uint64_t> (title.hashCode64());
    return static_cast<juce::int64> (mixed);
}
} // namespace zvvell::editor
