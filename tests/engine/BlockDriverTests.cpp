/*
 * Plays buffers through the processor and checks the audio it leaves in place, the analysis values
 * it publishes and the number of allocations, which the harness returns from each call. Blocks
 * longer than the scratch buffer are compared with the same audio cut into pieces that fit, each
 * run on a processor state of its own. Other cases feed empty, non-finite, one-sided or very quiet
 * input, or a sample rate of zero. State carries over from block to block, so a case that needs a
 * clean start builds a new harness, and one that needs a settled tracker first plays many blocks.
 */
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using zvvell::test::LongBlockRun;
using zvvell::test::ProcessorHarness;
using zvvell::test::sameSamples;
namespace params = zvvell::params;

TEST (BlockDriver, ProcessesBlocksUpToTheScratchSizeAndLongerOnesInSlices)
{
    // The two cases cover both sides of the maximum: a host that announces 512 still gets 8192
    // samples of scratch, while one that announces 10000 gets 10000.
    const struct
    {
        int hostMaximum;
        int scratch; // the larger of 8192 and the host's maximum
    } cases[] = { { 512, 8192 }, { 10000, 10000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostMaximum);
        ProcessorHarness harness (48000.0, c.hostMaximum);

        juce::AudioBuffer<float> fits (2, c.scratch);
        zvvell::test::fillSine (fits, 110.0, 48000.0, 0.4f);
        // Processing overwrites the buffer, so the input is copied first; comparing against it
        // shows that the block was not merely passed through.
        const auto fitsInput = fits;
        EXPECT_EQ (harness.process (fits), 0u);
        EXPECT_FALSE (sameSamples (fits, fitsInput)) << "a block as long as the scratch size is processed";
        EXPECT_GT (harness.processor->inputLevelDb.load(), -20.0f);

        juce::AudioBuffer<float> tooLong (2, c.scratch + 1);
        // Far quieter than the block before: a 0.4 sine has an RMS near -11 dBFS and a 0.01 sine
        // one near -43. The published level must therefore move if the longer block is analysed,
        // and would keep its old value if it were skipped.
        zvvell::test::fillSine (tooLong, 220.0, 48000.0, 0.01f);
        const auto tooLongInput = tooLong;
        const float levelBefore = harness.processor->inputLevelDb.load();
        EXPECT_EQ (harness.process (tooLong), 0u);
        EXPECT_FALSE (sameSamples (tooLong, tooLongInput)) << "one sample longer is processed too";
        EXPECT_NE (harness.processor->inputLevelDb.load(), levelBefore) << "and analysed";
    }
}

TEST (BlockDriver, ALongBlockSoundsExactlyLikeTheSameAudioInBlocksThatFitTheScratch)
{
    constexpr int total = 20000; // two whole slices of 8192 and one of 3616
    const auto bass = zvvell::test::makePluck (41.2, 48000.0, 0.7f, total);

    // Notes inside slices, on a slice's first sample and on the last sample of the block.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.9f), 100);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 4000);
    // Sample 8191 is the last of the first slice and 8192 the first of the second, so an
    // off-by-one in dividing the events would put one of these two in the wrong slice. Likewise
    // 16384 + 9 must arrive as position 9 of the third slice.
    midi.addEvent (juce::MidiMessage::noteOff (1, 40), 8191);
    midi.addEvent (juce::MidiMessage::noteOn (1, 47, 0.8f), 8192);
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, 0.7f), 8200);
    midi.addEvent (juce::MidiMessage::noteOff (1, 47), 16384 + 9);
    midi.addEvent (juce::MidiMessage::noteOn (1, 35, 0.6f), total - 1);

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        LongBlockRun whole (mode), sliced (mode);

        juce::AudioBuffer<float> a (2, total), b (2, total);
        for (auto* buffer : { &a, &b })
        {
            // The right input gets half the level of the left, so the comparison also covers two
            // channels that differ.
            buffer->copyFrom (0, 0, bass.data(), total);
            buffer->copyFrom (1, 0, bass.data(), total, 0.5f);
        }

        EXPECT_EQ (whole.play (a, midi, { total }), 0u) << "the long block allocates nothing";
        // The same 20000 samples as 8192 + 8192 + 3616, the cuts the long block is expected to
        // make internally. With other lengths the comparison could fail on block-rate processing
        // alone.
        sliced.play (b, midi, { 8192, 8192, total - 16384 });

        EXPECT_TRUE (sameSamples (a, b)) << "sample for sample";
        EXPECT_TRUE (zvvell::test::allFinite (a));
        // Equality alone would also hold for two silent tails, so the last 3616 samples must carry
        // sound as well.
        EXPECT_GT (a.getMagnitude (0, 16384, total - 16384), 1.0e-3f) << "the last slice sounds";

        // The next block goes on from where the slices left off.
        juce::AudioBuffer<float> nextA (2, 512), nextB (2, 512);
        // The same input for both runs and no new MIDI: a difference here can only come from state
        // the 20000 samples left behind, such as held notes or a position in the analysis.
        zvvell::test::fillSine (nextA, 55.0, 48000.0, 0.3f);
        zvvell::test::fillSine (nextB, 55.0, 48000.0, 0.3f);
        whole.play (nextA, {}, { 512 });
        sliced.play (nextB, {}, { 512 });
        EXPECT_TRUE (sameSamples (nextA, nextB));
    }
}

