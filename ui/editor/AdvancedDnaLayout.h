#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the DNA Lab's controls go, as a pure function of the panel's size, its scale s and the
// header height of its metrics.
namespace zvvell::editor
{
struct DnaLabLayout
{
    juce::Rectangle<int> closeButton, materialBox, materialLabel;
    juce::Rectangle<int> moduleArea, coreArea, eqArea;
    std::array<juce::Rectangle<int>, 6> moduleToggles, mixLabels, mixKnobs;
    std::array<juce::Rectangle<int>, 8> rawLabels, rawSliders;
    juce::Rectangle<int> octaveLabel, octaveBox;
    std::array<juce::Rectangle<int>, 5> eqLabels, eqSliders;
    int moduleColumns = 6;
};

DnaLabLayout dnaLabLayout (int width, int height, float s, float headerHeight);
} // namespace zvvell::editor
