#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "ui/editor/UserPresetFiles.h"

using zvvell::locale::tr;

namespace
{
juce::File startingFolder()
{
    return zvvell::presets::presetsFolder (zvvell::presets::userDocumentsFolder());
}
} // namespace

void ZVVellAudioProcessorEditor::saveUserPreset()
{
    // A question or message of an earlier save or load belongs to that action: it goes now.
    presetMessage.dismiss();

    fileChooser = std::make_unique<juce::FileChooser> (zvvell::presets::saveDialogTitle(), startingFolder(),
                                                       zvvell::presets::fileFilter);

    fileChooser->launchAsync (zvvell::presets::saveDialogFlags, [this] (const juce::FileChooser& chooser)
    {
        saveToChosenFile (chooser.getResult());
    });
}

void ZVVellAudioProcessorEditor::loadUserPreset()
{
    presetMessage.dismiss();

    fileChooser = std::make_unique<juce::FileChooser> (zvvell::presets::loadDialogTitle(), startingFolder(),
                                                       zvvell::presets::fileFilter);

    fileChooser->launchAsync (zvvell::presets::loadDialogFlags, [this] (const juce::FileChooser& chooser)
    {
        loadChosenFile (chooser.getResult());
    });
}

void ZVVellAudioProcessorEditor::saveToChosenFile (const juce::File& chosen)
{
    const auto target = zvvell::presets::saveTargetFor (chosen);

    if (target.file == juce::File())
        return;

    if (! target.askBeforeReplacing)
    {
        // A failed save changes nothing on disk; the player is told why.
        saveAndReport (target.file);
        return;
    }

    // The dialog warned only about the name typed; the preset with the extension added exists
    // too, so the user is asked before it is replaced. The question belongs to this editor and
    // goes with it, so its answer never outlives the editor.
    const auto file = target.file;
    presetMessage.show (juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::QuestionIcon)
                            .withTitle (zvvell::presets::saveDialogTitle())
                            .withMessage (tr ("Replace the preset \"", "Substituir o preset \"")
                                          + file.getFileName() + "\"?")
                            .withButton (tr ("REPLACE", "SUBSTITUIR"))
                            .withButton (tr ("CANCEL", "CANCELAR")),
                        [this, file] (int button)
                        {
                            if (button == 1)
                                saveAndReport (file);
                        });
}

void ZVVellAudioProcessorEditor::saveAndReport (const juce::File& file)
{
    const auto result = zvvell::presets::savePresetToFile (processorRef, file);
    reportPresetOutcome (zvvell::presets::saveDialogTitle(), zvvell::presets::saveOutcomeMessage (result, file));
}

void ZVVellAudioProcessorEditor::loadChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto result = zvvell::presets::loadPresetFromFile (processorRef, chosen);

    if (zvvell::presets::refreshesEditor (result))
        refreshAfterPresetLoad();

    reportPresetOutcome (zvvell::presets::loadDialogTitle(), zvvell::presets::loadOutcomeMessage (result, chosen));
}

// Tells the player that a save or a load did not go through, inside the editor's own window; an
// empty message (success, or nothing chosen) shows nothing.
void ZVVellAudioProcessorEditor::reportPresetOutcome (const juce::String& title, const juce::String& message)
{
    if (message.isEmpty())
        return;

    presetMessage.show (juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::WarningIcon)
                            .withTitle (title)
                            .withMessage (message)
                            .withButton ("OK"));
}

void ZVVellAudioProcessorEditor::refreshAfterPresetLoad()
{
    engineSelector.refresh();
    snapshotPanel.refresh();
    setLanguage (static_cast<zvvell::locale::Language> (zvvell::locale::current), false);

    // The chooser shows the loaded active scene, which is selected here and not recalled.
    snapshotBox.setSelectedItemIndex (processorRef.getActiveCognitiveSnapshot(), juce::dontSendNotification);
}
