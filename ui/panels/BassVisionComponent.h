#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/PlateLayer.h"
#include "ui/panels/SegmentMeter.h"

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

    // The parts that do not move between ticks: plate, header, row wells with icons, band names and
    // ranges, the spectrum's well and grid. Painted once into a cached layer.
    void paintStaticParts (juce::Graphics& g);

private:
    struct RowLayout
    {
        juce::Rectangle<float> area, meter;
        float innerY = 0, M = 0, B = 0, textX = 0, K = 0, colW = 0, cl = 0;
    };

    struct Layout
    {
        zvvell::visual::UiMetrics metrics;
        float contentX = 0, contentW = 0, specTop = 0, specH = 0;
        RowLayout rows[numBands];
    };

    // What one paint showed: enough to tell whether the next tick changes a row or the spectrum.
    struct Shown
    {
        struct Row
        {
            int lit = -1, state = -1, tenthsDb = 0, peakX = 0;
            bool operator== (const Row& o) const noexcept
            {
                return lit == o.lit && state == o.state && tenthsDb == o.tenthsDb && peakX == o.peakX;
            }
        };

        Row rows[numBands];
        int spectrum[numSpectrumPoints] {}; // each point's height above the floor, in 1/64 px
        bool silent = false;
        bool painted = false;
    };

    struct RowParts
    {
        juce::Rectangle<int> meter, badge, reading;
    };
    static RowParts rowParts (const RowLayout& row, juce::Rectangle<int> rowBounds) noexcept;

    Layout layout() const;
    Shown nowShowing (const Layout& l) const noexcept;
    void paintStaticParts (juce::Graphics& g, const Layout& l);
    void paintRowWell (juce::Graphics& g, int band, juce::Rectangle<float> row, float contentX, float contentW, float s);
    void paintRow (juce::Graphics& g, int band, const RowLayout& row, float s);
    void paintSpectrumWell (juce::Graphics& g, float contentX, float contentW, float specTop, float specH, float s);
    void paintSpectrum (juce::Graphics& g, float contentX, float contentW, float specTop, float specH, float s);
    static juce::Rectangle<float> spectrumPlot (float contentX, float contentW, float specTop, float specH, float s) noexcept;

    ZVVellAudioProcessor& processorRef;
    float meterLevels[numBands] {};
    float meterPeaks[numBands] {};
    float displaySpectrum[numSpectrumPoints] {};
    juce::Rectangle<int> rowBounds[numBands];
    juce::Rectangle<int> spectrumBounds;
    zvvell::panels::PlateLayer background; // the static parts, redrawn when the size, scale or language changes
    zvvell::panels::SegmentMeterCache meters[numBands];
    Shown shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassVisionComponent)
};
