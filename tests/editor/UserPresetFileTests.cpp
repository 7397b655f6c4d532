/*
 * Checks saving and loading of presets against real files in scratch folders, with failures
 * provoked on the disk itself: a size limit, missing rights, a pipe, a directory. A save takes the
 * processor's state block through a temporary file into place; a load checks the file, reads it
 * and hands the bytes to the processor. The tests compare the returned outcome with what is left
 * on disk and with the processor's state before and after. Later ones turn outcomes into messages
 * and editor refreshes. The size limit, the signal action and the umask hold for the whole
 * process, so each has to be put back after use.
 */
#include "support/LanguageScope.h"
#include "support/ScratchFolder.h"
#include "support/StateBlocks.h"
#include "engine/state/StateProperties.h"
#include "engine/state/StateXml.h"
#include "ui/editor/UserPresetFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace presets = zvvell::presets;
using presets::LoadResult;
using presets::SaveResult;
using namespace zvvell::test;

namespace
{
    // Lowers the file-size limit of the process for a scope, as a full disk or a quota would:
    // a write past the limit fails with EFBIG instead of raising SIGXFSZ.
    struct FileSizeLimit
    {
        // SIGXFSZ is ignored before the limit drops, because its default action would end the test
        // process at the first write too far. Only the soft limit is lowered; the hard limit
        // stays, so the destructor can raise the soft one again without special rights.
        explicit FileSizeLimit (rlim_t bytes)
        {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction (SIGXFSZ, &ignore, &previousAction);

            getrlimit (RLIMIT_FSIZE, &previous);
            auto lowered = previous;
            lowered.rlim_cur = bytes;
            active = setrlimit (RLIMIT_FSIZE, &lowered) == 0;
        }

        ~FileSizeLimit()
        {
            // The limit goes back up before the signal's old action returns, so no write can meet
            // the low limit while the signal would kill the process.
            setrlimit (RLIMIT_FSIZE, &previous);
            sigaction (SIGXFSZ, &previousAction, nullptr);
        }

        rlimit previous {};
        struct sigaction previousAction {};
        // Stays false if setrlimit failed. A test has to assert it, since without the limit the
        // save would simply succeed.
        bool active = false;
    };

    // ASSERT_TRUE returns only from this helper: the test is marked as failed but carries on after
    // the call. GoogleTest allows the ASSERT macros only in functions that return void, so this
    // one cannot hand back a result.
    void writeBytes (const juce::File& file, const juce::MemoryBlock& block)
    {
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    }

    // A processor whose state differs from the defaults everywhere a load could change it.
    std::unique_ptr<ZVVellAudioProcessor> scrambledProcessor (float fraction)
    {
        auto processor = std::make_unique<ZVVellAudioProcessor>();
        scrambleParameters (*processor, fraction);
        setLearnedProfile (*processor, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, 12.0f, -70.0f, true);
        // The language is a property of the state and not a parameter, so scrambling the
        // parameters would not cover it.
        processor->setStateProperty (zvvell::state::uiLanguage, "pt-BR");
        return processor;
    }
}

