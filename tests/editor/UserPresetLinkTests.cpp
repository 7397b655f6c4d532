// Saving over a preset that is a symbolic link, with real links in a scratch folder: the file the
// link names takes the new preset (atomically, in its own folder, with its own permission bits)
// and the link stays the same link.
#include "support/ScratchFolder.h"
#include "support/StateBlocks.h"
#include "ui/editor/UserPresetFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace presets = zvvell::presets;
using presets::SaveResult;
using namespace zvvell::test;

namespace
{
    // A symbolic link at `link` holding `text` (a relative text is read from the link's folder).
    void makeLink (const juce::File& link, const juce::String& text)
    {
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        ASSERT_EQ (::symlink (text.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }

    // What the link at `link` holds, or an empty text when `link` is not a symbolic link.
    juce::String linkText (const juce::File& link)
    {
        struct stat info {};

        if (::lstat (link.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return {};

        char text[4096] {};
        const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text) - 1);
        return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
    }

    mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }

    void writePreset (const juce::File& file, const char* text, mode_t mode)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
    }

    // Every file and link under `folder`, hidden ones included, by path relative to it.
    juce::StringArray everythingUnder (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            names.add (entry.getFile().getRelativePathFrom (folder));

        names.sort (false);
        return names;
    }
}

// Each case lays out presets and links under a scratch folder, saves over `saved` and expects the
// new block in `written`, every link still holding its text, the decoys untouched and nothing else
// left in the folders (no temporary file).
TEST (UserPresetLinks, SavingOverALinkReplacesTheFileItNamesAndKeepsTheLink)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& root)> layOut;
        const char* saved;
        const char* written;
        std::vector<const char*> links;
        std::vector<const char*> decoys;
        mode_t writtenMode;
    };

    const Case cases[] {
        { "relative link into another folder",
          [] (const juce::File& root)
          {
              writePreset (root.getChildFile ("shared/bass.zvvellpreset"), "old", 0640);
              makeLink (root.getChildFile ("presets/bass.zvvellpreset"), "../shared/bass.zvvellpreset");
          },
          "presets/bass.zvvellpreset", "shared/bass.zvvellpreset", { "presets/bass.zvvellpreset" }, {}, 0640 },
        { "absolute link",
          [] (const juce::File& root)
          {
              writePreset (root.getChildFile ("shared/abs.zvvellpreset"), "old", 0600);
              makeLink (root.getChildFile ("presets/abs.zvvellpreset"), root.getChildFile ("shared/abs.zvvellpreset").getFullPathName());
          },
          "presets/abs.zvvellpreset", "shared/abs.zvvellpreset", { "presets/abs.zvvellpreset" }, {}, 0600 },
        { "link to a link",
          [] (const juce::File& root)
          {
              writePreset (root.getChildFile ("c/end.zvvellpreset"), "old", 0604);
              makeLink (root.getChildFile ("b/middle.zvvellpreset"), "../c/end.zvvellpreset");
              makeLink (root.getChildFile ("a/start.zvvellpreset"), "../b/middle.zvvellpreset");
          },
          "a/start.zvvellpreset", "c/end.zvvellpreset", { "a/start.zvvellpreset", "b/middle.zvvellpreset" }, {}, 0604 },
        { "link beside the file it names",
          [] (const juce::File& root)
          {
              writePreset (root.getChildFile ("presets/real.zvvellpreset"), "old", 0644);
              makeLink (root.getChildFile ("presets/alias.zvvellpreset"), "real.zvvellpreset");
          },
          "presets/alias.zvvellpreset", "presets/real.zvvellpreset", { "presets/alias.zvvellpreset" }, {}, 0644 },
        { "dangling link gets the file it names",
          [] (const juce::File& root)
          {
              ASSERT_TRUE (root.getChildFile ("shared").createDirectory());
              makeLink (root.getChildFile ("presets/new.zvvellpreset"), "../shared/new.zvvellpreset");
          },
          "presets/new.zvvellpreset", "shared/new.zvvellpreset", { "presets/new.zvvellpreset" }, {}, 0666 },
        // The link's ".." is taken from where the linked folder really is, as the system takes it,
        // not from the text of the path (which would name root/shared).
        { "relative link inside a linked folder",
          [] (const juce::File& root)
          {
              writePreset (root.getChildFile ("elsewhere/shared/x.zvvellpreset"), "old", 0640);
              writePreset (root.getChildFile ("shared/x.zvvellpreset"), "decoy", 0640);
              ASSERT_TRUE (root.getChildFile ("elsewhere/presets").createDirectory());
              makeLink (root.getChildFile ("presets"), "elsewhere/presets");
              makeLink (root.getChildFile ("elsewhere/presets/x.zvvellpreset"), "../shared/x.zvvellpreset");
          },
          "presets/x.zvvellpreset", "elsewhere/shared/x.zvvellpreset", { "presets", "elsewhere/presets/x.zvvellpreset" },
          { "shared/x.zvvellpreset" }, 0640 },
    };

    const auto mask = ::umask (0);
    ::umask (mask);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto& root = scratch.folder;
        c.layOut (root);

        std::vector<juce::String> linkTexts;
        for (const auto* link : c.links)
            linkTexts.push_back (linkText (root.getChildFile (link)));

        std::vector<juce::MemoryBlock> decoys;
        for (const auto* decoy : c.decoys)
            decoys.push_back (bytesOf (root.getChildFile (decoy)));

        const auto before = everythingUnder (root);

        ZVVellAudioProcessor processor;
        scrambleParameters (processor, 0.42f);
        ASSERT_EQ (presets::savePresetToFile (processor, root.getChildFile (c.saved)), SaveResult::saved);

        const auto written = root.getChildFile (c.written);
        EXPECT_EQ (bytesOf (written), saveState (processor));
        EXPECT_EQ (modeOf (written), c.writtenMode == 0666 ? (mode_t) (0666 & ~mask) : c.writtenMode);

        for (size_t i = 0; i < c.links.size(); ++i)
        {
            EXPECT_FALSE (linkTexts[i].isEmpty()) << c.links[i];
            EXPECT_EQ (linkText (root.getChildFile (c.links[i])), linkTexts[i]) << c.links[i] << " is no longer the same link";
        }

        for (size_t i = 0; i < c.decoys.size(); ++i)
            EXPECT_EQ (bytesOf (root.getChildFile (c.decoys[i])), decoys[i]) << c.decoys[i];

        auto expected = before;
        expected.addIfNotAlreadyThere (written.getRelativePathFrom (root));
        expected.sort (false);
        EXPECT_EQ (everythingUnder (root).joinIntoString (" | "), expected.joinIntoString (" | "))
            << "a temporary file was left, or something else appeared";
    }
}

