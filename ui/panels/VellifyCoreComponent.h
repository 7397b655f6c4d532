// STAND-IN: replaced by the real panel.
#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VellifyCoreComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit VellifyCoreComponent (ZVVellAudioProcessor& p) : processor (p)
    {
        setOpaque (true);
        setTooltip (zvvell::locale::tr ("VELLIFY / Smart starting point + bypass", "VELLIFY / Ponto de partida + liga/desliga"));
    }

    void advanceAnimation (float dt) { juce::ignoreUnused (dt); repaint(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (zvvell::visual::Palette::deepBlack);
        g.setColour (zvvell::visual::Palette::cyan.withAlpha (0.4f));
        g.drawEllipse (getLocalBounds().toFloat().reduced (40.0f), 2.0f);
    }

private:
    ZVVellAudioProcessor& processor;
};
