#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace zvvell::editor
{
// A panel's plate (the grained panel, its header strip and anything else that stays put) drawn
// once into an image and then copied on every paint, until the size or the key changes. The key
// stands for everything else the plate depends on (scale, accent, title, language). A context
// that scales (a high-density display) draws the plate directly. An opaque plate (one that fills
// every pixel) is kept without alpha, which copies faster.
class CachedPlate
{
public:
    template <typename DrawPlate>
    void draw (juce::Graphics& g, int width, int height, juce::int64 key, DrawPlate&& drawPlate, bool opaque = false)
    {
        if (width <= 0 || height <= 0 || std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) > 0.001f)
        {
            drawPlate (g);
            return;
        }

        if (image.isNull() || image.getWidth() != width || image.getHeight() != height || key != cachedKey)
        {
            image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true);
            juce::Graphics imageGraphics (image);
            drawPlate (imageGraphics);
            cachedKey = key;
        }

        g.drawImageAt (image, 0, 0);
    }

    void clear() { image = {}; }

private:
    juce::Image image;
    juce::int64 cachedKey = 0;
};

// A key from the values a plate depends on.
inline juce::int64 plateKey (float scale, int language, juce::Colour accent, const juce::String& title = {})
{
    return static_cast<juce::int64> (std::lround (scale * 1000.0f)) * 1000003
         + static_cast<juce::int64> (language) * 7919
         + static_cast<juce::int64> (accent.getARGB()) * 31
         + title.hashCode64();
}
} // namespace zvvell::editor
