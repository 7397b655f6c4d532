#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

namespace zvvell::test
{
// A new, empty folder under the system's temporary folder, named after `prefix` with a random
// part. mkdtemp creates it exclusively, so test processes started side by side (ctest -j) never
// get the same folder. An empty file when it cannot be created.
inline juce::File createScratchFolder (const juce::String& prefix)
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile (prefix + "-XXXXXX")
                             .getFullPathName();

    std::vector<char> path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    if (::mkdtemp (path.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (path.data()));
}

// A scratch folder for one scope, removed with everything in it.
struct ScratchFolder
{
    explicit ScratchFolder (const juce::String& prefix = "zvvell-test") : folder (createScratchFolder (prefix)) {}

    ~ScratchFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    // Everything directly inside, hidden files included.
    int numEntries() const
    {
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    }

    const juce::File folder;
};

// The whole content of a file (empty when it cannot be read).
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace zvvell::test
