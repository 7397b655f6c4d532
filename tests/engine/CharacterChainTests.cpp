/*
 * Plays synthesised bass notes or a steady sine through the whole processor and judges the result
 * by comparing renders with each other, so no stored reference audio is needed. Three of the tests
 * share playBassLine, which builds the input, feeds it block by block and collects the left
 * output; the EQ test drives the harness itself. Each render gets its own harness with its
 * parameters set before the first block, so no filter or delay state passes from one compared run
 * to another.
 */
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The character chain inside processBlock: the engine frame, the personality stage, the six
// modules, width, blend and the graphic EQ, run together on a played bass line.
namespace
{
using namespace zvvell::params;
using zvvell::test::ProcessorHarness;

// Plays a plucked bass note per half second (E1, A1, D2, G2) with a burst of loud noise in the
// middle, through processBlock in blocks of `blockSize`, on both inputs or (as a mono track feeds
// it) on the left one alone; returns the left channel.
std::vector<float> playBassLine (ProcessorHarness& harness, double rate, int blockSize, int numBlocks,
                                 std::size_t* allocations = nullptr, float* peak = nullptr, bool leftOnly = false)
{
    const int total = blockSize * numBlocks;
    std::vector<float> input (static_cast<std::size_t> (total), 0.0f);
    const double notes[] = { 41.2, 55.0, 73.42, 98.0 };
    const int noteLength = static_cast<int> (rate / 2);

    // A note starts wherever its first sample still fits, and the inner bound cuts the last one
    // short. At 48 kHz, 200 blocks of 512 are 102400 samples: four notes of 24000, then 6400
    // samples of a fifth, which wraps round to E1.
    for (int n = 0; n * noteLength < total; ++n)
    {
        const auto pluck = zvvell::test::makePluck (notes[n % 4], rate, 0.7f, noteLength);
        for (int i = 0; i < noteLength && n * noteLength + i < total; ++i)
            input[(std::size_t) (n * noteLength + i)] = pluck[(std::size_t) i];
    }

    // The burst is added to the note already sounding and lasts four blocks. With 120 blocks of
    // 256 it starts at sample 15360, the first of block 60.
    const auto noise = zvvell::test::makeNoise (1.5f, blockSize * 4);
    for (int i = 0; i < blockSize * 4 && total / 2 + i < total; ++i)
        input[(std::size_t) (total / 2 + i)] += noise[(std::size_t) i];

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        // The buffer comes back holding the previous block's output, so both channels must be
        // rewritten on each pass; without the clear, a left-only run would feed old output into
        // the right input.
        buffer.copyFrom (0, 0, input.data() + b * blockSize, blockSize);
        if (leftOnly)
            buffer.clear (1, 0, blockSize);
        else
            buffer.copyFrom (1, 0, input.data() + b * blockSize, blockSize);

        // Both optional results accumulate over the blocks, so the caller must start them at zero.
        const auto made = harness.process (buffer, midi);
        if (allocations != nullptr)
            *allocations += made;

        // A fatal ASSERT can't be used here, because it returns no value and this function returns
        // a vector.
        EXPECT_TRUE (zvvell::test::allFinite (buffer)) << "block " << b;

        if (peak != nullptr)
            *peak = std::max (*peak, buffer.getMagnitude (0, blockSize));

        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    return output;
}

TEST (CharacterChain, EveryEngineRunsFiniteAndAllocationFreeAt44And48k)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int engineIndex = 0; engineIndex < 5; ++engineIndex)
            for (auto leftOnly : { false, true })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, engine " + juce::String (engineIndex)
                              + (leftOnly ? ", left input only" : ", both inputs"));
                ProcessorHarness harness (rate, 512);
                harness.setRaw (engine, (float) engineIndex);
                harness.setRaw (mode, 2.0f); // HYBRID: conditioning, synthesiser and chain

                std::size_t allocations = 0;
                float peak = 0.0f;
                playBassLine (harness, rate, 512, 200, &allocations, &peak, leftOnly);
                EXPECT_EQ (allocations, 0u);
                // The lower bound catches a chain that has gone silent, the upper one (about +18
                // dBFS) a chain that runs away.
                EXPECT_GT (peak, 0.01f);
                EXPECT_LT (peak, 8.0f);
            }
}