// However much MIDI a long block holds, its slices read it where it is: 14,000 events in the
// first 8192 samples of a 16384-sample block are played without allocating, exactly as in blocks
// that fit the scratch.
TEST (BlockDriver, ALongBlockPlaysThousandsOfEventsWithoutAllocating)
{
    constexpr int total = 16384;
    constexpr int pairs = 7000;
    juce::MidiBuffer midi;

    for (int i = 0; i < pairs; ++i)
    {
        const int note = 30 + i % 40;
        // Spreads the pairs evenly over the first slice. The last one, i = 6999, gives 6999 * 8190
        // / 7000 = 8188, with its note-off at 8189, so every pair ends before the held note at
        // 8191. The largest product, about 57 million, fits an int.
        const int position = i * 8190 / pairs;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), position);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), position + 1);
    }

    // Notes 30 to 69 are in use above, 45 among them, but the last of their note-offs comes before
    // this sample, so nothing releases this note. It also brings the count to 14001, just over the
    // bound asserted next.
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, 0.9f), 8191); // held into the second slice
    ASSERT_GT (midi.getNumEvents(), 14000);

    for (int mode : { 1, 2 })
    {
        SCOPED_TRACE (mode);
        LongBlockRun whole (mode), sliced (mode);
        juce::AudioBuffer<float> a (2, total), b (2, total);
        zvvell::test::fillSine (a, 55.0, 48000.0, 0.3f);
        zvvell::test::fillSine (b, 55.0, 48000.0, 0.3f);

        EXPECT_EQ (whole.play (a, midi, { total }), 0u);
        sliced.play (b, midi, { 8192, 8192 });

        EXPECT_TRUE (sameSamples (a, b));
        EXPECT_TRUE (zvvell::test::allFinite (a));
        // Samples 12000 to 15999 lie wholly in the second slice, where no event falls, so a slice
        // that lost the held note or restarted its voices would show here.
        EXPECT_GT (a.getMagnitude (0, 12000, 4000), 0.01f) << "the last note sounds on";
    }
}

// A careless host announces 512 samples and sends 16384, with non-finite samples in it: every
// mode processes it, so nothing non-finite reaches the output and "SYNTH" never plays the bass.
TEST (BlockDriver, NonFiniteSamplesInALongBlockNeverReachTheOutput)
{
    constexpr int total = 16384;
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        ProcessorHarness harness (48000.0, 512);
        harness.setRaw (params::mode, (float) mode);

        juce::AudioBuffer<float> buffer (2, total);
        zvvell::test::fillSine (buffer, 55.0, 48000.0, 0.8f);

        // Touches both channels every 997 samples, the right one sample after the left and with
        // the next value of the three: at i = 0 the left gets NaN at sample 0 and the right
        // +infinity at sample 1. The last i is 15952, so i + ch stays inside the buffer, and the
        // bad values fall in both halves of the block.
        for (int i = 0; i < total; i += 997)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i + ch, hostile[(i / 997 + ch) % 3]);

        EXPECT_EQ (harness.process (buffer), 0u);
        EXPECT_TRUE (zvvell::test::allFinite (buffer));

        if (mode == 1)
            EXPECT_LT (buffer.getMagnitude (0, total), 1.0e-3f) << "no MIDI, so no sound: the bass is not played";
    }
}

