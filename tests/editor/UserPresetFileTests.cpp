#include "support/LanguageScope.h"
#include "support/StateBlocks.h"
#include "engine/state/StateProperties.h"
#include "ui/editor/UserPresetFiles.h"

#include <gtest/gtest.h>

#include <csignal>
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
    // A fresh folder under the system's temporary folder, removed with everything in it.
    struct ScratchFolder
    {
        ScratchFolder()
        {
            folder.createDirectory();
        }

        ~ScratchFolder()
        {
            folder.deleteRecursively();
        }

        // Everything directly inside, hidden files included.
        int numEntries() const
        {
            return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
        }

        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("zvvell-presets-test", {}, false);
    };

    // Lowers the file-size limit of the process for a scope, as a full disk or a quota would:
    // a write past the limit fails with EFBIG instead of raising SIGXFSZ.
    struct FileSizeLimit
    {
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
            setrlimit (RLIMIT_FSIZE, &previous);
            sigaction (SIGXFSZ, &previousAction, nullptr);
        }

        rlimit previous {};
        struct sigaction previousAction {};
        bool active = false;
    };

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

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

    auto source = scrambledProcessor (0.37f);
    ASSERT_EQ (presets::savePresetToFile (*source, file), SaveResult::saved);

    const auto block = saveState (*source);
    EXPECT_EQ (bytesOf (file), block) << "the file is the state block, nothing before or after";
    EXPECT_EQ (scratch.numEntries(), 1) << "only the Documents folder; no temporary file is left";
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    ZVVellAudioProcessor target;
    ASSERT_EQ (presets::loadPresetFromFile (target, file), LoadResult::handedToProcessor);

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
    ASSERT_NE (saveState (*processor), good);
    ASSERT_GT (saveState (*processor).getSize(), 1024u) << "the new block must not fit under the limit";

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
        std::function<juce::File()> make;
        LoadResult expected;
    };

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
        { "empty file", [&] { return fileWith ("empty.zvvellpreset", {}); }, LoadResult::handedToProcessor },
        { "random bytes", [&] {
              juce::MemoryBlock noise (5000);
              juce::Random random (1234);
              random.fillBitsRandomly (noise.getData(), noise.getSize());
              return fileWith ("noise.zvvellpreset", noise);
          }, LoadResult::handedToProcessor },
        { "random bytes behind a valid header", [&] {
              auto block = validBlock;
              juce::Random random (99);
              random.fillBitsRandomly (static_cast<char*> (block.getData()) + 8, block.getSize() - 8);
              return fileWith ("header.zvvellpreset", block);
          }, LoadResult::handedToProcessor },
        { "truncated preset", [&] {
              return fileWith ("truncated.zvvellpreset", juce::MemoryBlock (validBlock.getData(), validBlock.getSize() / 2));
          }, LoadResult::handedToProcessor },
        { "self-referencing entity", [&] {
              return fileWith ("entity.zvvellpreset",
                               blockFromXmlText ("<?xml version=\"1.0\"?><!DOCTYPE ZVVELL [<!ENTITY a \"x&a;\">]>"
                                                 "<ZVVELL texture=\"&a;\"><PARAM id=\"texture\" value=\"0.9\"/></ZVVELL>"));
          }, LoadResult::handedToProcessor },
        { "another plug-in's preset", [&] {
              auto xml = xmlOf (validBlock);
              xml->setTagName ("OTHERPLUGIN");
              return fileWith ("other.zvvellpreset", blockFromXml (*xml));
          }, LoadResult::handedToProcessor },
        { "missing file", [&] { return dir.getChildFile ("nowhere.zvvellpreset"); }, LoadResult::noFile },
        { "directory", [&] {
              const auto folder = dir.getChildFile ("folder.zvvellpreset");
              folder.createDirectory();
              return folder;
          }, LoadResult::notARegularFile },
        { "device", [] { return juce::File ("/dev/zero"); }, LoadResult::notARegularFile },
        { "named pipe without a writer", [&] {
              const auto pipe = dir.getChildFile ("pipe.zvvellpreset");
              ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
              return pipe;
          }, LoadResult::notARegularFile },
        { "sparse 3 GiB file", [&] {
              const auto file = dir.getChildFile ("huge.zvvellpreset");
              const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
              const auto sized = fd >= 0 && ::ftruncate (fd, (off_t) 3 << 30) == 0;
              if (fd >= 0)
                  ::close (fd);
              EXPECT_TRUE (sized);
              return file;
          }, LoadResult::tooLarge },
    };

    for (const auto& c : cases)
    {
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
    EXPECT_EQ (presets::loadPresetFromFile (*processor, file), LoadResult::unreadable);
    EXPECT_TRUE (fingerprintOf (*processor) == before);
}

TEST (UserPresetFiles, NonFiniteValuesInAPresetNeverReachTheParameters)
{
    ScratchFolder scratch;
    auto processor = scrambledProcessor (0.4f);

    auto xml = xmlOf (saveState (*processor));
    ASSERT_NE (xml, nullptr);

    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("value"))
            child->setAttribute ("value", "nan");

    const auto file = scratch.folder.getChildFile ("nan.zvvellpreset");
    writeBytes (file, blockFromXml (*xml));

    EXPECT_EQ (presets::loadPresetFromFile (*processor, file), LoadResult::handedToProcessor);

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
    const auto accepted = presets::loadPresetFromFile (processor, preset);
    const auto refused = presets::loadPresetFromFile (processor, foreign);
    const auto neverRead = presets::loadPresetFromFile (processor, scratch.folder);

    EXPECT_TRUE (presets::refreshesEditor (accepted));
    EXPECT_TRUE (presets::refreshesEditor (refused));
    EXPECT_FALSE (presets::refreshesEditor (neverRead));
    EXPECT_FALSE (presets::refreshesEditor (LoadResult::tooLarge));
    EXPECT_FALSE (presets::refreshesEditor (LoadResult::unreadable));

    // The preset's language is in the state for the next editor; the open one keeps its language.
    EXPECT_EQ (processor.getStateProperty (zvvell::state::uiLanguage).toString(), "pt-BR");
    EXPECT_EQ (zvvell::locale::current, zvvell::locale::English);
}
