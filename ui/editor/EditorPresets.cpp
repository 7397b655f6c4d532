#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "ui/editor/UserPresetFiles.h"

using zvvell::locale::tr;

namespace
{
juce::File startingFolder()
{
    return zvvell::presets::presetsFolder (zvvell::presets::userDocumentsFolder());
}

// Tells the player that a save or a load did not go through, in a window that does not block the
// host; an empty message (success, or nothing chosen) shows nothing.
void reportPresetOutcome (juce::Component* owner, const juce::String& title, const juce::String& message)
{
    if (message.isEmpty())
        return;

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (owner),
                                  nullptr);
}

// Saves and reports a failure; `owner` may already be gone when a confirmation ran first.
void saveAndReport (juce::Component* owner, ZVVellAudioProcessor& processor, const juce::File& file)
{
    const auto result = zvvell::presets::savePresetToFile (processor, file);
    reportPresetOutcome (owner, zvvell::presets::saveDialogTitle(), zvvell::presets::saveOutcomeMessage (result, file));
}
} // namespace

void ZVVellAudioProcessorEditor::saveUserPreset()
{
    fileChooser = std::make_unique<juce::FileChooser> (zvvell::presets::saveDialogTitle(), startingFolder(),
                                                       zvvell::presets::fileFilter);

    fileChooser->launchAsync (zvvell::presets::saveDialogFlags, [this] (const juce::FileChooser& chooser)
    {
        const auto target = zvvell::presets::saveTargetFor (chooser.getResult());

        if (target.file == juce::File())
            return;

        if (! target.askBeforeReplacing)
        {
            // A failed save changes nothing on disk; the player is told why.
            saveAndReport (this, processorRef, target.file);
            return;
        }

        // The dialog warned only about the name typed; the preset with the extension added exists
        // too, so the user is asked before it is replaced.
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle (zvvell::presets::saveDialogTitle())
                                 .withMessage (tr ("Replace the preset \"", "Substituir o preset \"")
                                               + target.file.getFileName() + "\"?")
                                 .withButton (tr ("REPLACE", "SUBSTITUIR"))
                                 .withButton (tr ("CANCEL", "CANCELAR"))
                                 .withAssociatedComponent (this);

        juce::Component::SafePointer<ZVVellAudioProcessorEditor> editor (this);
        auto* owner = &processorRef;
        const auto file = target.file;

        juce::AlertWindow::showAsync (options, [editor, owner, file] (int button)
        {
            if (button == 1 && editor != nullptr)
                saveAndReport (editor.getComponent(), *owner, file);
        });
    });
}

void ZVVellAudioProcessorEditor::loadUserPreset()
{
    fileChooser = std::make_unique<juce::FileChooser> (zvvell::presets::loadDialogTitle(), startingFolder(),
                                                       zvvell::presets::fileFilter);

    fileChooser->launchAsync (zvvell::presets::loadDialogFlags, [this] (const juce::FileChooser& chooser)
    {
        const auto chosen = chooser.getResult();

        if (chosen == juce::File())
            return;

        const auto result = zvvell::presets::loadPresetFromFile (processorRef, chosen);

        if (zvvell::presets::refreshesEditor (result))
            refreshAfterPresetLoad();

        reportPresetOutcome (this, zvvell::presets::loadDialogTitle(), zvvell::presets::loadOutcomeMessage (result, chosen));
    });
}

void ZVVellAudioProcessorEditor::refreshAfterPresetLoad()
{
    engineSelector.refresh();
    snapshotPanel.refresh();
    setLanguage (static_cast<zvvell::locale::Language> (zvvell::locale::current), false);

    // The chooser shows the loaded active scene, which is selected here and not recalled.
    snapshotBox.setSelectedItemIndex (processorRef.getActiveCognitiveSnapshot(), juce::dontSendNotification);
}