TEST (BlockDriver, EmptyBlocksAndBlocksBeforePrepareAreLeftAlone)
{
    ProcessorHarness harness;
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_EQ (harness.process (empty), 0u);

    juce::AudioBuffer<float> noChannels (0, 64);
    EXPECT_EQ (harness.process (noChannels), 0u);

    // Built directly instead of through the harness, so it is never prepared. It must return the
    // audio as it came and leave the published level at its starting value of -90 dB.
    ZVVellAudioProcessor unprepared;
    juce::AudioBuffer<float> buffer (2, 256);
    zvvell::test::fillSine (buffer, 55.0, 48000.0, 0.5f);
    const auto input = buffer;
    juce::MidiBuffer midi;
    unprepared.processBlock (buffer, midi);
    EXPECT_TRUE (sameSamples (buffer, input));
    EXPECT_EQ (unprepared.inputLevelDb.load(), -90.0f);
}

TEST (BlockDriver, AMonoSourceSoundsTheSameOnTheLeftInputAloneAsOnBothInputs)
{
    // The input bus is stereo only. A mono track feeds the left input and leaves the right one
    // silent (Ardour) or copies the source to it (other hosts); a stereo track may be fed on its
    // left side alone. Every case must give the same sound and the same analysis.
    const auto runBlocks = [] (bool rightCopiesLeft, int mode, int engine)
    {
        // Each call starts from a new processor, so the two runs being compared share no history
        // and differ only in what the right input receives.
        ProcessorHarness harness (48000.0, 512);
        harness.setRaw (params::mode, (float) mode);
        harness.setRaw (params::engine, (float) engine);
        std::vector<float> outputs;
        std::size_t allocations = 0;

        for (int block = 0; block < 24; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            const auto bass = zvvell::test::makePluck (55.0, 48000.0, 0.6f, 512);
            buffer.copyFrom (0, 0, bass.data(), 512);

            if (rightCopiesLeft)
                buffer.copyFrom (1, 0, bass.data(), 512);
            else
                buffer.clear (1, 0, 512);

            allocations += harness.process (buffer);

            for (int ch = 0; ch < 2; ++ch)
                outputs.insert (outputs.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
        }

        const auto& p = *harness.processor;
        // Copies the atomics into plain floats so that two runs can be compared as vectors. That
        // comparison is exact, and a NaN in either one would fail it, since NaN never equals
        // itself.
        std::vector<float> published { p.inputLevelDb.load(), p.dynamicRangeDb.load(), p.noiseFloorDb.load(),
                                       p.detectedPitchHz.load(), p.pitchConfidence.load() };

        for (const auto& v : p.waveform)
            published.push_back (v.load());

        for (const auto& v : p.bandLevels)
            published.push_back (v.load());

        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so does
        // not compile in a lambda that returns a pair.
        EXPECT_EQ (allocations, 0u);
        return std::make_pair (outputs, published);
    };

    for (int mode = 0; mode < 3; ++mode)
    {
        for (int engine : { 0, 2, 4 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " engine " << engine);
            const auto leftAlone = runBlocks (false, mode, engine);
            const auto bothSides = runBlocks (true, mode, engine);
            EXPECT_EQ (leftAlone.first, bothSides.first);
            EXPECT_EQ (leftAlone.second, bothSides.second);

            if (mode != 1)
            {
                EXPECT_GT (*std::max_element (leftAlone.first.begin() + 512 * 24, leftAlone.first.end()), 0.01f)
                    << "the right output carries the bass";
            }
        }
    }
}

TEST (BlockDriver, SynthModeStartsFromSilenceWhileTheBassIsStillMeasured)
{
    ProcessorHarness harness;
    harness.setRaw (params::mode, 1.0f);
    juce::MidiBuffer midi;

    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        // At 48 kHz one period of 93.75 Hz is exactly 512 samples, so every block has the same
        // RMS: 0.4 / sqrt (2) is 0.283, or -10.97 dBFS. The start offset keeps the phase
        // continuous for the pitch tracker.
        zvvell::test::fillSine (buffer, 93.75, 48000.0, 0.4f, (long long) block * 512); // whole periods per block
        harness.process (buffer, midi);
        ASSERT_EQ (buffer.getMagnitude (0, 512), 0.0f) << "block " << block;
    }

    EXPECT_NEAR (harness.processor->detectedPitchHz.load(), 93.75f, 0.3f);
    EXPECT_NEAR (harness.processor->inputLevelDb.load(), -10.97f, 0.05f);
}

