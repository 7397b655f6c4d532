#include "ui/look/DotSprites.h"

#include <cmath>

namespace zvvell::visual
{
void DotSprites::rebuild (std::initializer_list<juce::Colour> colours, float maxDiameter)
{
    dotColours.assign (colours.begin(), colours.end());
    dots.assign (dotColours.size(), {});

    const int steps = std::isfinite (maxDiameter) ? juce::jlimit (0, 400, static_cast<int> (std::ceil (maxDiameter / step))) : 0;

    for (std::size_t c = 0; c < dotColours.size(); ++c)
    {
        auto& images = dots[c];
        images.resize (static_cast<std::size_t> (steps) + 1);

        for (int k = 1; k <= steps; ++k)
        {
            const float diameter = static_cast<float> (k) * step;
            const int side = static_cast<int> (std::ceil (diameter)) + 2;
            juce::Image image (juce::Image::ARGB, side, side, true);
            juce::Graphics g (image);
            g.setColour (dotColours[c]);
            const float centre = 0.5f * static_cast<float> (side);
            g.fillEllipse (centre - 0.5f * diameter, centre - 0.5f * diameter, diameter, diameter);
            images[static_cast<std::size_t> (k)] = image;
        }
    }
}

const juce::Image* DotSprites::find (juce::Colour colour, float diameter) const
{
    for (std::size_t c = 0; c < dotColours.size(); ++c)
    {
        if (dotColours[c] != colour)
            continue;

        const auto k = static_cast<std::size_t> (juce::roundToInt (diameter / step));
        return k >= 1 && k < dots[c].size() ? &dots[c][k] : nullptr;
    }

    return nullptr;
}

void DotSprites::draw (juce::Graphics& g, juce::Colour colour, float opacity, juce::Point<float> centre, float diameter) const
{
    if (! (opacity > 0.0f && diameter > 0.0f && std::isfinite (centre.x) && std::isfinite (centre.y) && std::isfinite (diameter)))
        return;

    opacity = std::min (opacity, 1.0f);
    const auto* image = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f ? find (colour, diameter) : nullptr;

    if (image == nullptr)
    {
        g.setColour (colour.withAlpha (opacity));
        g.fillEllipse (centre.x - 0.5f * diameter, centre.y - 0.5f * diameter, diameter, diameter);
        return;
    }

    const float half = 0.5f * static_cast<float> (image->getWidth());
    g.setColour (colour.withAlpha (opacity));
    g.drawImageAt (*image, juce::roundToInt (centre.x - half), juce::roundToInt (centre.y - half));
}
} // namespace zvvell::visual
