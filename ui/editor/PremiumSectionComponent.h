// STAND-IN: replaced by the real panel.
#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class PremiumSectionComponent : public juce::Component
{
public:
    PremiumSectionComponent (juce::String titleText, juce::Colour accentColour)
        : title (std::move (titleText)), accent (accentColour)
    {
        setOpaque (false);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (zvvell::visual::Palette::panelMid);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        g.setColour (accent);
        g.drawText (title, getLocalBounds().reduced (10).removeFromTop (18), juce::Justification::centredLeft);
    }

    juce::String title;
    juce::Colour accent;
};