TEST (BlockDriver, LiveModeReturnsTheMidiUntouched)
{
    ProcessorHarness harness;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 40), 300);
    const auto before = midi;

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    harness.process (buffer, midi);

    // Fatal on purpose: the loop below advances a second iterator in step with the copy, and with
    // fewer events in the returned buffer it would run past the end.
    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto a = midi.cbegin();

    for (const auto event : before)
    {
        EXPECT_EQ ((*a).samplePosition, event.samplePosition);
        EXPECT_EQ ((*a).getMessage().getDescription(), event.getMessage().getDescription());
        ++a;
    }
}

TEST (BlockDriver, InputGainActsOnTheMeasuredCopyOnly)
{
    ProcessorHarness harness;
    harness.setRaw (params::input, 12.0f);
    harness.setRaw (params::mode, 1.0f); // the output starts silent, so only the copy is scaled

    juce::AudioBuffer<float> buffer (2, 512);
    // Whole periods make the block's RMS exact, so the tolerance of 0.05 dB need not allow for a
    // cut-off cycle.
    zvvell::test::fillSine (buffer, 187.5, 48000.0, 0.1f); // two whole periods
    harness.process (buffer);

    // A 0.1 sine is -23.01 dBFS; +12 dB on the copy.
    EXPECT_NEAR (harness.processor->inputLevelDb.load(), -11.01f, 0.05f);
}

TEST (BlockDriver, NoteValidAndPitchWeightFollowTheTracker)
{
    ProcessorHarness harness;
    harness.setRaw (params::tracking, 0.5f);

    // 51200 samples, a little over a second, with continuous phase, so that the tracker has locked
    // on before its results are read.
    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        zvvell::test::fillSine (buffer, 65.4, 48000.0, 0.3f, (long long) block * 512);
        harness.process (buffer);
    }

    const auto& p = *harness.processor;
    EXPECT_TRUE (p.noteValid);
    // With tracking at 0.5 the factor is 0.72 + 0.14 = 0.86, so the weight can pass the 0.8 asked
    // for below only if confidence is above about 93 percent.
    EXPECT_NEAR (p.pitchWeight, juce::jlimit (0.0f, 1.0f, p.pitchConfidence.load() / 100.0f) * (0.72f + 0.28f * 0.5f), 1e-6f);
    EXPECT_GT (p.pitchWeight, 0.8f);

    // A note played under -66 dB is not valid, even while the tracker still holds it.
    juce::AudioBuffer<float> quiet (2, 512);
    // A 0.0007 sine has an RMS of about -66.1 dBFS, only just under the limit. The pitch is
    // unchanged, and the check that a smoothed pitch is still held shows that level alone made the
    // note invalid.
    zvvell::test::fillSine (quiet, 65.4, 48000.0, 0.0007f);
    harness.process (quiet);
    EXPECT_GT (p.smoothedPitchHz, 28.0f);
    EXPECT_FALSE (p.noteValid);
}

