#pragma once

#include "ui/editor/CachedPlate.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A passive titled plate: the machined panel with a technical header strip. The editor places
// its own controls on top of it.
class PremiumSectionComponent : public juce::Component
{
public:
    PremiumSectionComponent (juce::String titleText, juce::Colour accentColour);
    ~PremiumSectionComponent() override;

    void paint (juce::Graphics& g) override;

    // The header strip's text and the plate's accent; whoever changes them repaints the panel.
    juce::String title;
    juce::Colour accent;

private:
    zvvell::editor::CachedPlate plate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PremiumSectionComponent)
};
