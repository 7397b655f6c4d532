#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/panels/CachedLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The live analysis panel: five band rows (icon, name and range, a segmented meter with a falling
// peak mark, a state word and the level in dB) above a 64-point spectrum curve, and a notice over
// the spectrum while no bass comes in. The meters are smoothed once per editor tick.
class BassVisionComponent : public juce::Component,
                            public juce::TooltipClient
{
public:
    static constexpr int numBands = 5;
    static constexpr int numSpectrumPoints = 64;

    explicit BassVisionComponent (ZVVellAudioProcessor& processor);
    ~BassVisionComponent() override = default;

    // Per tick of the editor's timer: moves the meters, peaks and spectrum towards the processor's
    // analysis values, then repaints.
    void advanceMeters();

    void paint (juce::Graphics& g) override;

    // The tooltip for the pointer's position, in the current language.
    juce::String getTooltip() override;

    // The tooltip for a point in local coordinates: a band row's, the spectrum's or the panel's.
    juce::String getTooltipAt (juce::Point<int> position) const;

    float getMeterLevel (int band) const noexcept { return meterLevels[band]; }
    float getMeterPeak (int band) const noexcept { return meterPeaks[band]; }
    float getSpectrumPoint (int index) const noexcept { return displaySpectrum[index]; }
    juce::Rectangle<int> getRowBounds (int band) const noexcept { return rowBounds[band]; }
    juce::Rectangle<int> getSpectrumBounds() const noexcept { return spectrumBounds; }

    // The state word of a band level (HOT, STRONG, BALANCED, SOFT in the current language), whether
    // it is drawn in the alert colour, and the level's reading in dB ("-72.0 dB" for 0).
    static juce::String stateWord (float level);
    static bool isHot (float level) noexcept;
    static juce::String levelText (float level);

    // How many segments a meter of the given length has at scale s.
    static int segmentCount (float meterLength, float scale) noexcept;

private:
    void paintRowWell (juce::Graphics& g, int band, juce::Rectangle<float> row, float contentX, float contentW, float s);
    void paintRow (juce::Graphics& g, int band, juce::Rectangle<float> row, float contentX, float contentW, float s);
    void paintSpectrumWell (juce::Graphics& g, float contentX, float contentW, float specTop, float specH, float s);
    void paintSpectrum (juce::Graphics& g, float contentX, float contentW, float specTop, float specH, float s);

    ZVVellAudioProcessor& processorRef;
    float meterLevels[numBands] {};
    float meterPeaks[numBands] {};
    float displaySpectrum[numSpectrumPoints] {};
    juce::Rectangle<int> rowBounds[numBands];
    juce::Rectangle<int> spectrumBounds;
    zvvell::panels::CachedLayer background; // plate, wells and icons, redrawn when the size or scale changes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassVisionComponent)
};
