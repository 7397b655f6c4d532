#pragma once

#include "ui/editor/CachedPlate.h"
#include "ui/look/VisualTheme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class ZVVellAudioProcessor;

// The DNA Lab: the expert panel that the editor lays over the main page. It shows and writes the
// parameters the main page does not (the DNA material, the six modules' switches and mixes, eight
// core parameters, the sub-octave interval and the five-band EQ), every control bound through the
// parameter tree's attachments, so the panel keeps no sound state of its own. CLOSE and Esc ask
// the editor to close it.
class AdvancedDnaComponent : public juce::Component
{
public:
    explicit AdvancedDnaComponent (ZVVellAudioProcessor& processor);
    ~AdvancedDnaComponent() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // Brings the material tooltip and the module switches' looks in line with the parameters.
    // Called on every tick of the editor's timer while the panel is open: a control is restyled,
    // and repainted, only when what it shows changed, and the panel's plates only when the
    // language changed.
    void refresh();

    // Re-texts the captions and choosers in the current language; no parameter changes.
    void refreshLanguage();

    // Set by the editor; called by CLOSE and Esc.
    std::function<void()> onClose;

    // The controls, for the editor's tooltip search and for tests.
    juce::ComboBox& getMaterialBox() noexcept { return materialBox; }
    juce::Label& getMaterialLabel() noexcept { return materialLabel; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& moduleToggle (int i) { return moduleToggles[clampIndex (i, 6)]; }
    juce::Slider& mixKnob (int i) { return mixKnobs[clampIndex (i, 6)]; }
    juce::Label& mixLabel (int i) { return mixLabels[clampIndex (i, 6)]; }
    juce::Slider& rawSlider (int i) { return rawSliders[clampIndex (i, 8)]; }
    juce::Label& rawLabel (int i) { return rawLabels[clampIndex (i, 8)]; }
    juce::ComboBox& getOctaveBox() noexcept { return octaveBox; }
    juce::Label& getOctaveLabel() noexcept { return octaveLabel; }
    juce::Slider& eqSlider (int i) { return eqSliders[clampIndex (i, 5)]; }
    juce::Label& eqLabel (int i) { return eqLabels[clampIndex (i, 5)]; }

    // The parameter each control binds, in control order.
    static const std::array<const char*, 6>& toggleIds();
    static const std::array<const char*, 6>& mixIds();
    static const std::array<const char*, 8>& rawIds();
    static const std::array<const char*, 5>& eqIds();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    static std::size_t clampIndex (int i, int count) { return static_cast<std::size_t> (juce::jlimit (0, count - 1, i)); }

    void configureModule (int index, const juce::String& name, const juce::String& switchId, const juce::String& mixId);
    void paintBackground (juce::Graphics& g);

    ZVVellAudioProcessor& processorRef;

    // Declaration order is construction order: every attachment is destroyed before the control
    // it binds.
    juce::ComboBox materialBox;
    juce::Label materialLabel;
    juce::TextButton closeButton;
    std::unique_ptr<ComboBoxAttachment> materialAttachment;
    std::array<juce::TextButton, 6> moduleToggles;
    std::array<juce::Slider, 6> mixKnobs;
    std::array<juce::Label, 6> mixLabels;
    std::array<std::unique_ptr<ButtonAttachment>, 6> toggleAttachments;
    std::array<std::unique_ptr<SliderAttachment>, 6> mixAttachments;
    std::array<juce::Slider, 8> rawSliders;
    std::array<juce::Label, 8> rawLabels;
    std::array<std::unique_ptr<SliderAttachment>, 8> rawAttachments;
    juce::ComboBox octaveBox;
    juce::Label octaveLabel;
    std::unique_ptr<ComboBoxAttachment> octaveAttachment;
    std::array<juce::Slider, 5> eqSliders;
    std::array<juce::Label, 5> eqLabels;
    std::array<std::unique_ptr<SliderAttachment>, 5> eqAttachments;
    juce::Rectangle<float> moduleArea, coreArea, eqArea;
    zvvell::visual::UiMetrics metrics;

    // What refresh last showed: the material of the tooltip, each switch's state and the
    // language of the plates' titles (-1: not yet shown).
    int shownMaterial = -1;
    int shownMaterialLanguage = -1;
    std::array<int, 6> shownModuleOn { -1, -1, -1, -1, -1, -1 };
    int paintedLanguage = -1;

    // The plates and their titles, drawn once for a size, scale and language and then copied.
    zvvell::editor::CachedPlate plate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedDnaComponent)
};
