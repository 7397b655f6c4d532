// STAND-IN: replaced by the real panel.
#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class CognitiveSnapshotComponent : public juce::Component
{
public:
    explicit CognitiveSnapshotComponent (ZVVellAudioProcessor& p) : processorRef (p)
    {
        for (int i = 0; i < 4; ++i)
        {
            auto& b = slotButtons[(size_t) i];
            b.onClick = [this, i]
            {
                processorRef.recallCognitiveSnapshot (i);
                if (onSlotRecalled)
                    onSlotRecalled (i);
                refresh();
            };
            addAndMakeVisible (b);
        }

        captureButton.onClick = [this]
        {
            processorRef.captureCognitiveSnapshot (0);
            if (onSlotCaptured)
                onSlotCaptured (0);
        };
        advancedButton.onClick = [this]
        {
            cancelCaptureConfirmation();
            if (onOpenAdvanced)
                onOpenAdvanced();
        };
        addAndMakeVisible (captureButton);
        addAndMakeVisible (advancedButton);
        refresh();
    }

    void refresh()
    {
        static const char* const letters[] { "A", "B", "C", "D" };
        for (int i = 0; i < 4; ++i)
            slotButtons[(size_t) i].setButtonText (letters[i]);
        repaint();
    }

    void cancelCaptureConfirmation()
    {
        captureArmed = false;
        armedSlot = -1;
    }

    void resized() override
    {
        auto r = getLocalBounds().reduced (8);
        auto row = r.removeFromTop (r.getHeight() / 2);
        const int w = row.getWidth() / 4;
        for (auto& b : slotButtons)
            b.setBounds (row.removeFromLeft (w).reduced (2));
        captureButton.setBounds (r.removeFromLeft (r.getWidth() / 2).reduced (2));
        advancedButton.setBounds (r.reduced (2));
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (zvvell::visual::Palette::panelMid);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        g.setColour (zvvell::visual::Palette::edgeLight.withAlpha (0.5f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
        g.setColour (zvvell::visual::Palette::mutedText);
        g.drawText ("SNAPSHOTS", getLocalBounds().reduced (8).removeFromTop (16), juce::Justification::centredLeft);
    }

    std::array<juce::TextButton, 4> slotButtons;
    juce::TextButton captureButton { "CAPTURE" };
    juce::TextButton advancedButton { "ADVANCED" };
    std::function<void()> onOpenAdvanced;
    std::function<void (int)> onSlotRecalled;
    std::function<void (int)> onSlotCaptured;
    int selectedSlot = 0;
    int armedSlot = -1;
    bool captureArmed = false;

private:
    ZVVellAudioProcessor& processorRef;
};
