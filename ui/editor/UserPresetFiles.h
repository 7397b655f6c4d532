#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class ZVVellAudioProcessor;

// User preset files: a preset is the processor's saved state block, byte for byte, in a
// ".zvvellpreset" file. The functions here do the file work and report what happened; the editor
// only chooses the file (and asks before replacing one), then calls them on the message thread.
namespace zvvell::presets
{
    /** The folder inside the user's documents, the extension (without the dot) and the chooser's filter. */
    inline constexpr const char* folderName = "ZV VELL Presets";
    inline constexpr const char* fileExtension = "zvvellpreset";
    inline constexpr const char* fileFilter = "*.zvvellpreset";

    /** Chooser flags: save mode, files, warn about overwriting (134); open mode, files (5). */
    inline constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode
                                         | juce::FileBrowserComponent::canSelectFiles
                                         | juce::FileBrowserComponent::warnAboutOverwriting;
    inline constexpr int loadDialogFlags = juce::FileBrowserComponent::openMode
                                         | juce::FileBrowserComponent::canSelectFiles;

    /** The chooser titles in the language current at the call. */
    juce::String saveDialogTitle();
    juce::String loadDialogTitle();

    /** The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents). */
    juce::File userDocumentsFolder();

    /** The child "ZV VELL Presets" of `documentsFolder`, created with any missing parents when it
        does not exist (an empty file when `documentsFolder` is empty). A folder that cannot be
        created is not an error here: the chooser then starts elsewhere and a save into it fails. */
    juce::File presetsFolder (const juce::File& documentsFolder);

    /** Where a save of the file chosen in the dialog goes: the chosen file with its extension
        replaced by ".zvvellpreset" ("live set" -> "live set.zvvellpreset", "live.set" ->
        "live.zvvellpreset"). The dialog only warns about the name typed, so `askBeforeReplacing`
        is true when the target differs from that name and already exists: the editor asks the
        user before saving over it. An empty chosen file gives an empty target. */
    struct SaveTarget
    {
        juce::File file;
        bool askBeforeReplacing = false;
    };

    SaveTarget saveTargetFor (const juce::File& chosen);

    enum class SaveResult
    {
        saved,                 // the target now holds exactly the state block
        noTarget,              // an empty file was passed
        emptyState,            // the processor gave no bytes: nothing is written, nothing deleted
        cannotCreateTemporary, // no temporary file could be created beside the target (behind its links)
        writeFailed,           // writing, flushing or closing the temporary file failed
        nameTooLong,           // the target's name is longer than its folder allows
        cannotReplace          // the temporary file could not take the target's place
    };

    /** Writes `data` to a temporary file beside `target`, checks every step, and only then puts
        it in the target's place with one rename. The temporary file has a short name of fixed
        length, so any name the folder accepts can be saved; when the target exists, the new file
        gets its permission bits. When `target` is a symbolic link (or a chain of them), the file
        it names is the one replaced, beside it in its own folder, and the link stays as it was; a
        dangling link gets the file it names; a loop of links is not written through
        (cannotReplace). On any failure the temporary file is removed and the target, if it
        existed, is left exactly as it was. */
    SaveResult writePresetData (const juce::MemoryBlock& data, const juce::File& target);

    /** Asks the processor for its saved state block and writes it to `target` as
        writePresetData does. `target` is used as given: pass saveTargetFor (chosen).file. */
    SaveResult savePresetToFile (juce::AudioProcessor& processor, const juce::File& target);

    enum class LoadResult
    {
        loaded,          // the processor accepted the whole file as its new state
        refused,         // the whole file reached the processor, which refused it: nothing changed
        noFile,          // an empty file was passed, or nothing exists at that path
        notARegularFile, // a directory, a device, a pipe or a socket
        tooLarge,        // longer than the longest state block the processor accepts
        unreadable       // it could not be opened, or the bytes read differ from its size
    };

    /** Reads `file` whole and hands the bytes to the processor, which changes the state only when
        the block passes its checks. The type and size are checked before anything is read; a file
        that cannot be read whole is not handed over and changes nothing. */
    LoadResult loadPresetFromFile (ZVVellAudioProcessor& processor, const juce::File& file);

    /** True when the editor refreshes its engine selector and snapshot panels and re-texts itself
        after a load: whenever the bytes reached the processor, accepted or not. */
    inline bool refreshesEditor (LoadResult result)
    {
        return result == LoadResult::loaded || result == LoadResult::refused;
    }

    /** What the editor tells the player after a save or a load, in the current language: why
        nothing was saved or loaded, naming the file and its folder (for a save over a symbolic
        link, the folder of the file the link names, where the save writes). Empty when the save
        or load went through, and when no file was chosen (a cancelled dialog says nothing). */
    juce::String saveOutcomeMessage (SaveResult result, const juce::File& target);
    juce::String loadOutcomeMessage (LoadResult result, const juce::File& file);
}
