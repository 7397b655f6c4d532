/*
 * Wires the editor's own controls: texts, tooltips, colours, callbacks and, for the macro knobs,
 * parameter attachments. setUpControls does this in one pass, filling the snapshot chooser before
 * it selects the active scene. User input then travels through the callbacks to scene recall,
 * preset files, setLanguage, setTooltipHelpEnabled, tone learning or writeMode. Selections made by
 * the code itself are sent without notification, so building the window recalls no scene.
 */
#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "engine/state/StateProperties.h"

#include "ui/editor/EditorTexts.h"
#include "ui/look/Fonts.h"
#include "ui/text/Tooltips.h"

using zvvell::visual::Palette;
using zvvell::locale::tr;

namespace
{
// Both colour ids belong to the untoggled state; the toggled colours stay as the look-and-feel has
// them.
void styleTextButton (juce::TextButton& button, juce::Colour face, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::textColourOffId, text);
}
}

void ZVVellAudioProcessorEditor::setUpControls()
{
    using namespace zvvell::editor;

    // Snapshot chooser: recalls the chosen scene.
    refillSnapshotBox();
    snapshotBox.setColour (juce::ComboBox::textColourId, Palette::coldWhite);
    snapshotBox.setTooltip (snapshotChooserTooltip());
    // Replaces the first entry, which refillSnapshotBox selects in a box that had no selection
    // yet.
    snapshotBox.setSelectedItemIndex (processorRef.getActiveCognitiveSnapshot(), juce::dontSendNotification);
    snapshotBox.onChange = [this]
    {
        // The index is -1 while nothing is selected, and that must not reach the processor as a
        // scene number.
        const int index = snapshotBox.getSelectedItemIndex();
        if (index < 0)
            return;

        // The recall comes before the two refreshes, so that the panels are redrawn from the new
        // scene and not the old one.
        processorRef.recallCognitiveSnapshot (index);
        engineSelector.refresh();
        snapshotPanel.refresh();
    };
    addAndMakeVisible (snapshotBox);

    // SAVE and LOAD.
    saveButton.setTooltip (tr ("SAVE USER PRESET", "SALVAR PRESET DO USU\xc3\x81RIO"));
    loadButton.setTooltip (tr ("LOAD USER PRESET", "CARREGAR PRESET DO USU\xc3\x81RIO"));
    for (auto* button : { &saveButton, &loadButton })
    {
        styleTextButton (*button, Palette::panelMid, Palette::cyan);
        addAndMakeVisible (button);
    }
    saveButton.onClick = [this] { saveUserPreset(); };
    loadButton.onClick = [this] { loadUserPreset(); };

    // Language chooser; its selection and tooltip are set by setLanguage.
    languageBox.addItem ("EN", 1);
    languageBox.addItem ("PT-BR", 2);
    languageBox.onChange = [this]
    {
        // Item id 2 means Portuguese and any other id English. setLanguage sets the box again
        // without notification, so this callback does not call itself.
        setLanguage (languageBox.getSelectedId() == 2 ? zvvell::locale::Portuguese : zvvell::locale::English, true);
    };
    addAndMakeVisible (languageBox);

    // TIPS: a toggle; the stored preference sets its state, text and colours.
    tipsButton.setClickingTogglesState (true);
    tipsButton.setTooltip (tipsTooltip());
    // A toggling button flips its state before onClick runs, so getToggleState already holds the
    // state the user asked for.
    tipsButton.onClick = [this] { setTooltipHelpEnabled (tipsButton.getToggleState(), true); };
    addAndMakeVisible (tipsButton);
    // Passing false for persist applies the stored choice without writing it back or telling the
    // host that something changed.
    setTooltipHelpEnabled (zvvell::state::readSwitch (processorRef.getStateProperty (zvvell::state::uiTooltipsEnabled), true), false);

    // Mode buttons: LIVE and HYBRID visible; SYNTH is reachable only through the parameter.
    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        auto& button = modeButtons[i];
        button.setButtonText (modeButtonText (i));
        button.setTooltip (modeTooltip (i));
        styleTextButton (button, Palette::panelMid, Palette::mutedText);
        // The index is captured by value because the loop variable is gone when the click arrives.
        button.onClick = [this, i] { writeMode ((int) i); };

        // addChildComponent makes the third button a child without showing it, so it still takes
        // part in loops over modeButtons.
        if (i < 2)
            addAndMakeVisible (button);
        else
            addChildComponent (button);
    }

    // Macro knobs with captions and bindings.
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        auto& knob = macroKnobs[i];
        knob.setComponentID ("macroKnob" + juce::String ((int) i));
        knob.setTooltip (zvvell::tooltips::macro (i));
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 19);
        // Knobs 3 and 4, captioned EDGE and AMBIENCE, are magenta; the other four are cyan.
        knob.setColour (juce::Slider::rotarySliderFillColourId, (i == 3 || i == 4) ? Palette::magenta : Palette::cyan);
        knob.setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (knob);

        auto& label = macroLabels[i];
        label.setText (macroCaption (i), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (zvvell::visual::makeFont (9.5f, true));
        label.setColour (juce::Label::textColourId, Palette::secondaryText);
        label.setTooltip (knob.getTooltip());
        addAndMakeVisible (label);

        // The attachment gives the knob its parameter's range and value and keeps a reference to
        // it, so the knob must outlive the attachment.
        macroAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.parameters, macroParameterIds[i], knob));

        // The binding installs the parameter's own text conversions: replace them and redraw.
        knob.textFromValueFunction = [] (double value) { return percentText (value); };
        knob.valueFromTextFunction = [] (const juce::String& text) { return percentFromText (text); };
        knob.updateText();
    }

    // LEARN TONE; the timer writes its text and text colour on every tick.
    styleTextButton (learnButton, Palette::panelMid, Palette::cyan);
    learnButton.setTooltip (learnTooltip());
    learnButton.onClick = [this] { processorRef.startToneLearning(); };
    addAndMakeVisible (learnButton);
}

void ZVVellAudioProcessorEditor::refillSnapshotBox()
{
    // The selection is read before clear, which would lose it.
    const int selected = snapshotBox.getSelectedItemIndex();
    snapshotBox.clear (juce::dontSendNotification);

    // Item ids start at 1 because ComboBox reserves 0 for no selection; scene 0 has id 1 and scene
    // 9 has id 10.
    for (int i = 0; i < 10; ++i)
        snapshotBox.addItem (zvvell::editor::sceneName ((size_t) i), i + 1);

    // An empty box reports -1, which becomes 0, so the first filling shows the first scene.
    snapshotBox.setSelectedItemIndex (juce::jmax (selected, 0), juce::dontSendNotification);
}

void ZVVellAudioProcessorEditor::writeMode (int buttonIndex)
{
    auto* mode = processorRef.parameters.getParameter ("mode");
    if (mode == nullptr || buttonIndex < 0 || buttonIndex > 2)
        return;

    // setValueNotifyingHost takes a normalised value, so mode numbers 0, 1 and 2 are sent as 0,
    // 0.5 and 1.
    mode->setValueNotifyingHost ((float) zvvell::editor::modeOfButton[(size_t) buttonIndex] * 0.5f);
}
