#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// The parts of a panel that do not move between ticks (its plate, wells and icons), drawn once into
// an image at the context's physical pixel scale and composited on every later paint. The owner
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
        const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto width = static_cast<int> (std::ceil (static_cast<float> (area.getWidth()) * pixelScale));
        const auto height = static_cast<int> (std::ceil (static_cast<float> (area.getHeight()) * pixelScale));

        if (width <= 0 || height <= 0)
            return;

        if (layer.isNull() || key != layerKey || pixelScale != layerPixelScale || layer.getWidth() != width
            || layer.getHeight() != height)
        {
            layer = juce::Image (format, width, height, true);
            juce::Graphics lg (layer);
            lg.addTransform (juce::AffineTransform::scale (pixelScale).translated (static_cast<float> (-area.getX()) * pixelScale,
                                                                                   static_cast<float> (-area.getY()) * pixelScale));
            drawLayer (lg);
            layerKey = key;
            layerPixelScale = pixelScale;
        }

        // An image is drawn with the opacity of the current colour: the layer keeps its own.
        juce::Graphics::ScopedSaveState opaque (g);
        g.setOpacity (1.0f);
        g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / pixelScale)
                                           .translated (static_cast<float> (area.getX()), static_cast<float> (area.getY())));
    }

    // Forgets the layer (it is drawn again at the next paint).
    void clear() { layer = {}; }

private:
    juce::Image::PixelFormat format = juce::Image::ARGB;
    juce::Image layer;
    std::uint64_t layerKey = 0;
    float layerPixelScale = 0.0f;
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
