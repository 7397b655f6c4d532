#include "engine/InputAnalysis.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using zvvell::test::ProcessorHarness;

// A two-channel block holding the given samples on channel 0 and `right` on channel 1.
juce::AudioBuffer<float> makeBlock (const std::vector<float>& left, const std::vector<float>& right = {})
{
    juce::AudioBuffer<float> buffer (2, (int) left.size());
    buffer.clear();
    buffer.copyFrom (0, 0, left.data(), (int) left.size());

    if (! right.empty())
        buffer.copyFrom (1, 0, right.data(), (int) right.size());

    return buffer;
}

TEST (InputAnalysis, LevelAndDynamicRangeOfKnownSignals)
{
    const int n = 512;
    const auto sine = zvvell::test::makeSine (48000.0 / 64.0, 48000.0, 1.0f, n); // whole periods
    std::vector<float> square (n), impulse (n, 0.0f), silence (n, 0.0f);

    for (int i = 0; i < n; ++i)
        square[(std::size_t) i] = (i / 32) % 2 == 0 ? 1.0f : -1.0f;

    impulse[7] = 1.0f;
    auto halfSine = sine;

    for (auto& v : halfSine)
        v *= 0.5f;

    const struct
    {
        const char* what;
        juce::AudioBuffer<float> block;
        float level, range;
    } cases[] = {
        { "full-scale sine", makeBlock (sine), -3.0103f, 3.0103f },
        { "full-scale square", makeBlock (square), 0.0f, 0.0f },
        { "digital silence", makeBlock (silence), -90.0f, 0.0f },
        { "one unit impulse in 512", makeBlock (impulse), -27.0927f, 27.0927f },
        { "half-scale sine, louder right channel", makeBlock (halfSine, square), -9.0309f, 9.0309f },
        { "signal only on the right", makeBlock (silence, sine), -90.0f, 30.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness harness;
        harness.processor->analyse (c.block, n);
        EXPECT_NEAR (harness.processor->inputLevelDb.load(), c.level, 0.001f);
        EXPECT_NEAR (harness.processor->dynamicRangeDb.load(), c.range, 0.001f);
    }

    // A buffer flagged cleared is silence without looking at it.
    ProcessorHarness harness;
    harness.processor->analyse (makeBlock (sine), n);
    juce::AudioBuffer<float> cleared (2, n);
    cleared.clear();
    harness.processor->analyse (cleared, n);
    EXPECT_EQ (harness.processor->inputLevelDb.load(), -90.0f);
    EXPECT_EQ (harness.processor->dynamicRangeDb.load(), 0.0f);
}

TEST (InputAnalysis, NoiseFloorMovesOnlyOnQuietBlocks)
{
    ProcessorHarness harness;
    auto& p = *harness.processor;
    const auto sineAt = [] (float levelDb)
    {
        const float peak = std::sqrt (2.0f) * std::pow (10.0f, levelDb / 20.0f);
        return makeBlock (zvvell::test::makeSine (48000.0 / 64.0, 48000.0, peak, 512));
    };

    p.analyse (sineAt (-50.0f), 512);
    EXPECT_NEAR (p.noiseFloorDb.load(), -90.0f + 0.04f * 40.0f, 0.002f);

    const float floorBefore = p.noiseFloorDb.load();
    p.analyse (sineAt (-41.9f), 512);
    EXPECT_EQ (p.noiseFloorDb.load(), floorBefore);

    p.analyse (sineAt (-42.1f), 512);
    EXPECT_NEAR (p.noiseFloorDb.load(), 0.96f * floorBefore + 0.04f * -42.1f, 0.002f);
}

TEST (InputAnalysis, WaveformSpreadsOverTheBlock)
{
    const struct
    {
        int n;
        int step; // the waveform's point j is sample floor(j n / 128)
    } cases[] = { { 256, 2 }, { 128, 1 }, { 1, 0 }, { 100, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.n);
        std::vector<float> ramp ((std::size_t) c.n);

        for (int i = 0; i < c.n; ++i)
            ramp[(std::size_t) i] = (float) i;

        ProcessorHarness harness;
        harness.processor->analyse (makeBlock (ramp), c.n);

        for (int j = 0; j < 128; ++j)
            ASSERT_EQ (harness.processor->waveform[(std::size_t) j].load(), (float) ((j * c.n) / 128)) << j;
    }
}

TEST (InputAnalysis, BandBinsAtCommonRates)
{
    using zvvell::analysis::bandBins;
    using zvvell::analysis::bands;

    const struct
    {
        double rate;
        int ranges[5][2]; // first and last bin of each band
    } cases[] = {
        { 44100.0, { { 1, 2 }, { 3, 7 }, { 8, 26 }, { 27, 115 }, { 116, 370 } } },
        { 48000.0, { { 1, 2 }, { 3, 6 }, { 7, 24 }, { 25, 105 }, { 106, 340 } } },
        { 192000.0, { { 1, 1 }, { 1, 1 }, { 1, 5 }, { 6, 25 }, { 26, 84 } } },
        { 0.0, { { 1023, 1023 }, { 1023, 1023 }, { 1023, 1023 }, { 1023, 1023 }, { 1023, 1023 } } },
    };

    for (const auto& c : cases)
    {
        for (std::size_t b = 0; b < 5; ++b)
        {
            const auto bins = bandBins (bands[b], c.rate);
            EXPECT_EQ (bins.first, c.ranges[b][0]) << c.rate << " band " << b;
            EXPECT_EQ (bins.end - 1, c.ranges[b][1]) << c.rate << " band " << b;
        }
    }
}

// Band levels and spectrum after `blocks` blocks of 512 samples of a sine at 48 kHz.
ProcessorHarness& analyseSine (ProcessorHarness& harness, double frequency, int blocks, float amplitude = 0.5f)
{
    for (int block = 0; block < blocks; ++block)
        harness.processor->analyse (makeBlock (zvvell::test::makeSine (frequency, 48000.0, amplitude, 512, (long long) block * 512)), 512);

    return harness;
}

TEST (InputAnalysis, ASineInEachBandLiftsThatBandMost)
{
    const double centres[] = { 45.0, 120.0, 350.0, 1200.0, 4500.0 };

    for (std::size_t band = 0; band < 5; ++band)
    {
        SCOPED_TRACE (centres[band]);
        ProcessorHarness harness;
        auto& p = *analyseSine (harness, centres[band], 64).processor;

        for (std::size_t other = 0; other < 5; ++other)
        {
            if (other != band)
            {
                EXPECT_GT (p.bandLevels[band].load(), p.bandLevels[other].load() + 0.1f) << "band " << other;
            }
        }

        EXPECT_GT (p.bandLevels[band].load(), 0.15f);
        EXPECT_LE (p.bandLevels[band].load(), 1.0f);
    }
}

TEST (InputAnalysis, SpectrumPeaksAtTheSinesPoint)
{
    // Point m reads bin trunc((m/63)^2.25 x 1022) + 1; at 48 kHz a bin is 23.4375 Hz. A sine on
    // the bin of point 40 (bin 367, 8601.6 Hz) makes that point the highest.
    const int point = 40;
    const int bin = (int) (std::pow (point / 63.0f, 2.25f) * 1022.0f) + 1;
    ProcessorHarness harness;
    auto& p = *analyseSine (harness, bin * 48000.0 / 2048.0, 64).processor;

    int highest = 0;

    for (int m = 1; m < 64; ++m)
        if (p.spectrum[(std::size_t) m].load() > p.spectrum[(std::size_t) highest].load())
            highest = m;

    EXPECT_EQ (highest, point);
    EXPECT_GT (p.spectrum[(std::size_t) point].load(), 0.9f);
    EXPECT_LT (p.spectrum[5].load(), 0.2f);
}

TEST (InputAnalysis, SpectrumAndBandsUpdateEachTime2048SamplesAreGathered)
{
    // 512-sample blocks: every fourth block. A 4096-sample block: two steps at once, so a steady
    // tone from rest reaches (1 - 0.72^2) of its band value.
    ProcessorHarness harness;
    auto& p = *harness.processor;
    std::vector<float> body;

    for (int block = 0; block < 8; ++block)
    {
        p.analyse (makeBlock (zvvell::test::makeSine (120.0, 48000.0, 0.5f, 512, (long long) block * 512)), 512);
        body.push_back (p.bandLevels[1].load());
    }

    EXPECT_EQ (body[0], 0.0f);
    EXPECT_EQ (body[2], 0.0f);
    EXPECT_GT (body[3], 0.0f);
    EXPECT_EQ (body[4], body[3]);
    EXPECT_EQ (body[6], body[3]);
    EXPECT_GT (body[7], body[3]);

    ProcessorHarness once, twice;
    analyseSine (once, 120.0, 4);
    twice.processor->analyse (makeBlock (zvvell::test::makeSine (120.0, 48000.0, 0.5f, 4096)), 4096);
    const float v = once.processor->bandLevels[1].load() / 0.28f;
    EXPECT_NEAR (twice.processor->bandLevels[1].load(), (1.0f - 0.72f * 0.72f) * v, 0.01f);
}

// The FFT input gathers every finite sample as it is (negative zero and denormals included) and
// a zero for every non-finite one, at each position of a block whose length is not a multiple of
// the four-sample step, and across the wrap of the FFT input.
TEST (InputAnalysis, FftInputHoldsTheFiniteSamplesAndZeroForTheOthers)
{
    ProcessorHarness harness;
    auto& p = *harness.processor;
    const float special[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -0.0f, 1.0e-41f, std::numeric_limits<float>::max(), -0.25f };
    std::vector<float> block (1031);

    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = i % 3 == 0 ? special[(i / 3) % std::size (special)] : 0.001f * (float) i;

    int position = 0;

    for (int round = 0; round < 3; ++round)
    {
        p.analyse (makeBlock (block), (int) block.size());

        for (std::size_t i = 0; i < block.size(); ++i)
        {
            const float expected = std::isfinite (block[i]) ? block[i] : 0.0f;
            const float got = p.fftInput.getSample (0, (position + (int) i) % ZVVellAudioProcessor::fftSize);
            ASSERT_EQ (std::memcmp (&got, &expected, sizeof (float)), 0) << "round " << round << ", sample " << i << ": " << got;
        }

        position = (position + (int) block.size()) % ZVVellAudioProcessor::fftSize;
    }
}

TEST (InputAnalysis, At192kHzSubAndBodyReadTheSameBin)
{
    ProcessorHarness harness (192000.0, 512);
    auto& p = *harness.processor;

    for (int block = 0; block < 40; ++block)
        p.analyse (makeBlock (zvvell::test::makeSine (70.0, 192000.0, 0.5f, 512, (long long) block * 512)), 512);

    EXPECT_GT (p.bandLevels[0].load(), 0.3f);
    EXPECT_EQ (p.bandLevels[0].load(), p.bandLevels[1].load());
}

//==============================================================================
// Tone learning

// Feeds 512-sample blocks of a steady tone at 8 kHz (a 30-second run is 240000 samples) and
// returns the number of blocks until the run completed, or -1.
struct LearningRun
{
    LearningRun() : harness (8000.0, 512) {}

    juce::AudioBuffer<float> toneBlock()
    {
        auto block = makeBlock (zvvell::test::makeSine (200.0, 8000.0, 0.3f, 512, position));
        position += 512;
        return block;
    }

    ProcessorHarness harness;
    ZVVellAudioProcessor& p = *harness.processor;
    long long position = 0;
};

TEST (ToneLearning, ThirtySecondsOfPlayingStoreTheMeansAsTheProfile)
{
    LearningRun run;
    run.p.startToneLearning();
    EXPECT_TRUE (run.p.learning.load());

    const int blocksNeeded = (30 * 8000 + 511) / 512; // 469
    double bandSums[5] {}, rangeSum = 0.0, floorSum = 0.0, samples = 0.0;
    float lastProgress = 0.0f;

    for (int block = 1; block <= blocksNeeded; ++block)
    {
        ASSERT_TRUE (run.p.learning.load()) << "still learning before block " << block;
        ASSERT_FALSE (run.p.learnedProfileReady.load());
        run.p.analyse (run.toneBlock(), 512);

        for (std::size_t b = 0; b < 5; ++b)
            bandSums[b] += run.p.bandLevels[b].load() * 512.0;

        rangeSum += run.p.dynamicRangeDb.load() * 512.0;
        floorSum += run.p.noiseFloorDb.load() * 512.0;
        samples += 512.0;

        if (block < blocksNeeded)
        {
            EXPECT_NEAR (run.p.learnProgress.load(), block * 512.0 / 240000.0, 1e-6);
            EXPECT_GT (run.p.learnProgress.load(), lastProgress);
            lastProgress = run.p.learnProgress.load();
        }
    }

    EXPECT_EQ (run.p.learnProgress.load(), 1.0f);
    EXPECT_FALSE (run.p.learning.load());
    EXPECT_TRUE (run.p.learnedProfileReady.load());

    for (std::size_t b = 0; b < 5; ++b)
        EXPECT_NEAR (run.p.learnedBands[b].load(), bandSums[b] / samples, 1e-5) << b;

    EXPECT_NEAR (run.p.learnedDynamicRange.load(), rangeSum / samples, 1e-4);
    EXPECT_NEAR (run.p.learnedNoiseFloor.load(), floorSum / samples, 1e-4);

    for (std::size_t b : { 0u, 1u, 3u, 4u })
        EXPECT_GT (run.p.learnedBands[2].load(), run.p.learnedBands[b].load()) << "a 200 Hz tone is LOW MID";

    // Further playing changes nothing.
    const float stored = run.p.learnedBands[2].load();
    run.p.analyse (run.toneBlock(), 512);
    EXPECT_EQ (run.p.learnedBands[2].load(), stored);
}

TEST (ToneLearning, SilenceAndPlayingAtTheNoiseFloorDoNotCount)
{
    LearningRun run;
    run.p.startToneLearning();
    const std::vector<float> silence (512, 0.0f);

    for (int block = 0; block < 600; ++block)
        run.p.analyse (makeBlock (silence), 512);

    // Under -58 dBFS never counts, whatever the noise floor.
    for (int block = 0; block < 600; ++block)
        run.p.analyse (makeBlock (zvvell::test::makeSine (200.0, 8000.0, 0.0015f, 512, block * 512LL)), 512);

    EXPECT_EQ (run.p.learnProgress.load(), 0.0f);
    EXPECT_EQ (run.p.learnSampleCount.load(), 0.0);
    EXPECT_TRUE (run.p.learning.load());
    EXPECT_FALSE (run.p.learnedProfileReady.load());
}

TEST (ToneLearning, LearnDuringARunRestartsItAndWithAProfileDiscardsIt)
{
    LearningRun run;
    run.p.startToneLearning();

    for (int block = 0; block < 100; ++block)
        run.p.analyse (run.toneBlock(), 512);

    ASSERT_GT (run.p.learnProgress.load(), 0.2f);
    run.p.startToneLearning();
    EXPECT_EQ (run.p.learnProgress.load(), 0.0f);
    EXPECT_EQ (run.p.learnSampleCount.load(), 0.0);
    EXPECT_TRUE (run.p.learning.load());

    while (run.p.learning.load())
        run.p.analyse (run.toneBlock(), 512);

    ASSERT_TRUE (run.p.learnedProfileReady.load());
    run.p.startToneLearning();
    EXPECT_FALSE (run.p.learnedProfileReady.load());
    EXPECT_TRUE (run.p.learning.load());

    for (const auto& band : run.p.learnedBands)
        EXPECT_EQ (band.load(), 0.0f);

    EXPECT_EQ (run.p.learnedDynamicRange.load(), 0.0f);
    EXPECT_EQ (run.p.learnedNoiseFloor.load(), -90.0f);
}

TEST (ToneLearning, ALearnClickDuringTheCompletionIsNotLostAndNoEmptyProfileIsStored)
{
    // The audio thread has found the run complete (it read the run's sequence number before
    // adding its block) when the click lands; its completion must then leave the new run alone.
    LearningRun run;
    run.p.startToneLearning();

    for (int block = 0; block < 200; ++block)
        run.p.analyse (run.toneBlock(), 512);

    const auto runBeforeClick = run.p.learnRunSequence.load();
    run.p.startToneLearning(); // zeroes the sums
    run.p.completeToneLearning (runBeforeClick);

    EXPECT_TRUE (run.p.learning.load());
    EXPECT_FALSE (run.p.learnedProfileReady.load());
    EXPECT_EQ (run.p.learnedNoiseFloor.load(), -90.0f);

    // The new run completes normally afterwards, with a real profile.
    while (run.p.learning.load())
        run.p.analyse (run.toneBlock(), 512);

    EXPECT_TRUE (run.p.learnedProfileReady.load());
    EXPECT_LT (run.p.learnedNoiseFloor.load(), -60.0f);
    EXPECT_GT (run.p.learnedBands[2].load(), 0.15f);
}

TEST (ToneLearning, ClicksRacingTheAudioThreadNeverLeaveAnEmptyProfileReady)
{
    // A second thread clicks LEARN repeatedly while blocks complete short runs (1 Hz rate: 30
    // samples). Whatever the interleaving, a ready profile is never the zeroed one, and at rest
    // the processor is either learning or holding a profile, never both or neither.
    ProcessorHarness harness (1.0, 64);
    auto& p = *harness.processor;
    const auto tone = makeBlock (zvvell::test::makeSine (0.25, 1.0, 0.5f, 64));

    std::atomic<bool> stop { false };
    std::thread clicker ([&]
    {
        for (int i = 0; i < 2000; ++i)
            p.startToneLearning();

        stop.store (true);
    });

    int badProfiles = 0;

    while (! stop.load())
    {
        p.analyse (tone, 64);

        if (p.learnedProfileReady.load() && ! p.learning.load() && p.learnedNoiseFloor.load() == 0.0f)
            ++badProfiles;
    }

    clicker.join();
    EXPECT_EQ (badProfiles, 0);
    EXPECT_NE (p.learning.load(), p.learnedProfileReady.load());
    EXPECT_EQ (p.learnRunSequence.load() % 2, 0u);
}

TEST (ToneLearning, ALoadEndsTheRunAndItsProfileIsTheBlocksWhole)
{
    // The block brings its own profile; a run begun before the load measured the state being
    // replaced, so it ends, and a completion the audio thread had already begun stores nothing.
    ZVVellAudioProcessor saved;
    zvvell::test::setLearnedProfile (saved, { 0.11f, 0.22f, 0.33f, 0.44f, 0.55f }, 17.0f, -64.0f, true);
    const auto savedBlock = zvvell::test::saveState (saved);

    for (const bool completionInFlight : { false, true })
    {
        LearningRun run;
        run.p.startToneLearning();

        for (int i = 0; i < 200; ++i)
            run.p.analyse (run.toneBlock(), 512);

        ASSERT_TRUE (run.p.learning.load());
        const auto runBeforeLoad = run.p.learnRunSequence.load();

        zvvell::test::loadState (run.p, savedBlock);

        if (completionInFlight)
            run.p.completeToneLearning (runBeforeLoad);

        EXPECT_FALSE (run.p.learning.load()) << completionInFlight;
        EXPECT_EQ (run.p.learnProgress.load(), 0.0f);
        EXPECT_EQ (run.p.learnRunSequence.load() % 2, 0u);

        // Playing on past the old run's 30 seconds leaves the loaded profile as it is.
        for (int i = 0; i < 400; ++i)
            run.p.analyse (run.toneBlock(), 512);

        const std::array<float, 5> expected { 0.11f, 0.22f, 0.33f, 0.44f, 0.55f };

        for (std::size_t b = 0; b < 5; ++b)
            EXPECT_EQ (run.p.learnedBands[b].load(), expected[b]) << completionInFlight << " band " << b;

        EXPECT_EQ (run.p.learnedDynamicRange.load(), 17.0f);
        EXPECT_EQ (run.p.learnedNoiseFloor.load(), -64.0f);
        EXPECT_TRUE (run.p.learnedProfileReady.load());
        EXPECT_FALSE (run.p.learning.load());

        // LEARN after the load starts a fresh run that completes normally.
        run.p.startToneLearning();

        while (run.p.learning.load())
            run.p.analyse (run.toneBlock(), 512);

        EXPECT_GT (run.p.learnedBands[2].load(), 0.15f);
    }
}

TEST (ToneLearning, SavesRacingCompletionsHoldAWholeProfile)
{
    // Blocks complete runs at a 1 Hz rate (30 samples) while another thread starts runs and a
    // third saves. Every run measures the same sine (a dynamic range of 3 dB), so a saved profile
    // is either the zeroed one of a run in progress, not ready, or a complete ready one: never a
    // ready flag from one and the values from the other.
    ProcessorHarness harness (1.0, 64);
    auto& p = *harness.processor;
    const auto tone = makeBlock (zvvell::test::makeSine (0.25, 1.0, 0.5f, 64));

    std::atomic<bool> stop { false };
    std::atomic<int> mixed { 0 }, saves { 0 };

    std::thread clicker ([&]
    {
        while (! stop.load())
        {
            p.startToneLearning();
            std::this_thread::yield();
        }
    });

    std::thread saver ([&]
    {
        while (! stop.load())
        {
            const auto xml = zvvell::test::xmlOf (zvvell::test::saveState (p));
            const bool ready = xml->getBoolAttribute ("learnedProfileReady");
            const bool measured = xml->getDoubleAttribute ("learnedDynamicRange") > 1.0;

            if (ready != measured)
                ++mixed;

            ++saves;
        }
    });

    while (saves.load() < 2000)
        p.analyse (tone, 64);

    stop = true;
    clicker.join();
    saver.join();
    EXPECT_EQ (mixed.load(), 0);
}
} // namespace