TEST (UserPresetFolder, IsCreatedWithItsParentsUnderTheDocumentsFolderGiven)
{
    ScratchFolder scratch;
    const auto documents = scratch.folder.getChildFile ("home/Documents");

    const auto folder = presets::presetsFolder (documents);

    EXPECT_EQ (folder, documents.getChildFile ("ZV VELL Presets"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (presets::presetsFolder (documents), folder) << "an existing folder is kept";
    EXPECT_EQ (presets::presetsFolder (juce::File()), juce::File()) << "no documents folder, no presets folder at the root";
}

TEST (UserPresetTarget, ForcesTheExtensionAndAsksBeforeReplacingAFileTheDialogDidNotName)
{
    ScratchFolder scratch;
    const auto& dir = scratch.folder;
    writeBytes (dir.getChildFile ("existing.zvvellpreset"), juce::MemoryBlock ("old", 3));

    struct Case
    {
        const char* chosen;
        const char* target;
        bool ask;
    };

    // The extension replaces whatever follows the last dot, so "live.set" becomes
    // "live.zvvellpreset". ask is true only where the target exists and its name differs from the
    // chosen one: "existing.txt" leads to a file the dialog did not mention, whereas
    // "existing.zvvellpreset" was confirmed there already.
    const Case cases[] {
        { "live set", "live set.zvvellpreset", false },
        { "live.set", "live.zvvellpreset", false },
        { "notes.txt", "notes.zvvellpreset", false },
        { "mine.zvvellpreset", "mine.zvvellpreset", false },
        { "existing", "existing.zvvellpreset", true },      // typed without the extension
        { "existing.txt", "existing.zvvellpreset", true },  // the dialog only warned about existing.txt
        { "existing.zvvellpreset", "existing.zvvellpreset", false }, // the dialog itself asked
    };

    for (const auto& c : cases)
    {
        const auto target = presets::saveTargetFor (dir.getChildFile (c.chosen));
        EXPECT_EQ (target.file, dir.getChildFile (c.target)) << c.chosen;
        EXPECT_EQ (target.askBeforeReplacing, c.ask) << c.chosen;
    }

    EXPECT_EQ (presets::saveTargetFor (juce::File()).file, juce::File()) << "a cancelled dialog has no target";
}

TEST (UserPresetDialog, TitlesFollowTheLanguageAndFlagsMatchTheChooser)
{
    {
        zvvell::testing::LanguageScope english (zvvell::locale::English);
        EXPECT_EQ (presets::saveDialogTitle(), "Save ZV. VELL preset");
        EXPECT_EQ (presets::loadDialogTitle(), "Load ZV. VELL preset");
    }
    {
        zvvell::testing::LanguageScope portuguese (zvvell::locale::Portuguese);
        EXPECT_EQ (presets::saveDialogTitle(), "Salvar preset do ZV. VELL");
        EXPECT_EQ (presets::loadDialogTitle(), "Carregar preset do ZV. VELL");
    }

    EXPECT_EQ (presets::saveDialogFlags, 134);
    EXPECT_EQ (presets::loadDialogFlags, 5);
}

TEST (UserPresetFiles, RoundTripWritesExactlyTheStateBlockAndRestoresEverything)
{
    ScratchFolder scratch;
    const auto folder = presets::presetsFolder (scratch.folder.getChildFile ("Documents"));
    const auto file = presets::saveTargetFor (folder.getChildFile ("live set")).file;

    // The target further down starts from the defaults, so a scrambled value that gets lost on the
    // way shows up as a difference between the two blocks.
    auto source = scrambledProcessor (0.37f);
    ASSERT_EQ (presets::savePresetToFile (*source, file), SaveResult::saved);

    const auto block = saveState (*source);
    EXPECT_EQ (bytesOf (file), block) << "the file is the state block, nothing before or after";
    EXPECT_EQ (scratch.numEntries(), 1) << "only the Documents folder; no temporary file is left";
    // numEntries() counts the top level alone, so a temporary file left beside the preset would
    // show up only in this listing of its folder.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    ZVVellAudioProcessor target;
    ASSERT_EQ (presets::loadPresetFromFile (target, file), LoadResult::loaded);

    EXPECT_EQ (rawParameters (target), rawParameters (*source));
    EXPECT_EQ (saveState (target), block) << "the loaded instance saves the same block again";

    // Saving again over the preset replaces it with the new state.
    scrambleParameters (*source, 0.81f);
    ASSERT_EQ (presets::savePresetToFile (*source, file), SaveResult::saved);
    EXPECT_EQ (bytesOf (file), saveState (*source));
}

TEST (UserPresetFiles, ASaveThatFailsPartWayKeepsTheOldPresetIntact)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("keep.zvvellpreset");

    auto processor = scrambledProcessor (0.2f);
    ASSERT_EQ (presets::savePresetToFile (*processor, file), SaveResult::saved);
    const auto good = bytesOf (file);

    scrambleParameters (*processor, 0.9f);
    // These two checks keep the test meaningful: equal blocks would hide an overwrite, and a block
    // of 1024 bytes or less would fit, so the save would not fail.
    ASSERT_NE (saveState (*processor), good);
    ASSERT_GT (saveState (*processor).getSize(), 1024u) << "the new block must not fit under the limit";

    // Declared outside the inner scope so that the outcome survives it; the limit is lifted before
    // the files are inspected and the save is tried again.
    SaveResult result;
    {
        FileSizeLimit limit (1024);
        ASSERT_TRUE (limit.active);
        result = presets::savePresetToFile (*processor, file);
    }

    EXPECT_EQ (result, SaveResult::writeFailed);
    EXPECT_EQ (bytesOf (file), good) << "the old preset is untouched";
    EXPECT_EQ (scratch.numEntries(), 1) << "the partial temporary file is removed";

    // With room on the disk again the same save goes through.
    EXPECT_EQ (presets::savePresetToFile (*processor, file), SaveResult::saved);
    EXPECT_EQ (bytesOf (file), saveState (*processor));
}

TEST (UserPresetFiles, FailuresOutsideTheWriteChangeNothingOnDisk)
{
    ScratchFolder scratch;
    ZVVellAudioProcessor processor;

    // No folder to write into: nothing is created.
    const auto missing = scratch.folder.getChildFile ("gone/preset.zvvellpreset");
    EXPECT_EQ (presets::savePresetToFile (processor, missing), SaveResult::cannotCreateTemporary);
    EXPECT_FALSE (missing.getParentDirectory().exists());

    // A folder in the target's place cannot be replaced by a file.
    const auto folderTarget = scratch.folder.getChildFile ("folder.zvvellpreset");
    folderTarget.createDirectory();
    writeBytes (folderTarget.getChildFile ("inside"), juce::MemoryBlock ("x", 1));
    EXPECT_EQ (presets::savePresetToFile (processor, folderTarget), SaveResult::cannotReplace);
    EXPECT_TRUE (folderTarget.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (scratch.numEntries(), 1) << "no temporary file is left beside it";

    // An empty block never empties or deletes a preset.
    const auto existing = scratch.folder.getChildFile ("existing.zvvellpreset");
    writeBytes (existing, saveState (processor));
    const auto before = bytesOf (existing);
    // savePresetToFile() takes its block from a processor, so the empty block is passed through
    // the lower-level call instead.
    EXPECT_EQ (presets::writePresetData (juce::MemoryBlock(), existing), SaveResult::emptyState);
    EXPECT_EQ (bytesOf (existing), before);

    EXPECT_EQ (presets::savePresetToFile (processor, juce::File()), SaveResult::noTarget);
}

TEST (UserPresetFiles, HostileFilesLeaveTheStateUnchanged)
{
    ScratchFolder scratch;
    const auto& dir = scratch.folder;

    ZVVellAudioProcessor reference;
    scrambleParameters (reference, 0.6f);
    const auto validBlock = saveState (reference);

    struct Case
    {
        const char* name;
        // A function and not a finished file, so that each file is created only when its case
        // runs, after the processor's fingerprint was taken.
        std::function<juce::File()> make;
        LoadResult expected;
    };

    // The lambda returns a file and so cannot use the ASSERT macros itself; a write that fails is
    // reported and the case still runs.
    const auto fileWith = [&dir] (const char* name, const juce::MemoryBlock& block)
    {
        const auto file = dir.getChildFile (name);

        if (block.isEmpty())
            EXPECT_TRUE (file.create());
        else
            writeBytes (file, block);

        return file;
    };

    const Case cases[] {
        { "empty file", [&] { return fileWith ("empty.zvvellpreset", {}); }, LoadResult::refused },
        { "random bytes", [&] {
              juce::MemoryBlock noise (5000);
              juce::Random random (1234);
              random.fillBitsRandomly (noise.getData(), noise.getSize());
              return fileWith ("noise.zvvellpreset", noise);
          }, LoadResult::refused },
        { "random bytes behind a valid header", [&] {
              auto block = validBlock;
              juce::Random random (99);
              // The first 8 bytes stay as they are, JUCE's marker and length in front of the XML
              // text, so the block gets past the header and has to be refused for its content.
              random.fillBitsRandomly (static_cast<char*> (block.getData()) + 8, block.getSize() - 8);
              return fileWith ("header.zvvellpreset", block);
          }, LoadResult::refused },
        { "truncated preset", [&] {
              return fileWith ("truncated.zvvellpreset", juce::MemoryBlock (validBlock.getData(), validBlock.getSize() / 2));
          }, LoadResult::refused },
        { "self-referencing entity", [&] {
              // The entity a contains a reference to itself, so a parser that kept expanding it
              // would never finish. The texture value is there to show up in the fingerprint if a
              // part of the file were applied.
              return fileWith ("entity.zvvellpreset",
                               blockFromXmlText ("<?xml version=\"1.0\"?><!DOCTYPE ZVVELL [<!ENTITY a \"x&a;\">]>"
                                                 "<ZVVELL texture=\"&a;\"><PARAM id=\"texture\" value=\"0.9\"/></ZVVELL>"));
          }, LoadResult::refused },
        { "another plug-in's preset", [&] {
              // The block is well formed and differs from a valid preset only in its root tag, so
              // the refusal has to come from that tag.
              auto xml = xmlOf (validBlock);
              xml->setTagName ("OTHERPLUGIN");
              return fileWith ("other.zvvellpreset", blockFromXml (*xml));
          }, LoadResult::refused },
        { "missing file", [&] { return dir.getChildFile ("nowhere.zvvellpreset"); }, LoadResult::noFile },
        { "directory", [&] {
              const auto folder = dir.getChildFile ("folder.zvvellpreset");
              folder.createDirectory();
              return folder;
          }, LoadResult::notARegularFile },
        { "device", [] { return juce::File ("/dev/zero"); }, LoadResult::notARegularFile },
        { "named pipe without a writer", [&] {
              // Opening a pipe for reading in the usual blocking way waits for a writer, and there
              // is none here. The load has to recognise the kind of file without such an open, or
              // the test would hang.
              const auto pipe = dir.getChildFile ("pipe.zvvellpreset");
              ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
              return pipe;
          }, LoadResult::notARegularFile },
        { "one byte longer than the longest state block", [&] {
              // With the next case this fixes the limit as inclusive: maximumStateBlockBytes + 1
              // is too large, whereas exactly maximumStateBlockBytes is let through to the
              // processor and refused there for its root tag. setSize() with true fills the added
              // bytes with zeros.
              auto block = validBlock;
              block.setSize ((size_t) zvvell::state::maximumStateBlockBytes + 1, true);
              return fileWith ("long.zvvellpreset", block);
          }, LoadResult::tooLarge },
        { "another plug-in's preset as long as the longest state block", [&] {
              auto xml = xmlOf (validBlock);
              xml->setTagName ("OTHERPLUGIN");
              auto block = blockFromXml (*xml);
              block.setSize ((size_t) zvvell::state::maximumStateBlockBytes, true);
              return fileWith ("longest.zvvellpreset", block);
          }, LoadResult::refused },
        { "sparse 3 GiB file", [&] {
              const auto file = dir.getChildFile ("huge.zvvellpreset");
              const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
              // ftruncate sets the length without writing data, so the file takes hardly any space
              // where the file system supports sparse files. The cast comes before the shift
              // because 3 << 30 is 3,221,225,472, more than a 32-bit int holds; a loader that kept
              // the size in one would see a wrong value.
              const auto sized = fd >= 0 && ::ftruncate (fd, (off_t) 3 << 30) == 0;
              if (fd >= 0)
                  ::close (fd);
              EXPECT_TRUE (sized);
              return file;
          }, LoadResult::tooLarge },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new processor, so a change let through by one case cannot become part
        // of the starting point of the next.
        auto processor = scrambledProcessor (0.25f);
        const auto before = fingerprintOf (*processor);
        const auto file = c.make();

        EXPECT_EQ (presets::loadPresetFromFile (*processor, file), c.expected) << c.name;
        EXPECT_TRUE (fingerprintOf (*processor) == before) << c.name;
    }
}

TEST (UserPresetFiles, AFileThatCannotBeOpenedIsNotHandedOver)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root";

    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("locked.zvvellpreset");
    ZVVellAudioProcessor source;
    writeBytes (file, saveState (source));
    ASSERT_TRUE (file.setReadOnly (true));
    ::chmod (file.getFullPathName().toRawUTF8(), 0);

    auto processor = scrambledProcessor (0.25f);
    const auto before = fingerprintOf (*processor);
    // The file's attributes can still be read through its folder, and only opening it fails. That
    // is what separates unreadable from noFile and notARegularFile.
    EXPECT_EQ (presets::loadPresetFromFile (*processor, file), LoadResult::unreadable);
    EXPECT_TRUE (fingerprintOf (*processor) == before);
}

TEST (UserPresetFiles, NonFiniteValuesInAPresetNeverReachTheParameters)
{
    ScratchFolder scratch;
    auto processor = scrambledProcessor (0.4f);

    auto xml = xmlOf (saveState (*processor));
    ASSERT_NE (xml, nullptr);

    // NaN fails each ordered comparison, so a clamp written with < and > can let it pass. The load
    // itself still succeeds; what counts is that the parameters end up finite and in range.
    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("value"))
            child->setAttribute ("value", "nan");

    const auto file = scratch.folder.getChildFile ("nan.zvvellpreset");
    writeBytes (file, blockFromXml (*xml));

    EXPECT_EQ (presets::loadPresetFromFile (*processor, file), LoadResult::loaded);

    juce::String problem;
    EXPECT_TRUE (everythingFiniteAndInRange (*processor, problem)) << problem;
}

