/*
 * Checks a tuner panel from its pitch arithmetic up to its painted pixels. A level and a pitch
 * stored in the processor become a reading, with its texts, cents and in-tune flag, and also a key
 * that tells whether the display would draw differently. syncPowerState is the panel's tick: it
 * picks up the stored on/off preference and asks for a repaint when the key has changed, while
 * painting takes the stored level and pitch directly. Tests therefore sync after changing the
 * preference, but may render straight after play. A click on the power button writes that
 * preference and tells the host; a sync only follows it.
 */
#include "editor/PanelHost.h"
#include "panels/PanelTestSupport.h"
#include "support/AllocationDetector.h"
#include "support/LanguageScope.h"
#include "support/ProcessorHarness.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/ChromaticTunerComponent.h"
#include "ui/panels/NoteName.h"

#include <gtest/gtest.h>

#include <cmath>

using zvvell::test::HostedPanel;
using zvvell::test::ProcessorHarness;
using zvvell::testing::LanguageScope;
using zvvell::visual::Palette;

namespace
{
// The state property that the button writes and the panel reads back. Tests set it directly to
// stand for a change made elsewhere, such as a loaded state.
const juce::Identifier displayEnabled { "uiTunerDisplayEnabled" };

// Equal temperament with note 69 at 440 Hz. Fractions are cents over 100, so 69.1 is ten cents
// sharp of A3, about 442.5 Hz. The sum is done in double and narrowed once at the end, to the
// float type the processor stores.
float hzOfNote (double midiNote) { return (float) (440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0)); }

struct TunerFixture : ::testing::Test
{
    ProcessorHarness harness;
    ZVVellAudioProcessor& processor = *harness.processor;

    // Only stores the two values; nothing is repainted or synced here. A render or record that
    // follows sees them at once.
    void play (float levelDb, float pitchHz)
    {
        processor.inputLevelDb.store (levelDb);
        processor.detectedPitchHz.store (pitchHz);
    }
};

// Records the change notifications a host would get.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }

    // The flags are gathered over all calls, so one unwanted flag in a series still shows at the
    // end. Anything other than a non-parameter change counts as unwanted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++changes;
        nonParameterState = nonParameterState || details.nonParameterStateChanged;
        otherFlags = otherFlags || details.latencyChanged || details.parameterInfoChanged || details.programChanged;
    }

    int parameterChanges = 0, changes = 0;
    bool nonParameterState = false, otherFlags = false;
};
} // namespace

//==============================================================================
struct ReadingCase
{
    float hz;
    const char* note;
    const char* frequency;
    const char* readout;
    bool inTune;
};

