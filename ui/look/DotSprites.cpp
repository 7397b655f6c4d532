#include "ui/look/DotSprites.h"

#include "ui/look/PhysicalPixels.h"

#include <cmath>
#include <cstring>

namespace zvvell::visual
{
namespace
{
// Writes the colour, premultiplied and scaled by each pixel's cover, into an image that covers the
// edge table's bounds.
struct CoverWriter
{
    const juce::Image::BitmapData& data;
    juce::Point<int> origin; // the image's top left corner in the edge table's coordinates
    juce::PixelARGB colour;
    juce::uint8* line = nullptr;

    void setEdgeTableYPos (int y) noexcept { line = data.getLinePointer (y - origin.y); }

    juce::PixelARGB* at (int x) const noexcept { return reinterpret_cast<juce::PixelARGB*> (line + (x - origin.x) * data.pixelStride); }

    void handleEdgeTablePixel (int x, int level) const noexcept
    {
        auto p = colour;
        p.multiplyAlpha (level);
        *at (x) = p;
    }

    void handleEdgeTablePixelFull (int x) const noexcept { *at (x) = colour; }

    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        auto p = colour;
        p.multiplyAlpha (level);
        for (int i = 0; i < width; ++i)
            *at (x + i) = p;
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        for (int i = 0; i < width; ++i)
            *at (x + i) = colour;
    }
};
} // namespace

void DotSprites::rebuild (float maxDiameter)
{
    largestDiameter = maxDiameter;
    makeImages (1.0f);
    ellipse.preallocateSpace (32);
}

void DotSprites::makeImages (float scale)
{
    // A dot of diameter d touches at most ceil(d) + 1 device pixels across.
    const auto reach = largestDiameter * scale;
    const int sides = std::isfinite (reach) ? juce::jlimit (0, 400, static_cast<int> (std::ceil (reach)) + 1) : 0;
    images.resize (static_cast<std::size_t> (sides) + 1);

    for (int side = 1; side <= sides; ++side)
    {
        auto& image = images[static_cast<std::size_t> (side)];
        if (image.getWidth() != side)
            image = juce::Image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    }

    imageScale = scale;
}

void DotSprites::draw (juce::Graphics& g, juce::Colour colour, float opacity, juce::Point<float> centre, float diameter)
{
    if (! (opacity > 0.0f && diameter > 0.0f && std::isfinite (centre.x) && std::isfinite (centre.y) && std::isfinite (diameter)))
        return;

    opacity = std::min (opacity, 1.0f);

    // A colour whose alpha rounds to nothing leaves every pixel as it is.
    if (colour.withAlpha (opacity).getAlpha() == 0)
        return;

    // At another physical pixel scale the images are made again for dots of that many device pixels.
    const auto scale = physical::scaleOf (g);

    if (scale != imageScale && physical::isUsable (scale) && ! images.empty())
        makeImages (scale);

    const float radius = 0.5f * diameter;
    const juce::Rectangle<float> dot (centre.x - radius, centre.y - radius, diameter, diameter);
    const auto box = physical::pixelsOf (dot, scale);
    const int side = std::max (box.getWidth(), box.getHeight());

    if (side >= static_cast<int> (images.size()) || scale != imageScale)
    {
        g.setColour (colour.withAlpha (opacity));
        g.fillEllipse (dot);
        return;
    }

    if (! g.getClipBounds().toFloat().intersects (dot.expanded (1.0f)))
        return;

    // The ellipse where it lies, rasterised as the renderer would rasterise it (the same
    // coordinates and scale flatten its curves into the same lines), within the image's square of
    // device pixels.
    ellipse.clear();
    ellipse.addEllipse (dot);
    const juce::EdgeTable table (box.withSize (side, side), ellipse, physical::isUnscaled (scale) ? juce::AffineTransform() : juce::AffineTransform::scale (scale));

    auto& image = images[static_cast<std::size_t> (side)];
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < side; ++y)
            std::memset (data.getLinePointer (y), 0, static_cast<std::size_t> (side * data.pixelStride));

        CoverWriter writer { data, box.getPosition(), colour.withAlpha (opacity).getPixelARGB() };
        table.iterate (writer);
    }

    g.setColour (colour);
    g.setOpacity (1.0f);
    physical::drawAt (g, image, box.getPosition(), scale);
}
} // namespace zvvell::visual
