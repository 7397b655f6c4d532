#pragma once

#include "ui/look/ZVVellLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zvvell::test
{
// Installed on a top-level component without a window, it records every repaint that reaches it
// from the component or any of its children (JUCE hands repaints up to the top-level component's
// cache before looking for a window).
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++count;
        region = region.isEmpty() ? area : region.getUnion (area);
        return true;
    }

    void releaseResources() override {}

    void reset() { count = 0; region = {}; }

    int count = 0;
    juce::Rectangle<int> region;
};

// A stand-in for the editor window: a top-level component of the editor's size, with the look and
// feel, holding one panel at the bounds the editor's layout gives it. The panels take their scale
// from the top-level width.
struct PanelHost
{
    PanelHost (juce::Component& panelToHost, juce::Rectangle<int> panelBounds, int width = 1380, int height = 900)
        : panel (panelToHost)
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (width, height);
        window.addAndMakeVisible (panel);
        panel.setBounds (panelBounds);
        window.setVisible (true);
        window.setCachedComponentImage (repaints = new RepaintRecorder());
    }

    ~PanelHost()
    {
        window.setCachedComponentImage (nullptr);
        window.removeChildComponent (&panel);
        window.setLookAndFeel (nullptr);
    }

    // The panel with its children, painted into an image of its size.
    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, std::max (1, panel.getWidth()), std::max (1, panel.getHeight()), true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
        return image;
    }

    ZVVellLookAndFeel lookAndFeel;
    juce::Component window;
    juce::Component& panel;
    RepaintRecorder* repaints = nullptr;   // owned by the window
};
} // namespace zvvell::test
