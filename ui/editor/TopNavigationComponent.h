// STAND-IN: replaced by the real panel.
#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class TopNavigationComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit TopNavigationComponent (ZVVellAudioProcessor& p) : processorRef (p)
    {
        setOpaque (false);
        setTooltip (zvvell::locale::tr ("ZV. VELL / Overview", "ZV. VELL / Vis\xc3\xa3o geral"));
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (zvvell::visual::Palette::panelMid);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        g.setColour (zvvell::visual::Palette::edgeLight.withAlpha (0.5f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
        g.setColour (zvvell::visual::Palette::mutedText);
        g.drawText ("HEADER", getLocalBounds().reduced (8).removeFromTop (16), juce::Justification::centredLeft);
    }

private:
    ZVVellAudioProcessor& processorRef;
};