// Links that cannot be saved through fail with a message naming the folder that was to be
// written, and lose nothing: the link, and the file it names, stay as they were.
TEST (UserPresetLinks, ALinkThatCannotBeSavedThroughChangesNothingAndSaysWhere)
{
    ScratchFolder scratch;
    const auto& root = scratch.folder;
    ZVVellAudioProcessor processor;

    // A loop of links names no file at all.
    makeLink (root.getChildFile ("presets/a.zvvellpreset"), "b.zvvellpreset");
    makeLink (root.getChildFile ("presets/b.zvvellpreset"), "a.zvvellpreset");
    EXPECT_EQ (presets::savePresetToFile (processor, root.getChildFile ("presets/a.zvvellpreset")), SaveResult::cannotReplace);
    EXPECT_EQ (linkText (root.getChildFile ("presets/a.zvvellpreset")), "b.zvvellpreset");
    EXPECT_EQ (linkText (root.getChildFile ("presets/b.zvvellpreset")), "a.zvvellpreset");

    // A link to a folder: the folder is not replaced by a file.
    ASSERT_TRUE (root.getChildFile ("folder").createDirectory());
    makeLink (root.getChildFile ("presets/dir.zvvellpreset"), "../folder");
    EXPECT_EQ (presets::savePresetToFile (processor, root.getChildFile ("presets/dir.zvvellpreset")), SaveResult::cannotReplace);
    EXPECT_TRUE (root.getChildFile ("folder").isDirectory());
    EXPECT_EQ (linkText (root.getChildFile ("presets/dir.zvvellpreset")), "../folder");

    // A dangling link into a folder that does not exist.
    makeLink (root.getChildFile ("presets/gone.zvvellpreset"), "../missing/gone.zvvellpreset");
    const auto gone = presets::savePresetToFile (processor, root.getChildFile ("presets/gone.zvvellpreset"));
    EXPECT_EQ (gone, SaveResult::cannotCreateTemporary);
    EXPECT_FALSE (root.getChildFile ("missing").exists());
    EXPECT_TRUE (presets::saveOutcomeMessage (gone, root.getChildFile ("presets/gone.zvvellpreset"))
                     .contains ((root.getFullPathName() + "/presets/../missing").quoted()))
        << "a folder that does not exist is named as the link names it";

    EXPECT_EQ (everythingUnder (root.getChildFile ("presets")).size(), 4) << "no temporary file is left";

    // A link to a file in a folder nobody can create files in, root included: the file there is
    // kept, and the message names that folder, not the one holding the link.
    const juce::File system ("/proc/version");
    const auto systemText = system.loadFileAsString();
    ASSERT_TRUE (systemText.isNotEmpty());
    const auto systemLink = root.getChildFile ("presets/system.zvvellpreset");
    makeLink (systemLink, system.getFullPathName());
    const auto refused = presets::savePresetToFile (processor, systemLink);
    EXPECT_EQ (refused, SaveResult::cannotCreateTemporary);
    EXPECT_EQ (system.loadFileAsString(), systemText);
    EXPECT_EQ (linkText (systemLink), "/proc/version");
    EXPECT_TRUE (presets::saveOutcomeMessage (refused, systemLink).contains ("\"/proc\""));

    if (::geteuid() == 0)
        return; // file permissions do not stop root

    // The same with a folder of the user's made read-only.
    const auto locked = root.getChildFile ("locked");
    writePreset (locked.getChildFile ("kept.zvvellpreset"), "precious", 0644);
    makeLink (root.getChildFile ("presets/kept.zvvellpreset"), "../locked/kept.zvvellpreset");
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);

    const auto link = root.getChildFile ("presets/kept.zvvellpreset");
    const auto result = presets::savePresetToFile (processor, link);
    EXPECT_EQ (result, SaveResult::cannotCreateTemporary);
    EXPECT_EQ (locked.getChildFile ("kept.zvvellpreset").loadFileAsString(), "precious");
    EXPECT_EQ (linkText (link), "../locked/kept.zvvellpreset");

    const auto message = presets::saveOutcomeMessage (result, link);
    EXPECT_TRUE (message.contains ("\"kept.zvvellpreset\"")) << message;
    EXPECT_TRUE (message.contains (locked.getFullPathName().quoted())) << message;

    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}
