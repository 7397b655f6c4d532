#pragma once

#include "ui/look/PhysicalPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// The parts of a panel that do not move between ticks (its plate, wells and icons), drawn once into
// an image in the context's device pixels and copied on every later paint. The owner
// names what the layer depends on in a key; a new key, size or pixel scale redraws it.
namespace zvvell::panels
{
class CachedLayer
{
public:
    CachedLayer() = default;

    // A layer that covers every pixel of its area with opaque paint can be kept as RGB, which is
    // copied onto the target instead of blended.
    explicit CachedLayer (juce::Image::PixelFormat formatToUse) : format (formatToUse) {}

    template <typename DrawLayer>
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key, DrawLayer&& drawLayer)
    {
        namespace physical = zvvell::visual::physical;
        const auto pixelScale = physical::scaleOf (g);

        if (! physical::isUsable (pixelScale))
            return;

        // The layer's device pixels start at the one under area's corner, and it is copied there
        // pixel for pixel (see PhysicalPixels.h): never resampled, even where the context's origin
        // falls between device pixels.
        const auto pixels = physical::pixelsOf (area, pixelScale);

        if (pixels.isEmpty())
            return;

        if (layer.isNull() || key != layerKey || pixelScale != layerPixelScale || layer.getBounds() != pixels.withZeroOrigin()
            || layerPhase != physical::phaseOf (area.getPosition(), pixelScale))
        {
            layer = juce::Image (format, pixels.getWidth(), pixels.getHeight(), true);
            juce::Graphics lg (layer);
            physical::mapOnto (lg, pixels, pixelScale);
            drawLayer (lg);
            layerKey = key;
            layerPixelScale = pixelScale;
            layerPhase = physical::phaseOf (area.getPosition(), pixelScale);
        }

        // An image is drawn with the opacity of the current colour: the layer keeps its own.
        juce::Graphics::ScopedSaveState opaque (g);
        g.setOpacity (1.0f);
        physical::drawAt (g, layer, pixels.getPosition(), pixelScale);
    }

    // Forgets the layer (it is drawn again at the next paint).
    void clear() { layer = {}; }

private:
    juce::Image::PixelFormat format = juce::Image::ARGB;
    juce::Image layer;
    std::uint64_t layerKey = 0;
    float layerPixelScale = 0.0f;
    int layerPhase = 0;
};

// A key from the values a layer depends on.
inline std::uint64_t layerKey (float scale, int language, int flags) noexcept
{
    std::uint32_t scaleBits = 0;
    static_assert (sizeof (scaleBits) == sizeof (scale));
    std::memcpy (&scaleBits, &scale, sizeof (scale));
    return (static_cast<std::uint64_t> (scaleBits) << 32) | (static_cast<std::uint64_t> (language & 0xff) << 8)
         | static_cast<std::uint64_t> (flags & 0xff);
}
} // namespace zvvell::panels
