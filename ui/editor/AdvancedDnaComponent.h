// STAND-IN: replaced by the real panel.
#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class AdvancedDnaComponent : public juce::Component
{
public:
    explicit AdvancedDnaComponent (ZVVellAudioProcessor& p) : processorRef (p)
    {
        closeButton.onClick = [this] { if (onClose) onClose(); };
        addAndMakeVisible (closeButton);
        setWantsKeyboardFocus (true);
        refreshLanguage();
        refresh();
    }

    void refresh() { repaint(); }

    void refreshLanguage() { closeButton.setButtonText (zvvell::locale::tr ("CLOSE", "FECHAR")); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;
        if (onClose)
            onClose();
        return true;
    }

    void resized() override { closeButton.setBounds (getWidth() - 94, 12, 82, 34); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (zvvell::visual::Palette::panelMid);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        g.setColour (zvvell::visual::Palette::edgeLight.withAlpha (0.5f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
        g.setColour (zvvell::visual::Palette::mutedText);
        g.drawText ("DNA LAB", getLocalBounds().reduced (8).removeFromTop (16), juce::Justification::centredLeft);
    }

    std::function<void()> onClose;
    juce::TextButton closeButton { "CLOSE" };

private:
    ZVVellAudioProcessor& processorRef;
};
