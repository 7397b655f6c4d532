#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/panels/PlateLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The round power switch in the tuner's top-right corner: a lit ring and power symbol while the
// display is on, muted while it is off.
class TunerPowerButton : public juce::Button
{
public:
    TunerPowerButton();
    ~TunerPowerButton() override = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The chromatic tuner: the tracked note against A = 440 Hz with its frequency and a cents meter
// from -50 to +50. Its power switch hides only the reading (the pitch tracker keeps running) and is
// stored in the state as "uiTunerDisplayEnabled" (absent means on).
class ChromaticTunerComponent : public juce::Component,
                                public juce::SettableTooltipClient
{
public:
    explicit ChromaticTunerComponent (ZVVellAudioProcessor& processor);
    ~ChromaticTunerComponent() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Per tick of the editor's timer: follows "uiTunerDisplayEnabled" when someone else changed it
    // (a state load, the host) and repaints when the reading would show differently. Allocates nothing.
    void syncPowerState();

    // What a reading shows, at the precision it is shown with (the frequency and the cents in
    // tenths, and the in-tune colour, which follows the exact cents): two readings that draw the
    // same give equal keys.
    struct Shown
    {
        bool on = false, live = false, inTune = false;
        int pitchTenths = -1, midiNote = -1, centsTenths = 0;

        bool operator== (const Shown& o) const noexcept
        {
            return on == o.on && live == o.live && inTune == o.inTune && pitchTenths == o.pitchTenths
                && midiNote == o.midiNote && centsTenths == o.centsTenths;
        }
        bool operator!= (const Shown& o) const noexcept { return ! operator== (o); }
    };

    static Shown shownFor (bool displayOn, float inputLevelDb, float detectedPitchHz) noexcept;

    // What the tuner shows for a level and a pitch with the display on or off.
    struct Reading
    {
        bool live = false;        // display on and a level above -72 dBFS
        bool hasPitch = false;    // live with a pitch above 20 Hz, measured against its nearest note
        bool inTune = false;      // hasPitch and within 5 cents
        float pitchHz = 0.0f;     // the pitch shown (0 when not live)
        float cents = 0.0f;       // deviation from the nearest note, -50 .. 50
        juce::String note;        // the note name, "--", "OFF", or empty above note 127
        juce::String frequency;   // "440.0 Hz", "NO SIGNAL" or "DISPLAY"
        juce::String readout;     // "10.0 cents", "PLAY A NOTE" or "TRACKING REMAINS ACTIVE"
    };

    // The reading in the current language; the values may be anything a broken input can give.
    static Reading readingFor (bool displayOn, float inputLevelDb, float detectedPitchHz);

    // The power button's bounds for a tuner of the given size inside a top-level component of the
    // given width.
    static juce::Rectangle<int> powerButtonBounds (int tunerWidth, int topLevelWidth);

    juce::Button& getPowerButton() noexcept { return powerButton; }

private:
    // Where the reading is drawn: everything left of the power button's corner.
    juce::Rectangle<int> readingArea() const;

    void powerClicked();

    ZVVellAudioProcessor& processor;
    TunerPowerButton powerButton;
    Shown lastShown;
    bool shownOnce = false;
    zvvell::panels::PlateLayer plate; // the plate, redrawn when the scale, size or power changes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaticTunerComponent)
};
