#pragma once

#include "ui/editor/CachedPlate.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class ZVVellAudioProcessor;

namespace zvvell::editor
{
// The engine the selector lights for a raw "engine" value: the value truncated and limited to
// 0 .. 4; a missing value, one that is not a number or a negative one lights the first engine.
int litEngine (const std::atomic<float>* rawEngine) noexcept;

// True when the raw value reads as JOKER (engine 2), whose accent is magenta.
bool isJokerEngine (const std::atomic<float>* rawEngine) noexcept;

// The five engine buttons' bounds in a selector of the given size at scale s.
std::array<juce::Rectangle<int>, 5> engineButtonBounds (int width, int height, float s);
} // namespace zvvell::editor

// The row of five engine buttons, TEQUILA to N.I.N.A., under a painted title line. The buttons
// act like radio buttons bound to the parameter "engine": exactly the engine of the parameter is
// lit. A hidden chooser carries the parameter attachment.
class EngineSelectorComponent : public juce::Component
{
public:
    explicit EngineSelectorComponent (ZVVellAudioProcessor& processor);
    ~EngineSelectorComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Re-reads "engine" and lights its button. Called on every tick of the editor's timer: it
    // recolours and repaints only when the lit engine, the accent or the language changed.
    void refresh();

    // Re-texts the chooser and the buttons in the current language.
    void refreshLanguage();

    // The buttons in engine order (for the editor's tooltip search and for tests).
    juce::TextButton& engineButton (int index) { return engineButtons[static_cast<std::size_t> (juce::jlimit (0, 4, index))]; }

private:
    void engineClicked (int index);
    const std::atomic<float>* rawEngine() const;

    ZVVellAudioProcessor& processorRef;
    juce::ComboBox engineBox;
    std::array<juce::TextButton, 5> engineButtons;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> engineAttachment;

    // What the buttons and the title show now; -1 before the first refresh.
    int shownEngine = -1;
    bool shownJoker = false;
    int shownLanguage = -1;
    zvvell::editor::CachedPlate plate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineSelectorComponent)
};