TEST (ChromaticTunerReading, ShowsNoteFrequencyAndCentsFromOneRounding)
{
    // Octaves are numbered so that note 60 is C3, which makes note 69 A3 and note 23 B-1. 13000 Hz
    // lies at about note 127.62, so it is measured against note 128 and reads -38.2 cents.
    const ReadingCase cases[] = {
        { 440.0f, "A3", "440.0 Hz", "0.0 cents", true },
        { 41.2f, "E0", "41.2 Hz", "-0.1 cents", true },
        { 30.87f, "B-1", "30.9 Hz", "0.1 cents", true },
        { 261.63f, "C3", "261.6 Hz", "0.0 cents", true },
        { hzOfNote (69.1), "A3", "442.5 Hz", "10.0 cents", false },          // sharp: no plus sign
        { hzOfNote (68.9), "A3", "437.5 Hz", "-10.0 cents", false },
        { hzOfNote (69.0499), "A3", "441.3 Hz", "5.0 cents", true },         // 4.99 cents shows 5.0 and is in tune
        { 439.999f, "A3", "440.0 Hz", "0.0 cents", true },                   // a tiny negative deviation is not "-0.0"
        { 20.01f, "D#-1", "20.0 Hz", "49.5 cents", false },                  // just above the low end
        { 20.0f, "--", "NO SIGNAL", "PLAY A NOTE", false },                  // the low end itself
        { 0.0f, "--", "NO SIGNAL", "PLAY A NOTE", false },
        { hzOfNote (127.0), "G8", "12543.9 Hz", "0.0 cents", true },         // highest note
        { 13000.0f, "", "13000.0 Hz", "-38.2 cents", false },               // beyond note 127: no name, still measured
        { hzOfNote (135.0), "", "19912.1 Hz", "0.0 cents", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        const auto reading = ChromaticTunerComponent::readingFor (true, -20.0f, c.hz);
        EXPECT_EQ (reading.note, c.note);
        EXPECT_EQ (reading.frequency, c.frequency);
        EXPECT_EQ (reading.readout, c.readout);
        EXPECT_EQ (reading.inTune, c.inTune);
    }

    // The in-tune limit is tested on the unrounded cents: 4.99 passes and 5.01 does not, though
    // both would print as 5.0.
    EXPECT_TRUE (ChromaticTunerComponent::readingFor (true, -20.0f, hzOfNote (69.0499)).inTune);
    EXPECT_FALSE (ChromaticTunerComponent::readingFor (true, -20.0f, hzOfNote (69.0501)).inTune);

    // Above note 127 only the name goes: the pitch is measured against its nearest note as below it.
    const auto beyond = ChromaticTunerComponent::readingFor (true, -20.0f, 13000.0f);
    EXPECT_TRUE (beyond.hasPitch);
    EXPECT_NEAR (beyond.cents, -38.16f, 0.01f);
}

TEST (ChromaticTunerReading, NoteAndCentsAgreeAtEveryQuarterTone)
{
    // Around each quarter-tone the name and the cents must name the same note: the name's note plus
    // the cents gives back the frequency, whichever neighbour the rounding picked.
    for (int note = 16; note < 127; ++note)
        for (const auto offset : { 0.5, 0.4999999, 0.5000001 })
        {
            // The range starts at 16 because its quarter-tone, about 21.2 Hz, is clear of the 20
            // Hz low end. It stops below 127 so that rounding up still lands on a note with a
            // name.
            const auto hz = hzOfNote (note + offset);
            const auto reading = zvvell::panels::readNote (hz);
            ASSERT_TRUE (reading.valid);
            // Narrowing to float can push the pitch to either side of the quarter-tone, so the
            // expected position is worked out from hz itself and not from note + offset.
            const auto exact = 12.0 * std::log2 ((double) hz / 440.0) + 69.0;
            EXPECT_NEAR (reading.midiNote + reading.cents / 100.0, exact, 1.0e-4) << hz;
            EXPECT_LE (std::abs (reading.cents), 50.0f);
            // The name is found by a separate call, so this ties its rounding to that of readNote.
            // If they rounded apart, a name could appear beside the cents of its neighbour.
            EXPECT_EQ (zvvell::panels::noteName (hz), zvvell::panels::noteName (hzOfNote (reading.midiNote)));
        }

    // The exact quarter-tone between E0 and F0 reads E0 (the even neighbour) and +50 cents.
    const auto quarter = ChromaticTunerComponent::readingFor (true, -20.0f, hzOfNote (28.5));
    // Both pairings describe the same pitch. What must not happen is a mix, such as E0 with -50.0
    // cents, which would be a semitone off.
    const auto sameNote = (quarter.note == "E0" && quarter.readout == "50.0 cents")
                       || (quarter.note == "F0" && quarter.readout == "-50.0 cents");
    EXPECT_TRUE (sameNote) << quarter.note << " " << quarter.readout;
}

TEST (ChromaticTunerReading, SilenceAndDisplayOffInBothLanguages)
{
    {
        // The gate is closed at exactly -72 dB and open at -71.9. A closed gate hides the pitch
        // even when a valid 440 Hz is still stored.
        const auto quiet = ChromaticTunerComponent::readingFor (true, -72.0f, 440.0f);
        EXPECT_FALSE (quiet.live);
        EXPECT_EQ (quiet.note, "--");
        EXPECT_EQ (quiet.frequency, "NO SIGNAL");
        EXPECT_EQ (quiet.readout, "PLAY A NOTE");
        EXPECT_TRUE (ChromaticTunerComponent::readingFor (true, -71.9f, 440.0f).live);

        // The switched-off display wins over a loud, valid note, and hasPitch is cleared along
        // with the texts.
        const auto off = ChromaticTunerComponent::readingFor (false, -20.0f, 440.0f);
        EXPECT_EQ (off.note, "OFF");
        EXPECT_EQ (off.frequency, "DISPLAY");
        EXPECT_EQ (off.readout, "TRACKING REMAINS ACTIVE");
        EXPECT_FALSE (off.hasPitch);
    }

    LanguageScope portuguese (1);
    EXPECT_EQ (ChromaticTunerComponent::readingFor (true, -90.0f, 0.0f).frequency, "SEM SINAL");
    EXPECT_EQ (ChromaticTunerComponent::readingFor (true, -90.0f, 0.0f).readout, "TOQUE UMA NOTA");
    EXPECT_EQ (ChromaticTunerComponent::readingFor (false, -90.0f, 0.0f).frequency, "VISOR");
    EXPECT_EQ (ChromaticTunerComponent::readingFor (false, -90.0f, 0.0f).readout, "RASTREAMENTO CONTINUA ATIVO");
}

TEST (ChromaticTunerLayout, PowerButtonFollowsTheWindowWidth)
{
    // The button's x is the panel width less its size and right margin, so 1380 gives 334 - 25 - 9
    // = 300. Size and margins grow with the top-level window and stop shrinking at the small end:
    // 0 and 700 give the same box.
    struct Case { int topLevelWidth; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { 700, { 334 - 22 - 5, 4, 22, 22 } },
        { 0, { 334 - 22 - 5, 4, 22, 22 } },
        { 880, { 334 - 22 - 6, 5, 22, 22 } },
        { 1380, { 334 - 25 - 9, 8, 25, 25 } },
        { 3000, { 334 - 28 - 18, 16, 28, 28 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ChromaticTunerComponent::powerButtonBounds (334, c.topLevelWidth), c.bounds) << c.topLevelWidth;

    // A hosted panel gets the box of the 1380 case, which ties the static calculation to the real
    // layout.
    ProcessorHarness harness;
    HostedPanel<ChromaticTunerComponent> tuner (334, 83, 1.0f, *harness.processor);
    EXPECT_EQ (tuner.panel.getPowerButton().getBounds(), juce::Rectangle<int> (300, 8, 25, 25));
}

//==============================================================================
TEST_F (TunerFixture, PowerSwitchStoresThePreferenceAndTellsTheHost)
{
    HostedPanel<ChromaticTunerComponent> tuner (334, 83, 1.0f, processor);
    auto& button = tuner.panel.getPowerButton();
    EXPECT_TRUE (button.getToggleState()) << "absent means on";

    // The listener lives on the stack and must be removed before it goes out of scope. It is
    // attached after the panel is built, so only the click is counted.
    HostListener host;
    processor.addListener (&host);
    zvvell::test::clickButton (button);
    processor.removeListener (&host);

    EXPECT_FALSE (button.getToggleState());
    // The type is checked as well as the value, because a missing property would also convert to
    // false.
    EXPECT_TRUE (processor.getStateProperty (displayEnabled).isBool());
    EXPECT_FALSE ((bool) processor.getStateProperty (displayEnabled));
    // One click gives exactly one notification. It is marked as non-parameter state because the
    // preference is no automatable parameter.
    EXPECT_EQ (host.changes, 1);
    EXPECT_TRUE (host.nonParameterState);
    EXPECT_FALSE (host.otherFlags);
    EXPECT_EQ (host.parameterChanges, 0);

    zvvell::test::clickButton (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE ((bool) processor.getStateProperty (displayEnabled));
}

TEST_F (TunerFixture, DisplayFollowsTheStoredPropertyAtTheNextSyncWithoutTellingTheHost)
{
    // Stored before the panel exists, to show that the constructor reads it and does not start
    // from the default of on.
    processor.setStateProperty (displayEnabled, false);
    HostedPanel<ChromaticTunerComponent> tuner (334, 83, 1.0f, processor);
    auto& button = tuner.panel.getPowerButton();
    EXPECT_FALSE (button.getToggleState()) << "read at construction";

    HostListener host;
    processor.addListener (&host);

    processor.setStateProperty (displayEnabled, true);
    EXPECT_FALSE (button.getToggleState()) << "nothing changes before the tick";
    tuner.panel.syncPowerState();
    EXPECT_TRUE (button.getToggleState());

    // A saved state loaded with the display off turns it off at the next tick.
    processor.setStateProperty (displayEnabled, false);
    tuner.panel.syncPowerState();
    EXPECT_FALSE (button.getToggleState());

    processor.removeListener (&host);
    // Following a stored value is not an edit by the user, so neither sync may report a change to
    // the host.
    EXPECT_EQ (host.changes, 0);
}

// The tick repaints only for a reading that draws differently: the key it compares must cover
// every text and the dot. Along a slow sweep of pitches, equal keys must mean equal texts.
TEST (ChromaticTunerReading, EqualShownKeysDrawTheSameTexts)
{
    // Two levels at or below the gate, one just above it, one well above it, and NaN, so that the
    // key is checked in each state of the display.
    const float levels[] = { -80.0f, -72.0f, -71.9f, -20.0f, NAN };

    for (const auto level : levels)
    {
        auto previousKey = ChromaticTunerComponent::shownFor (true, level, 15.0f);
        auto previous = ChromaticTunerComponent::readingFor (true, level, 15.0f);

        // A factor of 1.0003 is about half a cent per step. The sweep starts at 15 Hz so that it
        // also crosses the 20 Hz low end, where the display goes from no signal to a note.
        for (float hz = 15.0f; hz < 700.0f; hz *= 1.0003f)
        {
            const auto key = ChromaticTunerComponent::shownFor (true, level, hz);
            const auto reading = ChromaticTunerComponent::readingFor (true, level, hz);

            if (key == previousKey)
            {
                ASSERT_EQ (reading.note, previous.note) << level << " dB, " << hz << " Hz";
                ASSERT_EQ (reading.frequency, previous.frequency) << level << " dB, " << hz << " Hz";
                ASSERT_EQ (reading.readout, previous.readout) << level << " dB, " << hz << " Hz";
                ASSERT_EQ (reading.inTune, previous.inTune) << level << " dB, " << hz << " Hz";
            }

            // Each pitch is compared with the one just before it, the same comparison the panel
            // makes from tick to tick.
            previousKey = key;
            previous = reading;
        }
    }

    EXPECT_EQ (ChromaticTunerComponent::shownFor (false, -20.0f, 41.2f), ChromaticTunerComponent::shownFor (false, -80.0f, 98.0f))
        << "with the display off every reading draws the same";
    // These two pitches are about 4.2 cents apart, so both the frequency and the cents read
    // differently.
    EXPECT_NE (ChromaticTunerComponent::shownFor (true, -20.0f, 41.2f), ChromaticTunerComponent::shownFor (true, -20.0f, 41.3f));
}

// Either side of the 5-cent edge the cents read the same tenth (5.0) while the note and the dot
// change colour: the key must tell the two apart, or the note stays in its old colour.
TEST (ChromaticTunerReading, TheInTuneEdgeChangesTheShownKey)
{
    for (const double sign : { 1.0, -1.0 })
    {
        // 4.97 and 5.03 cents both round to 5.0. The sign covers the sharp and the flat edge.
        const auto inside = hzOfNote (69.0 + sign * 0.0497);
        const auto outside = hzOfNote (69.0 + sign * 0.0503);
        SCOPED_TRACE (sign);

        // These assertions secure the premise: same text, different tuning state. Without them the
        // key check could pass merely because the texts differ.
        ASSERT_EQ (ChromaticTunerComponent::readingFor (true, -20.0f, inside).readout,
                   ChromaticTunerComponent::readingFor (true, -20.0f, outside).readout);
        ASSERT_TRUE (ChromaticTunerComponent::readingFor (true, -20.0f, inside).inTune);
        ASSERT_FALSE (ChromaticTunerComponent::readingFor (true, -20.0f, outside).inTune);
        EXPECT_NE (ChromaticTunerComponent::shownFor (true, -20.0f, inside), ChromaticTunerComponent::shownFor (true, -20.0f, outside));
    }
}

TEST_F (TunerFixture, SyncRepaintsOnlyWhenTheReadingChanges)
{
    HostedPanel<ChromaticTunerComponent> tuner (334, 83, 1.0f, processor);
    // The window takes ownership of the recorder, so it is not deleted here, and the pointer is
    // valid only until the window's cached image is replaced.
    auto* repaints = new zvvell::test::RepaintRecorder();
    tuner.window.setCachedComponentImage (repaints);
    // JUCE drops repaint requests for a component that is not visible, so a hidden window would
    // record nothing.
    tuner.window.setVisible (true);
    processor.inputLevelDb.store (-20.0f);
    processor.detectedPitchHz.store (41.2f);
    // Makes 41.2 Hz the last shown reading, so that the first step, which holds the same note, has
    // something to match.
    tuner.panel.syncPowerState();

    struct Step
    {
        const char* what;
        float levelDb, pitchHz;
        bool repaints;
    };

    // Each expectation is relative to the step before it, so the order cannot be changed freely.
    // The move to 41.2005 Hz is only about 0.02 cents and stays within the printed tenth. NaN
    // follows silence on purpose: it never equals itself, so a key that held it raw would ask for
    // a repaint at every tick.
    const Step steps[] = {
        { "the same note held", -20.0f, 41.2f, false },
        { "a change below the shown tenth of a cent", -20.0f, 41.2005f, false },
        { "4.97 cents sharp: in tune", -20.0f, hzOfNote (69.0497), true },
        { "5.03 cents sharp: the same tenth, out of tune", -20.0f, hzOfNote (69.0503), true },
        { "back to 4.97 cents", -20.0f, hzOfNote (69.0497), true },
        { "4.97 cents flat", -20.0f, hzOfNote (68.9503), true },
        { "5.03 cents flat", -20.0f, hzOfNote (68.9497), true },
        { "beyond note 127", -20.0f, 13000.0f, true },
        { "beyond note 127, the cents move", -20.0f, 13100.0f, true },
        { "the pitch moves", -20.0f, 41.5f, true },
        { "the level falls below the gate", -75.0f, 41.5f, true },
        { "silence holds while the tracker wanders", -75.0f, 80.0f, false },
        { "NaN values read as silence", NAN, NAN, false },
        { "a note again", -18.0f, 55.0f, true },
    };

    for (const auto& step : steps)
    {
        // Cleared before the values are stored, so the count covers this step alone.
        repaints->reset();
        processor.inputLevelDb.store (step.levelDb);
        processor.detectedPitchHz.store (step.pitchHz);
        tuner.panel.syncPowerState();
        EXPECT_EQ (repaints->count > 0, step.repaints) << step.what;
    }

    // Turned off elsewhere: one repaint, then none while the pitch moves behind the dark display.
    repaints->reset();
    processor.setStateProperty (displayEnabled, false);
    tuner.panel.syncPowerState();
    EXPECT_GT (repaints->count, 0);
    // Clears the repaint caused by switching off, so that the next check sees only the effect of
    // the moving pitch.
    repaints->reset();
    processor.detectedPitchHz.store (98.0f);
    tuner.panel.syncPowerState();
    EXPECT_EQ (repaints->count, 0);

    // Destroys the recorder while the window is still alive. The repaints pointer must not be used
    // after this.
    tuner.window.setCachedComponentImage (nullptr);
}

TEST_F (TunerFixture, SyncAllocatesNothingAfterWarmUp)
{
    HostedPanel<ChromaticTunerComponent> tuner (334, 83, 1.0f, processor);
    // The first sync may fill in state that later ones reuse, so only the second is measured.
    tuner.panel.syncPowerState();
    EXPECT_EQ (zvvell::test::countAllocations ([&] { tuner.panel.syncPowerState(); }), 0u);
}

//==============================================================================
TEST_F (TunerFixture, MeterPixelsAtScaleOne)
{
    HostedPanel<ChromaticTunerComponent> tuner (334, 83, 1.0f, processor);

    // The centre tick (x 191, from 34.5 to 56.5) in the accent while on.
    play (-20.0f, 0.0f);
    auto image = tuner.render();
    EXPECT_EQ (image.getPixelAt (191, 40), Palette::cyan);

    // In tune: the dot sits on the centre in cyan.
    play (-20.0f, 440.0f);
    image = tuner.render();
    // Sampled at x 193, beside the tick at 191, so the cyan found here belongs to the dot and not
    // to the tick.
    EXPECT_LE (zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 193, 45), Palette::cyan), 8);

    // Ten cents sharp: the dot moves to x 209.7 and turns magenta.
    play (-20.0f, hzOfNote (69.1));
    image = tuner.render();
    EXPECT_LE (zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 209, 45), Palette::magenta), 8);
    // The centre must have lost its cyan too, which shows that the dot has moved and was not drawn
    // twice.
    EXPECT_GT (zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 193, 45), Palette::cyan), 60);

    // A quarter-tone puts the dot at an end of the scale (x 99.8 or 283).
    play (-20.0f, hzOfNote (28.5));
    image = tuner.render();
    // The scale spans 50 cents to each side, about 91.6 px, so a quarter-tone reaches an end.
    // Which end depends on how the pitch rounds, and the wider tolerance allows for sampling near
    // the dot's edge.
    const auto atEnd = zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 100, 45), Palette::magenta) <= 30
                    || zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 282, 45), Palette::magenta) <= 30;
    EXPECT_TRUE (atEnd);

    // Above note 127 (13000 Hz, 38.2 cents below note 128) the dot still shows, at x 121.5.
    play (-20.0f, 13000.0f);
    image = tuner.render();
    EXPECT_LE (zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 121, 45), Palette::magenta), 8);

    // Off: the centre tick is faint and no dot is drawn.
    processor.setStateProperty (displayEnabled, false);
    // The stored preference takes effect through a sync; the note played afterwards is in tune, so
    // a dot would show if the display were still on.
    tuner.panel.syncPowerState();
    play (-20.0f, 440.0f);
    image = tuner.render();
    EXPECT_GT (zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 191, 40), Palette::cyan), 100);
    EXPECT_GT (zvvell::test::channelDistance (zvvell::test::opaquePixel (image, 193, 45), Palette::cyan), 100);
}

