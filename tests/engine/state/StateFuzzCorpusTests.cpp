#include "fuzz/StateFuzzCheck.h"

#include <gtest/gtest.h>

namespace
{
// Every input in the committed corpus of the state fuzzer passes its check: the inputs that once
// hung or overran the XML reading, those with numbers beyond range, and every input the fuzzer
// has found. Under AddressSanitizer this also replays them for reads outside the text.
TEST (StateFuzzCorpus, EveryCommittedInputPasses)
{
    const juce::File corpus (ZVVELL_STATE_FUZZ_CORPUS);
    const auto files = corpus.findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (files.size(), 4) << corpus.getFullPathName();

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFileName();
        EXPECT_EQ (zvvell::fuzz::checkStateInput (bytes.getData(), bytes.getSize()), juce::String()) << file.getFileName();
    }
}

// The fuzzer's seeds, the processor's own states, pass and load.
TEST (StateFuzzCorpus, ProcessorStatesPass)
{
    for (const auto& state : zvvell::fuzz::processorStates())
    {
        EXPECT_EQ (zvvell::fuzz::checkStateInput (state.getData(), state.getSize()), juce::String());

        ZVVellAudioProcessor processor;
        zvvell::test::loadState (processor, state);
        const auto saved = zvvell::test::saveState (processor);
        ASSERT_LE (saved.getSize(), state.getSize());
        EXPECT_EQ (saved, juce::MemoryBlock (state.getData(), saved.getSize()));
    }
}
} // namespace
