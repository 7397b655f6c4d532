#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/PlateLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The telemetry panel: five live readings of the input (level, dynamic range, noise floor,
// tracking stability, detected note), the first four with a small bar, and a header that tells
// whether a tone-learning run has stored a profile. It reads the processor afresh at every paint;
// the editor's tick calls refresh(), which repaints only when what the panel shows has changed.
class InstrumentProfileComponent : public juce::Component,
                                   public juce::TooltipClient
{
public:
    static constexpr int numRows = 5;

    explicit InstrumentProfileComponent (ZVVellAudioProcessor& processor);
    ~InstrumentProfileComponent() override = default;

    void paint (juce::Graphics& g) override;

    // The tick's step: repaints each row that would read differently, the whole panel when the
    // learned header changes, and nothing when nothing changed. Allocates nothing.
    void refresh();

    // The tooltip for the pointer's position, in the current language.
    juce::String getTooltip() override;

    // The tooltip for a point in local coordinates: a row's or the panel's.
    juce::String getTooltipAt (juce::Point<int> position) const;

    juce::Rectangle<int> getRowBounds (int row) const noexcept { return rowBounds[row]; }

    // The analysis values one paint shows, as read from the processor.
    struct Values
    {
        float inputLevelDb = -90.0f;
        float dynamicRangeDb = 0.0f;
        float noiseFloorDb = -90.0f;
        float pitchConfidence = 0.0f;
        float detectedPitchHz = 0.0f;
    };

    // One row as drawn: its label and value in the current language, and its bar (0 .. 1; none for
    // the detected note).
    struct Row
    {
        juce::String label;
        juce::String value;
        bool hasBar = false;
        float bar = 0.0f;
    };

    static Row rowFor (int row, const Values& values);

    // What the readings show, at the precision they are shown with: each row's value in tenths (the
    // note row's frequency, or -1 while it waits) and whether the header reads "learned". Two
    // readings that show the same texts and bars give equal keys.
    struct Shown
    {
        int tenths[numRows] {};
        bool learned = false;

        bool operator== (const Shown& other) const noexcept;
        bool operator!= (const Shown& other) const noexcept { return ! operator== (other); }
    };

    static Shown shownFor (const Values& values, bool learnedProfileReady) noexcept;

    // The header text for a learned profile or none, in the current language.
    static juce::String headerText (bool learnedProfileReady);

    // The parts that do not move between readings: plate, header, row labels and bar tracks.
    // Painted once into a cached layer.
    void paintStaticParts (juce::Graphics& g);

private:
    struct Layout
    {
        zvvell::visual::UiMetrics metrics;
        float x0 = 0, innerW = 0;
        juce::Rectangle<float> rows[numRows], bars[numRows];
    };

    Layout layout() const;
    void paintStaticParts (juce::Graphics& g, const Layout& l, bool learnedProfileReady);

    ZVVellAudioProcessor& processorRef;
    juce::Rectangle<int> rowBounds[numRows];
    Shown lastShown;
    bool shownOnce = false;
    zvvell::panels::PlateLayer plate; // the static parts, redrawn when the scale, size, language or highlight changes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentProfileComponent)
};