TEST_F (TunerFixture, PaintedTextsAndColours)
{
    HostedPanel<ChromaticTunerComponent> tuner (334, 83, 1.0f, processor);

    play (-20.0f, hzOfNote (69.1));
    // Each record captures one painting, so the canvas is taken again after every change of input.
    auto canvas = tuner.record();
    const auto note = canvas->context.findText ("A3");
    ASSERT_TRUE (note.has_value());
    // Out of tune, the note is white and only the cents turn magenta. In tune, both are cyan.
    EXPECT_EQ (note->colour, Palette::coldWhite);
    ASSERT_TRUE (canvas->context.findText ("10.0 cents").has_value());
    EXPECT_EQ (canvas->context.findText ("10.0 cents")->colour, Palette::magenta);
    EXPECT_TRUE (canvas->context.findText ("442.5 Hz").has_value());

    play (-20.0f, 440.0f);
    canvas = tuner.record();
    ASSERT_TRUE (canvas->context.findText ("A3").has_value());
    EXPECT_EQ (canvas->context.findText ("A3")->colour, Palette::cyan);
    EXPECT_EQ (canvas->context.findText ("0.0 cents")->colour, Palette::cyan);

    play (-20.0f, 13000.0f);
    canvas = tuner.record();
    ASSERT_TRUE (canvas->context.findText ("-38.2 cents").has_value());
    EXPECT_EQ (canvas->context.findText ("-38.2 cents")->colour, Palette::magenta);
    EXPECT_TRUE (canvas->context.findText ("13000.0 Hz").has_value());
    // A pitch without a note name still counts as a pitch, so the prompt for silence must not
    // appear beside its frequency.
    EXPECT_FALSE (canvas->context.findText ("PLAY A NOTE").has_value());

    processor.setStateProperty (displayEnabled, false);
    tuner.panel.syncPowerState();
    canvas = tuner.record();
    ASSERT_TRUE (canvas->context.findText ("OFF").has_value());
    EXPECT_EQ (canvas->context.findText ("OFF")->colour, Palette::mutedText);
    EXPECT_TRUE (canvas->context.findText ("DISPLAY").has_value());
    EXPECT_TRUE (canvas->context.findText ("TRACKING REMAINS ACTIVE").has_value());
}
