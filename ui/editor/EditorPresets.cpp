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
    fileChooser = std::make_unique<juce::FileChooser> (zvvell::presets::saveDialogTitle(), startingFolder(),
                                                       zvvell::presets::fileFilter);

    fileChooser->launchAsync (zvvell::presets::saveDialogFlags, [this] (const juce::FileChooser& chooser)
    {
        const auto target = zvvell::presets::saveTargetFor (chooser.getResult());

        if (target.file == juce::File())
            return;

        if (! target.askBeforeReplacing)
        {
            // A failed save changes nothing on disk and is not reported.
            zvvell::presets::savePresetToFile (processorRef, target.file);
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
                zvvell::presets::savePresetToFile (*owner, file);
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

        if (zvvell::presets::refreshesEditor (zvvell::presets::loadPresetFromFile (processorRef, chosen)))
            refreshAfterPresetLoad();
    });
}

void ZVVellAudioProcessorEditor::refreshAfterPresetLoad()
{
    engineSelector.refresh();
    snapshotPanel.refresh();
    setLanguage (static_cast<zvvell::locale::Language> (zvvell::locale::current), false);
}
