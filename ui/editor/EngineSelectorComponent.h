// STAND-IN: replaced by the real panel.
#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class EngineSelectorComponent : public juce::Component
{
public:
    explicit EngineSelectorComponent (ZVVellAudioProcessor& p) : processorRef (p)
    {
        for (auto& b : engineButtons)
            addAndMakeVisible (b);
        refreshLanguage();
        refresh();
    }

    void refresh()
    {
        const auto* raw = processorRef.parameters.getRawParameterValue ("engine");
        const int engine = raw != nullptr ? juce::jlimit (0, 4, (int) raw->load()) : 0;
        for (int i = 0; i < 5; ++i)
            engineButtons[(size_t) i].setToggleState (i == engine, juce::dontSendNotification);
        repaint();
    }

    void refreshLanguage()
    {
        static const char* const names[] { "TEQUILA", "AI MENTOR", "JOKER", "FUTURE ADVISER", "N.I.N.A." };
        for (int i = 0; i < 5; ++i)
            engineButtons[(size_t) i].setButtonText (names[i]);
    }

    void resized() override
    {
        auto r = getLocalBounds();
        const int w = r.getWidth() / 5;
        for (auto& b : engineButtons)
            b.setBounds (r.removeFromLeft (w).reduced (2));
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (zvvell::visual::Palette::panelMid);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        g.setColour (zvvell::visual::Palette::edgeLight.withAlpha (0.5f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
        g.setColour (zvvell::visual::Palette::mutedText);
        g.drawText ("ENGINE", getLocalBounds().reduced (8).removeFromTop (16), juce::Justification::centredLeft);
    }

    std::array<juce::TextButton, 5> engineButtons;

private:
    ZVVellAudioProcessor& processorRef;
};
