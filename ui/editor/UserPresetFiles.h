// STAND-IN: replaced by the real panel.
#pragma once

#include <juce_core/juce_core.h>

// User preset files: the processor's saved state block, byte for byte, in a "*.zvvellpreset" file.
namespace zvvell::presets
{
// The folder "ZV VELL Presets" in the user's documents, created when missing.
inline juce::File presetFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("ZV VELL Presets");
    folder.createDirectory();
    return folder;
}

// The file a chosen name is saved to: its extension replaced by "zvvellpreset".
inline juce::File presetTargetFor (const juce::File& chosen)
{
    return chosen.withFileExtension ("zvvellpreset");
}

// Writes the block to the file through a temporary file; false when any step failed.
inline bool writePresetFile (const juce::File& target, const juce::MemoryBlock& block)
{
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (block.getData(), block.getSize()))
            return false;
        out.flush();
        if (! out.getStatus().wasOk())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

// Reads the whole file; false when it cannot be read whole.
inline bool readPresetFile (const juce::File& file, juce::MemoryBlock& block)
{
    if (file.getSize() > std::numeric_limits<int>::max())
        return false;
    return file.loadFileAsData (block);
}
} // namespace zvvell::presets
