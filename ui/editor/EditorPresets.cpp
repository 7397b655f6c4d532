#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "ui/editor/UserPresetFiles.h"

using zvvell::locale::tr;

void ZVVellAudioProcessorEditor::saveUserPreset()
{
    const auto folder = zvvell::presets::presetFolder();
    fileChooser = std::make_unique<juce::FileChooser> (tr ("Save ZV. VELL preset", "Salvar preset do ZV. VELL"),
                                                       folder, "*.zvvellpreset");

    const int chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& chooser)
    {
        const auto chosen = chooser.getResult();
        if (chosen == juce::File())
            return;

        juce::MemoryBlock block;
        processorRef.getStateInformation (block);
        zvvell::presets::writePresetFile (zvvell::presets::presetTargetFor (chosen), block);
    });
}

void ZVVellAudioProcessorEditor::loadUserPreset()
{
    const auto folder = zvvell::presets::presetFolder();
    fileChooser = std::make_unique<juce::FileChooser> (tr ("Load ZV. VELL preset", "Carregar preset do ZV. VELL"),
                                                       folder, "*.zvvellpreset");

    const int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    fileChooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& chooser)
    {
        const auto chosen = chooser.getResult();
        if (chosen == juce::File())
            return;

        juce::MemoryBlock block;
        if (zvvell::presets::readPresetFile (chosen, block))
            applyLoadedPreset (block);
    });
}

void ZVVellAudioProcessorEditor::applyLoadedPreset (const juce::MemoryBlock& block)
{
    processorRef.setStateInformation (block.getData(), (int) block.getSize());
    engineSelector.refresh();
    snapshotPanel.refresh();
    setLanguage (static_cast<zvvell::locale::Language> (zvvell::locale::current), false);
}
