#pragma once

#include "ui/editor/CachedPlate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class ZVVellAudioProcessor;

namespace zvvell::editor
{
// The slot panel's children, worked out from its size and scale.
struct SnapshotSlotsLayout
{
    std::array<juce::Rectangle<int>, 4> slots;
    juce::Rectangle<int> capture;
    juce::Rectangle<int> advanced;
};

SnapshotSlotsLayout snapshotSlotsLayout (int width, int height, float s);

// A slot button's two lines: the letter, a line break and the name shown for the slot. In
// Portuguese the four slots show their fixed Portuguese names whatever is stored; otherwise the
// stored name on one line (line breaks and tabs become spaces), a long one shortened with an
// ellipsis.
juce::String slotButtonText (int slot, const juce::String& storedName);
} // namespace zvvell::editor

// Quick access to the first four cognitive snapshots: slot buttons A to D recall snapshots 0 to 3
// with one click; CAPTURE stores the current sound into the selected slot after a second,
// confirming click within 2.5 seconds; ADVANCED asks the editor to open the DNA Lab.
class CognitiveSnapshotComponent : public juce::Component,
                                   private juce::Timer
{
public:
    explicit CognitiveSnapshotComponent (ZVVellAudioProcessor& processor);
    ~CognitiveSnapshotComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Re-reads the active snapshot and the slot names and restyles the buttons. Called on every
    // tick of the editor's timer: a button is restyled, and repainted, only when its text or
    // colours differ from what it shows, and the panel itself only when the language changed.
    void refresh();

    // Drops an armed capture: stops the arming time, restores CAPTURE's text and face.
    void cancelCaptureConfirmation();

    // Set by the editor.
    std::function<void()> onOpenAdvanced;
    std::function<void (int)> onSlotRecalled;
    std::function<void (int)> onSlotCaptured;

    // For the editor's language switch and for tests.
    bool isCaptureArmed() const noexcept { return captureArmed; }
    int getArmedSlot() const noexcept { return armedSlot; }
    int getSelectedSlot() const noexcept { return selectedSlot; }
    juce::TextButton& slotButton (int slot) { return slotButtons[static_cast<std::size_t> (juce::jlimit (0, 3, slot))]; }
    juce::TextButton& getCaptureButton() noexcept { return captureButton; }
    juce::TextButton& getAdvancedButton() noexcept { return advancedButton; }

    // How long a first CAPTURE click waits for its confirmation.
    static constexpr int armingMilliseconds = 2500;

private:
    void timerCallback() override;

    void slotClicked (int slot);
    void captureClicked();
    void advancedClicked();

    ZVVellAudioProcessor& processorRef;
    std::array<juce::TextButton, 4> slotButtons;
    juce::TextButton captureButton { "CAPTURE" };
    juce::TextButton advancedButton { "ADVANCED" };

    int selectedSlot = 0;
    int armedSlot = -1;
    bool captureArmed = false;
    int paintedLanguage = -1;

    // The names as stored and as shown (shortened), and the language, that the slot texts were
    // last built from, so that a tick with nothing changed builds no text.
    std::array<juce::String, 4> readNames;
    std::array<juce::String, 4> shownNames;
    int shownLanguage = -1;
    zvvell::editor::CachedPlate plate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CognitiveSnapshotComponent)
};