// The editor refreshes its panels and re-texts itself whenever the bytes reached the processor,
// whether it accepted them or not; a file that was never read leaves the editor alone.
TEST (UserPresetFiles, TheEditorRefreshesAfterEveryLoadThatReachedTheProcessor)
{
    ScratchFolder scratch;
    zvvell::testing::LanguageScope english (zvvell::locale::English);

    auto saved = scrambledProcessor (0.3f); // its state holds "uiLanguage" = "pt-BR"
    const auto preset = scratch.folder.getChildFile ("pt.zvvellpreset");
    ASSERT_EQ (presets::savePresetToFile (*saved, preset), SaveResult::saved);

    const auto foreign = scratch.folder.getChildFile ("foreign.zvvellpreset");
    writeBytes (foreign, blockFromXmlText ("<OTHERPLUGIN/>"));

    ZVVellAudioProcessor processor;
    // The accepted preset goes first, so the language check at the end also shows that the refused
    // load did not take the stored language away again.
    const auto accepted = presets::loadPresetFromFile (processor, preset);
    const auto refused = presets::loadPresetFromFile (processor, foreign);
    // A directory is turned away before any bytes are read, which makes it the case that leaves
    // the editor alone.
    const auto neverRead = presets::loadPresetFromFile (processor, scratch.folder);

    EXPECT_EQ (accepted, LoadResult::loaded);
    EXPECT_EQ (refused, LoadResult::refused);

    EXPECT_TRUE (presets::refreshesEditor (accepted));
    EXPECT_TRUE (presets::refreshesEditor (refused));
    EXPECT_FALSE (presets::refreshesEditor (neverRead));
    EXPECT_FALSE (presets::refreshesEditor (LoadResult::tooLarge));
    EXPECT_FALSE (presets::refreshesEditor (LoadResult::unreadable));

    // The preset's language is in the state for the next editor; the open one keeps its language.
    EXPECT_EQ (processor.getStateProperty (zvvell::state::uiLanguage).toString(), "pt-BR");
    EXPECT_EQ (zvvell::locale::current, zvvell::locale::English);
}