TEST (BlockDriver, FloatingPointModeIsRestoredAfterTheBlock)
{
    constexpr unsigned ftzAndDaz = 0x8040;
    const unsigned original = _mm_getcsr();

    // Starts once with both bits clear and once with both set: a block that left them on would
    // pass the second case alone, and one that always cleared them the first.
    for (unsigned before : { original & ~ftzAndDaz, original | ftzAndDaz })
    {
        ProcessorHarness harness;
        juce::AudioBuffer<float> buffer (2, 512);
        zvvell::test::fillSine (buffer, 110.0, 48000.0, 0.5f);

        juce::MidiBuffer midi;
        _mm_setcsr (before);
        harness.processor->processBlock (buffer, midi);
        const unsigned after = _mm_getcsr();

        juce::AudioBuffer<float> tooLong (2, 9000);
        tooLong.clear();
        harness.processor->processBlock (tooLong, midi);
        const unsigned afterGuard = _mm_getcsr();
        // Put back before the checks, so that neither the test framework nor the later tests run
        // in the mode set here.
        _mm_setcsr (original);

        // Only the two mode bits are compared, because the same register also holds exception
        // flags that ordinary arithmetic sets.
        EXPECT_EQ (after & ftzAndDaz, before & ftzAndDaz);
        EXPECT_EQ (afterGuard & ftzAndDaz, before & ftzAndDaz);
    }
}

TEST (BlockDriver, AllocatesNothingInAnyModeEngineOrLayout)
{
    for (auto leftOnly : { false, true }) // a mono track feeds the left input alone
    {
        for (int mode = 0; mode < 3; ++mode)
        {
            for (int engine = 0; engine < 5; ++engine)
            {
                SCOPED_TRACE (testing::Message() << "mode " << mode << " engine " << engine << (leftOnly ? " left input only" : " both inputs"));
                ProcessorHarness harness (44100.0, 512);
                harness.setRaw (params::mode, (float) mode);
                harness.setRaw (params::engine, (float) engine);
                // Learning is switched on so that its work in the audio callback is counted as
                // well.
                harness.processor->startToneLearning();

                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 10);

                // Long enough for the spectrum (every 2048 samples) and the tracker's analyses.
                for (int block = 0; block < 20; ++block)
                {
                    // The buffer and the pluck are allocated here, outside the counted call.
                    // Twenty blocks make 10240 samples, enough for five spectrum steps of 2048.
                    juce::AudioBuffer<float> buffer (2, 512);
                    const auto pluck = zvvell::test::makePluck (55.0, 44100.0, 0.6f, 512);
                    buffer.copyFrom (0, 0, pluck.data(), 512);
                    if (leftOnly)
                        buffer.clear (1, 0, 512);
                    else
                        buffer.copyFrom (1, 0, pluck.data(), 512);
                    ASSERT_EQ (harness.process (buffer, midi), 0u) << "block " << block;
                    ASSERT_TRUE (zvvell::test::allFinite (buffer));
                }
            }
        }
    }
}

TEST (BlockDriver, SampleRateZeroStaysFiniteAndLearnsNothing)
{
    ProcessorHarness harness (0.0, 512);
    harness.processor->startToneLearning();

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        // The signal is made at 48 kHz whatever the processor was told, so it is real audio that
        // meets the zero rate, not silence.
        zvvell::test::fillSine (buffer, 110.0, 48000.0, 0.5f, (long long) block * 512);
        harness.process (buffer);
        ASSERT_TRUE (zvvell::test::allFinite (buffer));
    }

    const auto& p = *harness.processor;
    EXPECT_TRUE (std::isfinite (p.detectedPitchHz.load()));
    EXPECT_TRUE (std::isfinite (p.pitchConfidence.load()));

    for (const auto& v : p.bandLevels)
        EXPECT_TRUE (std::isfinite (v.load()));

    for (const auto& v : p.spectrum)
        EXPECT_TRUE (std::isfinite (v.load()));

    // Learning must stay pending: still active, at zero progress and with no profile ready, even
    // after 20480 samples of usable sound.
    EXPECT_TRUE (p.learning.load());
    EXPECT_FALSE (p.learnedProfileReady.load());
    EXPECT_EQ (p.learnProgress.load(), 0.0f);
}
} // namespace
