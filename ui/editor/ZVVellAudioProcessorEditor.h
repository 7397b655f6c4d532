#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/AdvancedDnaComponent.h"
#include "ui/editor/CognitiveSnapshotComponent.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/EngineSelectorComponent.h"
#include "ui/editor/FooterStatusComponent.h"
#include "ui/editor/HoverTooltip.h"
#include "ui/editor/InWindowMessage.h"
#include "ui/editor/PremiumSectionComponent.h"
#include "ui/editor/TopNavigationComponent.h"
#include "ui/editor/WindowVisibility.h"
#include "ui/look/TooltipCard.h"
#include "ui/look/ZVVellLookAndFeel.h"
#include "ui/panels/BassVisionComponent.h"
#include "ui/panels/ChromaticTunerComponent.h"
#include "ui/panels/InstrumentProfileComponent.h"
#include "ui/panels/VellifyCoreComponent.h"
#include "ui/text/Language.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zvvell::editor
{
constexpr int tickIntervalMs = 33;   // the editor's one timer
}

// The plug-in's window: the header with its own controls, the analysis panels, the core, the
// sound section with the macro knobs, the snapshot slots, the footer and the DNA Lab overlay.
// One 33 ms timer drives every panel and the hover tooltip; while the host hides the window it
// only keeps the controls' state in step and nothing paints. Message thread only.
class ZVVellAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    explicit ZVVellAudioProcessorEditor (ZVVellAudioProcessor&);
    ~ZVVellAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Opens (true) or closes (false) the DNA Lab over the main page's body.
    void showAdvanced (bool show);

    // Re-texts every control and panel; with persist, stores the choice in the state and tells
    // the host its project changed.
    void setLanguage (zvvell::locale::Language language, bool persist);

    // Switches the hover tooltips on or off; with persist, stores the choice as above.
    void setTooltipHelpEnabled (bool enabled, bool persist);

    // SAVE and LOAD: a file dialog in the current language, then the preset file functions.
    void saveUserPreset();
    void loadUserPreset();

    // What a loaded preset's bytes do: the processor reads them (or refuses them), then the
    // engine and snapshot panels and the texts are brought up to date.
    void refreshAfterPresetLoad();

    // One timer tick at the given high-resolution clock reading (ms), with the pointer as given.
    // The timer calls it with the real clock and pointer while the window can be seen.
    void tick (double nowMs, const zvvell::editor::PointerSample& pointer);

    // The live pointer: desktop position, touch source, buttons, the approximate ms counter and
    // the component the desktop shows at that position, and a question to the window system
    // whether the editor's window is the top-most one there.
    zvvell::editor::PointerSample samplePointer();

private:
    void timerCallback() override;
    void keepInStepWhileHidden();
    void followTooltipPreference();
    void showAgain (double nowMs);
    void updateHoverTooltip (const zvvell::editor::PointerSample& pointer);
    void hideTooltipCard();
    void forgetHover();

    void setUpControls();
    void installPanelCallbacks();
    void writeMode (int buttonIndex);
    void repaintKnobsWhenTheGlowShows (float glow);
    void updateModeButtons();
    void updateLearnButton();
    void refillSnapshotBox();
    void applyLayout (const zvvell::editor::EditorLayout& layout);
    void notifyHostOfPreferenceChange();

    // What the file dialogs' answers do with the file chosen (an empty file when cancelled).
    void saveToChosenFile (const juce::File& chosen);
    void loadChosenFile (const juce::File& chosen);
    void saveAndReport (const juce::File& target);
    void reportPresetOutcome (const juce::String& title, const juce::String& message);

    ZVVellAudioProcessor& processorRef;
    ZVVellLookAndFeel vellLookAndFeel;
    ZVVellTooltipOverlay tooltipOverlay;
    TopNavigationComponent topNavigation;
    BassVisionComponent bassVision;
    VellifyCoreComponent vellifyCore;
    InstrumentProfileComponent instrumentProfile;
    ChromaticTunerComponent tuner;
    PremiumSectionComponent soundSection;
    EngineSelectorComponent engineSelector;
    CognitiveSnapshotComponent snapshotPanel;
    AdvancedDnaComponent dnaLab;
    FooterStatusComponent footerStatus;
    juce::ComboBox snapshotBox;
    juce::ComboBox languageBox;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton tipsButton { "TIPS ON" };
    std::array<juce::TextButton, 3> modeButtons;
    juce::TextButton learnButton { "LEARN TONE - 30s" };
    std::array<juce::Slider, 6> macroKnobs;
    std::array<juce::Label, 6> macroLabels;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> macroAttachments;
    juce::Image backgroundImage;
    float backgroundScale = 1.0f; // the physical pixel scale backgroundImage was made for
    std::unique_ptr<juce::FileChooser> fileChooser;
    InWindowMessage presetMessage { *this };   // a save's question, a failed save's or load's message
    bool advancedVisible = false;
    bool tipsEnabled = true;
    double lastTickMs = 0.0;
    float knobGlowShown = -1.0f;
    juce::WeakReference<juce::Component> hoverComponent;
    juce::String hoverText;
    juce::Point<float> hoverPosition;
    std::uint32_t hoverStartMs = 0;
    zvvell::editor::WindowVisibility windowVisibility { *this };

    friend struct EditorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVVellAudioProcessorEditor)
};