TEST (CharacterChain, BlendZeroGivesTheSameDryBassWhateverTheEngineAndBlendOneDoesNot)
{
    auto run = [] (int engineIndex, float blendValue) {
        ProcessorHarness harness (48000.0, 256);
        harness.setRaw (engine, (float) engineIndex);
        harness.setRaw (blend, blendValue);
        harness.setRaw (output, 0.0f);
        return playBassLine (harness, 48000.0, 256, 120);
    };

    const auto dry = run (0, 0.0f);

    for (int engineIndex = 1; engineIndex < 5; ++engineIndex)
    {
        SCOPED_TRACE (engineIndex);
        const auto other = run (engineIndex, 0.0f);
        // Fatal, because the loop below indexes both renders by the length of one.
        ASSERT_EQ (other.size(), dry.size());

        // At blend 0 the output is the dry copy taken before the chain, with trim 1.
        for (std::size_t i = 0; i < dry.size(); ++i)
            ASSERT_FLOAT_EQ (other[i], dry[i]) << "sample " << i;
    }

    std::vector<std::vector<float>> wet;
    for (int engineIndex = 0; engineIndex < 5; ++engineIndex)
        wet.push_back (run (engineIndex, 1.0f));

    // Mean absolute difference over the second half, which holds the noise burst and the change to
    // the second note. Both renders must have the same length.
    auto difference = [] (const std::vector<float>& a, const std::vector<float>& b) {
        double sum = 0.0;
        for (std::size_t i = a.size() / 2; i < a.size(); ++i)
            sum += std::abs ((double) a[i] - (double) b[i]);
        return sum / double (a.size() / 2);
    };

    for (int a = 0; a < 5; ++a)
    {
        EXPECT_GT (difference (wet[(std::size_t) a], dry), 1.0e-3) << "engine " << a << " at blend 1 sounds like the dry bass";

        for (int b = a + 1; b < 5; ++b)
            EXPECT_GT (difference (wet[(std::size_t) a], wet[(std::size_t) b]), 1.0e-4) << "engines " << a << " and " << b;
    }
}

TEST (CharacterChain, ModulesSwitchedOffTakeTheirEffectOut)
{
    // The two runs differ in the switches alone, so any difference between them comes from the
    // modules.
    auto run = [] (bool modulesOn) {
        ProcessorHarness harness (48000.0, 256);
        harness.setRaw (blend, 1.0f);
        for (auto index : moduleSwitches)
            harness.setRaw (index, modulesOn ? 1.0f : 0.0f);
        return playBassLine (harness, 48000.0, 256, 120);
    };

    const auto on = run (true);
    const auto off = run (false);
    double sum = 0.0;
    for (std::size_t i = on.size() / 2; i < on.size(); ++i)
        sum += std::abs ((double) on[i] - (double) off[i]);

    EXPECT_GT (sum / double (on.size() / 2), 1.0e-3);
}

TEST (CharacterChain, GraphicEqActsOnTheProcessedBlock)
{
    // With blend at 0 the chain's own colour is left out, so the level change measured is the
    // EQ's, applied after the blend.
    auto levelAt55 = [] (float eqSubDb) {
        ProcessorHarness harness (48000.0, 512);
        harness.setRaw (blend, 0.0f);
        harness.setRaw (output, 0.0f);
        harness.setRaw (eqsub, eqSubDb);
        harness.setRaw (gate, -80.0f);
        harness.setRaw (grit, 0.0f);

        juce::AudioBuffer<float> buffer (2, 512);
        double energy = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            // The running start position keeps the sine's phase continuous across blocks.
            zvvell::test::fillSine (buffer, 55.0, 48000.0, 0.05f, (long long) b * 512);
            harness.process (buffer);
            // The first 100 blocks, about 1.07 s, are left out so that start-up transients don't
            // count.
            if (b >= 100)
                for (int i = 0; i < 512; ++i)
                    energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        // A plain sum will do: each run adds up the same 51200 samples, so the count cancels when
        // two levels are subtracted.
        return 10.0 * std::log10 (energy);
    };

    const double flat = levelAt55 (0.0f);
    EXPECT_NEAR (levelAt55 (12.0f) - flat, 12.0, 0.5);
    EXPECT_NEAR (levelAt55 (-12.0f) - flat, -12.0, 0.5);
}
} // namespace