// Any name the folder accepts can be saved, up to its longest: the temporary file beside the
// target has a short name of its own. A longer name fails as too long and leaves nothing behind.
TEST (UserPresetFiles, NamesUpToTheFolderLimitAreSavedAndLongerOnesAreReported)
{
    ScratchFolder scratch;
    // pathconf returns -1 on an error, which the check below catches too. The limit counts bytes,
    // and "n" is one byte in UTF-8, so string length and byte count agree. With a limit of 255 the
    // names tried are 255, 254 and 240 long.
    const auto limit = ::pathconf (scratch.folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (limit, 20);

    ZVVellAudioProcessor processor;
    const auto extension = juce::String (".") + presets::fileExtension;

    for (const auto length : { (int) limit, (int) limit - 1, (int) limit - 15 })
    {
        SCOPED_TRACE (length);
        const auto name = juce::String::repeatedString ("n", length - extension.length()) + extension;
        const auto file = scratch.folder.getChildFile (name);

        EXPECT_EQ (presets::savePresetToFile (processor, file), SaveResult::saved);
        EXPECT_EQ (bytesOf (file), saveState (processor));
        ASSERT_TRUE (file.deleteFile());
    }

    const auto tooLong = scratch.folder.getChildFile (juce::String::repeatedString ("n", (int) limit + 1 - extension.length()) + extension);
    EXPECT_EQ (presets::savePresetToFile (processor, tooLong), SaveResult::nameTooLong);
    EXPECT_EQ (scratch.numEntries(), 0) << "no temporary file is left";
}

// Saving over a preset keeps the preset's permission bits; a new preset gets the usual ones.
TEST (UserPresetFiles, SavingOverAPresetKeepsItsPermissions)
{
    ScratchFolder scratch;
    ZVVellAudioProcessor processor;

    // The mask 07777 drops the file type from st_mode and keeps the permission bits together with
    // setuid, setgid and sticky.
    const auto modeOf = [] (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    };

    for (const mode_t mode : { (mode_t) 0600, (mode_t) 0640, (mode_t) 0604 })
    {
        SCOPED_TRACE (mode);
        const auto file = scratch.folder.getChildFile ("private.zvvellpreset");
        writeBytes (file, juce::MemoryBlock ("old", 3));
        // chmod is not subject to the umask, so the file has exactly this mode when the save
        // starts.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);

        ASSERT_EQ (presets::savePresetToFile (processor, file), SaveResult::saved);
        EXPECT_EQ (modeOf (file), mode);
        EXPECT_EQ (bytesOf (file), saveState (processor));
    }

    // umask() tells the current mask only by setting another, so it is cleared and put back at
    // once; no file should be created between the two calls. With a mask of 022 a new preset has
    // 0666 & ~022 = 0644.
    const auto mask = ::umask (0);
    ::umask (mask);
    const auto fresh = scratch.folder.getChildFile ("fresh.zvvellpreset");
    ASSERT_EQ (presets::savePresetToFile (processor, fresh), SaveResult::saved);
    EXPECT_EQ (modeOf (fresh), 0666u & ~mask);
}

// The message after a save or a load names the file and its folder, in the language shown; a
// success and a cancelled dialog say nothing.
TEST (UserPresetMessages, EveryFailureSaysWhatHappenedAndWhere)
{
    const juce::File file ("/home/player/Documents/ZV VELL Presets/live set.zvvellpreset");
    const juce::String folder ("/home/player/Documents/ZV VELL Presets");

    const SaveResult saveFailures[] { SaveResult::emptyState, SaveResult::cannotCreateTemporary, SaveResult::writeFailed,
                                      SaveResult::nameTooLong, SaveResult::cannotReplace };
    const LoadResult loadFailures[] { LoadResult::refused, LoadResult::noFile, LoadResult::notARegularFile,
                                      LoadResult::tooLarge, LoadResult::unreadable };

    std::array<juce::StringArray, 2> texts; // English, Portuguese

    for (const auto language : { zvvell::locale::English, zvvell::locale::Portuguese })
    {
        zvvell::testing::LanguageScope scope (language);
        // Both languages add their messages in the same order, so index i stands for the same
        // failure in each list; the comparison at the end relies on that.
        auto& seen = texts[language == zvvell::locale::English ? 0 : 1];

        for (const auto result : saveFailures)
            seen.add (presets::saveOutcomeMessage (result, file));

        for (const auto result : loadFailures)
            seen.add (presets::loadOutcomeMessage (result, file));

        for (const auto& text : seen)
        {
            EXPECT_TRUE (text.contains ("\"live set.zvvellpreset\"")) << text;
            EXPECT_TRUE (text.contains (folder.quoted())) << text;
        }

        EXPECT_EQ (seen.size(), (int) (std::size (saveFailures) + std::size (loadFailures)));
        auto distinct = seen;
        // With false the comparison respects case. Five save and five load failures have to leave
        // ten texts, so a message reused for a second outcome is caught.
        distinct.removeDuplicates (false);
        EXPECT_EQ (distinct.size(), seen.size()) << "each failure has its own message";

        EXPECT_TRUE (presets::saveOutcomeMessage (SaveResult::saved, file).isEmpty());
        EXPECT_TRUE (presets::saveOutcomeMessage (SaveResult::noTarget, {}).isEmpty());
        EXPECT_TRUE (presets::loadOutcomeMessage (LoadResult::loaded, file).isEmpty());
        // noFile covers two situations: a named file that is gone gets a message, as in
        // loadFailures above, and an empty File, which stands for the cancelled dialog, gets none.
        EXPECT_TRUE (presets::loadOutcomeMessage (LoadResult::noFile, {}).isEmpty()) << "a cancelled dialog stays silent";
    }

    EXPECT_TRUE (texts[0][0].startsWith ("The preset ")) << texts[0][0];
    EXPECT_TRUE (texts[1][0].startsWith ("O preset ")) << texts[1][0];

    for (int i = 0; i < texts[0].size(); ++i)
    {
        EXPECT_NE (texts[0][i], texts[1][i]);
        // The allowed set is narrower than ASCII: characters such as $ or @ are not in it and have
        // to be added here before an English text can use them.
        EXPECT_TRUE (texts[0][i].containsOnly (juce::String::fromUTF8 (" !\"#%&'()*+,-./0123456789:;?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")))
            << "English texts are ASCII: " << texts[0][i];
    }
}

// The outcomes that lead to those messages, from real failures on disk.
TEST (UserPresetMessages, FailedSavesAndLoadsGiveTheirOutcome)
{
    ScratchFolder scratch;
    ZVVellAudioProcessor processor;

    // Mode 0500 takes away the right to create entries in the folder. Root is not bound by it,
    // hence the condition. The mode goes back to 0700 afterwards, so that the folder can be
    // written to again.
    if (::geteuid() != 0)
    {
        const auto locked = scratch.folder.getChildFile ("locked");
        ASSERT_TRUE (locked.createDirectory());
        ::chmod (locked.getFullPathName().toRawUTF8(), 0500);
        EXPECT_EQ (presets::savePresetToFile (processor, locked.getChildFile ("x.zvvellpreset")), SaveResult::cannotCreateTemporary);
        ::chmod (locked.getFullPathName().toRawUTF8(), 0700);
    }

    const auto foreign = scratch.folder.getChildFile ("foreign.zvvellpreset");
    writeBytes (foreign, blockFromXmlText ("<OTHERPLUGIN/>"));
    EXPECT_EQ (presets::loadPresetFromFile (processor, foreign), LoadResult::refused);
    EXPECT_FALSE (presets::loadOutcomeMessage (LoadResult::refused, foreign).isEmpty());
}

// Scratch folders are created exclusively: each one is new, even under the same prefix.
TEST (ScratchFolders, EachIsANewFolderOfItsOwn)
{
    // Both folders exist at the same time, so the second has to find a name other than the first;
    // the part after the dash tells them apart.
    ScratchFolder a ("zvvell-same"), b ("zvvell-same");

    EXPECT_TRUE (a.folder.isDirectory());
    EXPECT_TRUE (b.folder.isDirectory());
    EXPECT_NE (a.folder, b.folder);
    EXPECT_EQ (a.numEntries(), 0);
    EXPECT_TRUE (a.folder.getFileName().startsWith ("zvvell-same-"));
}
