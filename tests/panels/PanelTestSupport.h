#pragma once

#include "support/ImageProbes.h"
#include "support/RecordingGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

// A panel laid out as the editor lays it out: inside a top-level component whose width sets the
// scale (1380 px is scale 1), at its own size, painted headless into images.
namespace zvvell::test
{
template <typename Panel>
struct HostedPanel
{
    template <typename... Args>
    HostedPanel (int width, int height, float scale, Args&&... args) : panel (std::forward<Args> (args)...)
    {
        window.setSize (juce::roundToInt (1380.0f * scale), juce::roundToInt (1100.0f * scale));
        window.addAndMakeVisible (panel);
        panel.setBounds (0, 0, width, height);
    }

    juce::Image render()
    {
        auto image = blankImage (panel.getWidth(), panel.getHeight());
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        return image;
    }

    // Paints the panel and its children with a recording context.
    std::unique_ptr<RecordingCanvas> record()
    {
        auto canvas = std::make_unique<RecordingCanvas> (panel.getWidth(), panel.getHeight());
        panel.paintEntireComponent (canvas->g, true);
        return canvas;
    }

    // Paints the panel without its clip into an image with a transparent margin around it, so a
    // drawing that strays outside the panel shows up in the margin.
    juce::Image renderUnclipped (int margin)
    {
        auto image = blankImage (panel.getWidth() + 2 * margin, panel.getHeight() + 2 * margin);
        juce::Graphics g (image);
        g.setOrigin (margin, margin);
        panel.paint (g);
        return image;
    }

    juce::Component window;
    Panel panel;
};

// Pixels of the margin ring around the panel that are not transparent.
inline int paintedMarginPixels (const juce::Image& image, int margin)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto inside = x >= margin && y >= margin && x < image.getWidth() - margin && y < image.getHeight() - margin;

            if (! inside && image.getPixelAt (x, y).getAlpha() != 0)
                ++count;
        }

    return count;
}

// True when any drawn text shows a non-finite number as C++ formats it.
inline bool showsNonFiniteNumber (const RecordingCanvas& canvas)
{
    for (const auto& text : canvas.context.texts())
        if (text.text.contains ("nan") || text.text.contains ("inf") || text.text.contains ("e+"))
            return true;

    return false;
}

// The colour of a pixel painted over an opaque black background (the panels are translucent).
inline juce::Colour opaquePixel (const juce::Image& image, int x, int y)
{
    return juce::Colours::black.overlaidWith (image.getPixelAt (x, y));
}

// A click on a button as a pointer makes it: press and release over it.
inline void clickButton (juce::Button& button)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent down (source, centre, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &button, &button, now, centre, now, 1, false);
    const juce::MouseEvent up (source, centre, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now,
                               centre, now, 1, false);
    auto& component = static_cast<juce::Component&> (button); // the handlers are public on Component
    component.mouseDown (down);
    component.mouseUp (up);
}
} // namespace zvvell::test
