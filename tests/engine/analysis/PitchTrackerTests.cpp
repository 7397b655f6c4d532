#include "engine/analysis/PitchTracker.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using zvvell::effects::PitchTracker;
using zvvell::test::makeNoise;
using zvvell::test::makePluck;
using zvvell::test::makeSine;

constexpr float playingLevelDb = -12.0f;

struct TrackerFixture
{
    explicit TrackerFixture (double rate, float trackingValue = 0.68f) : sampleRate (rate)
    {
        tracking.store (trackingValue);
        tracker.prepare (rate);
    }

    void feed (const std::vector<float>& samples, float levelDb = playingLevelDb, int blockSize = 256)
    {
        for (std::size_t start = 0; start < samples.size(); start += (std::size_t) blockSize)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) blockSize, samples.size() - start);
            tracker.process (samples.data() + start, n, levelDb, tracking);
        }
    }

    // Feeds the signal one decimated sample at a time until the next analysis has run; returns
    // false when the signal ran out first. `position` walks through the signal.
    bool feedUntilNextAnalysis (const std::vector<float>& samples, std::size_t& position, float levelDb = playingLevelDb)
    {
        const auto before = tracker.analysisCount;

        while (position < samples.size() && tracker.analysisCount == before)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) tracker.decimationFactor, samples.size() - position);
            tracker.process (samples.data() + position, n, levelDb, tracking);
            position += (std::size_t) n;
        }

        return tracker.analysisCount != before;
    }

    // Runs one analysis at once over a window holding a sine of the given frequency (the newest
    // of its 1024 decimated samples is what the decimator makes of a few zeros).
    void analyseWindowOf (double frequency)
    {
        const double decimatedRate = sampleRate / tracker.decimationFactor;

        for (int k = 0; k < PitchTracker::ringSize; ++k)
            tracker.pitchRing[(tracker.pitchRingWriteIndex + 1 + k) % PitchTracker::ringSize] =
                0.4f * (float) std::sin (zvvell::test::twoPi * frequency * k / decimatedRate);

        tracker.pitchHopCounter = (int) std::lrint (128.0f + 160.0f * tracking.load()) - 1;
        const std::vector<float> zeros ((std::size_t) tracker.decimationFactor, 0.0f);
        tracker.process (zeros.data(), (int) zeros.size(), playingLevelDb, tracking);
    }

    // Runs the tracker on a steady sine until it holds the note at full stability.
    void holdSine (double frequency, double seconds = 1.0)
    {
        feed (makeSine (frequency, sampleRate, 0.5f, int (seconds * sampleRate)));
    }

    double sampleRate;
    std::atomic<float> tracking;
    PitchTracker tracker;
};

TEST (PitchTracker, TracksSteadySinesAcrossTheBassRangeAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (double frequency : { 41.2, 55.0, 98.0, 146.8, 220.0, 311.1, 400.0 })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz at " << rate);
            TrackerFixture f (rate);
            f.holdSine (frequency, 1.0);

            EXPECT_NEAR (f.tracker.detectedPitchHz.load(), frequency, frequency * 0.002);
            EXPECT_EQ (f.tracker.detectedPitchHz.load(), f.tracker.smoothedPitchHz);
            EXPECT_EQ (f.tracker.pitchStability, 20);
            EXPECT_GT (f.tracker.pitchConfidence.load(), 90.0f);
        }
    }
}

TEST (PitchTracker, DecimatesToAboutTwelveKilohertzWhateverTheRate)
{
    // The decimated rate, and with it the lag range, is the same at 48 and 96 kHz: a 96 kHz run
    // reads the same pitch as a 48 kHz run.
    const struct
    {
        double rate;
        int factor;
    } cases[] = { { 44100.0, 4 }, { 48000.0, 4 }, { 96000.0, 8 }, { 192000.0, 16 }, { 8000.0, 2 } };

    for (const auto& c : cases)
    {
        PitchTracker tracker;
        tracker.prepare (c.rate);
        EXPECT_EQ (tracker.decimationFactor, c.factor) << c.rate;
    }

    TrackerFixture at48 (48000.0), at96 (96000.0);
    at48.holdSine (73.4, 0.8);
    at96.holdSine (73.4, 0.8);
    EXPECT_NEAR (at48.tracker.detectedPitchHz.load(), at96.tracker.detectedPitchHz.load(), 0.02);
}

TEST (PitchTracker, FollowsPluckedStringsThroughTheirDecay)
{
    // A plucked, decaying, harmonic-rich note whose fundamental is weaker than its second
    // harmonic, and fades faster still: the tracker holds the fundamental, never its octave.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (double frequency : { 41.2, 55.0, 82.4, 110.0, 196.0, 392.0 })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz at " << rate);
            TrackerFixture f (rate);
            const auto pluck = makePluck (frequency, rate, 0.8f, int (2.0 * rate), 2.5);

            std::size_t position = 0;
            int heldAnalyses = 0;
            float lowest = std::numeric_limits<float>::max(), highest = 0.0f;

            while (f.feedUntilNextAnalysis (pluck, position))
            {
                if (position < (std::size_t) (0.3 * rate))
                    continue; // the attack and the first commit

                const float detected = f.tracker.detectedPitchHz.load();
                EXPECT_EQ (detected, f.tracker.smoothedPitchHz);
                lowest = std::min (lowest, detected);
                highest = std::max (highest, detected);
                ++heldAnalyses;
            }

            EXPECT_GT (heldAnalyses, 20);
            EXPECT_NEAR (lowest, frequency, frequency * 0.01);
            EXPECT_NEAR (highest, frequency, frequency * 0.01);
            EXPECT_EQ (f.tracker.pitchStability, 20);
        }
    }
}

TEST (PitchTracker, FirstNoteAfterSilenceIsACandidateThenCommittedByTheNextAgreeingAnalysis)
{
    TrackerFixture f (44100.0);
    const auto tone = makeSine (41.2, 44100.0, 0.5f, 44100);
    std::size_t position = 0;

    // Analyses over a ring still half silent may read nothing; wait for the first accepted one.
    while (f.tracker.candidateCount == 0)
    {
        ASSERT_TRUE (f.feedUntilNextAnalysis (tone, position));
        EXPECT_EQ (f.tracker.detectedPitchHz.load(), 0.0f);
    }

    EXPECT_EQ (f.tracker.candidateCount, 1);
    EXPECT_NEAR (f.tracker.candidatePitchHz, 41.2f, 0.5f);
    EXPECT_EQ (f.tracker.smoothedPitchHz, 0.0f);
    EXPECT_EQ (f.tracker.pitchStability, 0);

    const float candidate = f.tracker.candidatePitchHz;
    ASSERT_TRUE (f.feedUntilNextAnalysis (tone, position));

    // Committed with the jump update: stability 2, the pitch straight to the confirmed candidate.
    EXPECT_EQ (f.tracker.pitchStability, 2);
    EXPECT_EQ (f.tracker.candidateCount, 0);
    EXPECT_EQ (f.tracker.candidatePitchHz, 0.0f);
    EXPECT_NEAR (f.tracker.smoothedPitchHz, candidate, 0.5f);
    EXPECT_NEAR (f.tracker.smoothedPitchHz, 41.2f, 0.2f);
    EXPECT_EQ (f.tracker.detectedPitchHz.load(), f.tracker.smoothedPitchHz);

    // Every further close analysis adds one, up to 20.
    for (int expected = 3; expected <= 20; ++expected)
    {
        ASSERT_TRUE (f.feedUntilNextAnalysis (tone, position));
        EXPECT_EQ (f.tracker.pitchStability, expected);
    }

    ASSERT_TRUE (f.feedUntilNextAnalysis (tone, position));
    EXPECT_EQ (f.tracker.pitchStability, 20);
}

TEST (PitchTracker, AJumpToAnotherNoteNeedsTwoAgreeingAnalyses)
{
    TrackerFixture f (48000.0);
    // A2 to D3, a fourth up. (For a steady sine, a jump of a fifth up from a held note reads the
    // new note's lower octave: both periods fit the sine exactly, and the continuity bonus goes
    // to the one nearer the held note.)
    f.holdSine (110.0);
    ASSERT_NEAR (f.tracker.detectedPitchHz.load(), 110.0f, 0.2f);

    const auto fourth = makeSine (146.8, 48000.0, 0.5f, 48000);
    std::size_t position = 0;
    int pendingBefore = 0;
    float candidateBefore = 0.0f;

    // Each analysis after the switch keeps the old note until one confirms the candidate that
    // the analysis before it made; that one commits the new note with the jump update.
    while (std::abs (f.tracker.detectedPitchHz.load() - 110.0f) < 1.0f)
    {
        pendingBefore = f.tracker.candidateCount;
        candidateBefore = f.tracker.candidatePitchHz;
        ASSERT_TRUE (f.feedUntilNextAnalysis (fourth, position));
    }

    EXPECT_EQ (pendingBefore, 1);
    EXPECT_NEAR (candidateBefore, 146.8f, 2.0f);
    EXPECT_EQ (f.tracker.pitchStability, 2);
    EXPECT_NEAR (f.tracker.lastStablePitchHz, 146.8f, 1.5f);
    EXPECT_NEAR (f.tracker.detectedPitchHz.load(), 110.0f + (0.84f - 0.22f * 0.68f) * (f.tracker.lastStablePitchHz - 110.0f), 0.5f);
    EXPECT_LT (position, (std::size_t) 48000 / 4) << "the new note takes over within a quarter second";

    f.feed (std::vector<float> (fourth.begin() + (long) position, fourth.end()));
    EXPECT_NEAR (f.tracker.detectedPitchHz.load(), 146.8f, 0.3f);
    EXPECT_EQ (f.tracker.pitchStability, 20);
}

TEST (PitchTracker, AHeldNoteResistsTheOctaveAbove)
{
    // A confident held note and a signal that is periodic at its octave: the continuity rule
    // keeps reading the held note (its period is also a period of the octave).
    TrackerFixture f (44100.0);
    f.holdSine (100.0);
    ASSERT_EQ (f.tracker.pitchStability, 20);

    f.feed (makeSine (200.0, 44100.0, 0.5f, 22050));
    EXPECT_NEAR (f.tracker.detectedPitchHz.load(), 100.0f, 0.2f);
    EXPECT_EQ (f.tracker.pitchStability, 20);
    EXPECT_EQ (f.tracker.candidateCount, 0);
}

TEST (PitchTracker, AStrayOctaveReadingIsOnlyACandidateAndTheHeldNoteContinues)
{
    TrackerFixture f (48000.0);
    const auto tone = makeSine (100.0, 48000.0, 0.5f, 48000);
    std::size_t position = 0;

    // Just committed (stability 2), so the next analysis picks the first strong peak.
    while (f.tracker.pitchStability < 2)
        ASSERT_TRUE (f.feedUntilNextAnalysis (tone, position));

    const float held = f.tracker.detectedPitchHz.load();
    ASSERT_NEAR (held, 100.0f, 0.5f);

    // Make the next decimated sample run an analysis over a window that reads the octave above.
    const auto analyses = f.tracker.analysisCount;
    f.analyseWindowOf (200.0);
    ASSERT_EQ (f.tracker.analysisCount, analyses + 1);

    EXPECT_EQ (f.tracker.candidateCount, 1);
    EXPECT_NEAR (f.tracker.candidatePitchHz, 200.0f, 2.0f);
    EXPECT_EQ (f.tracker.detectedPitchHz.load(), held);
    EXPECT_EQ (f.tracker.pitchStability, 1);

    // The held note again: the candidate is dropped and the note carries on.
    f.analyseWindowOf (100.0);
    ASSERT_EQ (f.tracker.analysisCount, analyses + 2);

    EXPECT_EQ (f.tracker.candidateCount, 0);
    EXPECT_EQ (f.tracker.candidatePitchHz, 0.0f);
    EXPECT_EQ (f.tracker.pitchStability, 2);
    EXPECT_NEAR (f.tracker.detectedPitchHz.load(), 100.0f, 0.5f);
}

TEST (PitchTracker, RejectsPitchesOutsideTheBassRange)
{
    // 27 Hz lies under the lowest pitch; its period does not fit the lag range.
    TrackerFixture f (44100.0);
    f.holdSine (27.0, 1.5);
    EXPECT_EQ (f.tracker.detectedPitchHz.load(), 0.0f);
    EXPECT_EQ (f.tracker.pitchStability, 0);
    EXPECT_EQ (f.tracker.candidateCount, 0);
}

TEST (PitchTracker, AHeldNoteSurvivesAsManyUnreliableReadingsAsItsStability)
{
    TrackerFixture f (44100.0);
    f.holdSine (100.0);
    ASSERT_EQ (f.tracker.pitchStability, 20);
    const float held = f.tracker.detectedPitchHz.load();

    // Loud noise has no period: once the note has left the window (1024 decimated samples, about
    // 93 ms), every analysis is a rejection.
    const auto noise = makeNoise (0.5f, 44100 * 2);
    std::size_t position = 4410 * 3 / 2;
    f.feed (std::vector<float> (noise.begin(), noise.begin() + (long) position));

    const int stabilityLeft = f.tracker.pitchStability;
    ASSERT_GT (stabilityLeft, 10);

    for (int expected = stabilityLeft - 1; expected >= 0; --expected)
    {
        const float detectedBefore = f.tracker.detectedPitchHz.load();
        const float confidenceBefore = f.tracker.pitchConfidence.load();
        ASSERT_TRUE (f.feedUntilNextAnalysis (noise, position));

        ASSERT_EQ (f.tracker.pitchStability, expected);
        EXPECT_EQ (f.tracker.candidateCount, 0);
        EXPECT_FLOAT_EQ (f.tracker.pitchConfidence.load(), 0.86f * confidenceBefore);
        EXPECT_EQ (f.tracker.detectedPitchHz.load(), expected > 0 ? detectedBefore : 0.0f) << expected;
    }

    EXPECT_NEAR (held, 100.0f, 0.2f);
    EXPECT_EQ (f.tracker.smoothedPitchHz, 0.0f);
    EXPECT_EQ (f.tracker.lastStablePitchHz, 0.0f);
}

TEST (PitchTracker, SilenceDropsTheNoteAtTheNextAnalysis)
{
    TrackerFixture f (48000.0);
    f.holdSine (82.4);
    ASSERT_GT (f.tracker.detectedPitchHz.load(), 0.0f);
    const float confidence = f.tracker.pitchConfidence.load();

    // A level under -72 dB counts as silence even while the ring still holds the note.
    const std::vector<float> quiet (48000, 0.0f);
    std::size_t position = 0;
    ASSERT_TRUE (f.feedUntilNextAnalysis (quiet, position, -90.0f));

    EXPECT_EQ (f.tracker.detectedPitchHz.load(), 0.0f);
    EXPECT_EQ (f.tracker.smoothedPitchHz, 0.0f);
    EXPECT_EQ (f.tracker.lastStablePitchHz, 0.0f);
    EXPECT_EQ (f.tracker.pitchStability, 0);
    EXPECT_EQ (f.tracker.candidateCount, 0);
    EXPECT_FLOAT_EQ (f.tracker.pitchConfidence.load(), 0.72f * confidence);

    // Digital silence at a "playing" level: the window's energy runs out and the same happens.
    TrackerFixture g (48000.0);
    g.holdSine (82.4);
    g.feed (quiet);
    EXPECT_EQ (g.tracker.detectedPitchHz.load(), 0.0f);
    EXPECT_EQ (g.tracker.pitchStability, 0);
}

TEST (PitchTracker, TrackingSetsHowOftenTheWindowIsAnalysed)
{
    // One second at 44.1 kHz is 11025 decimated samples; the first analysis needs a full ring of
    // 1024 and a hop, then one per hop: 128 decimated samples at tracking 0, 288 at tracking 1.
    const struct
    {
        float tracking;
        std::uint32_t analyses;
    } cases[] = { { 0.0f, (11025 - 1023) / 128 }, { 0.68f, (11025 - 1023) / 237 }, { 1.0f, (11025 - 1023) / 288 } };

    for (const auto& c : cases)
    {
        TrackerFixture f (44100.0, c.tracking);
        f.holdSine (100.0, 1.0);
        EXPECT_EQ (f.tracker.analysisCount, c.analyses) << c.tracking;
    }
}

TEST (PitchTracker, PrepareForgetsTheNote)
{
    TrackerFixture f (44100.0);
    f.holdSine (110.0);
    ASSERT_GT (f.tracker.detectedPitchHz.load(), 0.0f);

    f.tracker.prepare (48000.0);
    EXPECT_EQ (f.tracker.detectedPitchHz.load(), 0.0f);
    EXPECT_EQ (f.tracker.pitchConfidence.load(), 0.0f);
    EXPECT_EQ (f.tracker.smoothedPitchHz, 0.0f);
    EXPECT_EQ (f.tracker.pitchStability, 0);
    EXPECT_EQ (f.tracker.pitchRingCount, 0);

    // And tracks from scratch at the new rate.
    f.sampleRate = 48000.0;
    f.holdSine (110.0);
    EXPECT_NEAR (f.tracker.detectedPitchHz.load(), 110.0f, 0.2f);
}

TEST (PitchTracker, ANonFiniteSampleLeavesNoTraceInTheTracker)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        TrackerFixture f (44100.0);
        auto tone = makeSine (98.0, 44100.0, 0.5f, 44100 * 2);
        tone[30000] = bad;
        f.feed (tone);

        EXPECT_TRUE (std::isfinite (f.tracker.decimatorLowPass));
        EXPECT_TRUE (std::isfinite (f.tracker.decimatorSum));

        for (float v : f.tracker.pitchRing)
            ASSERT_TRUE (std::isfinite (v));

        EXPECT_NEAR (f.tracker.detectedPitchHz.load(), 98.0f, 0.2f);
        EXPECT_TRUE (std::isfinite (f.tracker.pitchConfidence.load()));
    }
}
// The sum of each window, taken ahead as the samples arrive, changes no result: a tracker that
// takes them and one made to add up every window at its analysis (its window sums dropped
// before each block) agree to the bit after every block, on plucks, noise, silence, a window
// whose energy overflows and a tracking that moves, at three rates and two block sizes; with a
// steady tracking nearly every analysis reads a sum taken ahead.
TEST (PitchTracker, WindowSumsTakenAheadChangeNoResult)
{
    const auto bitsOf = [] (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        return bits;
    };

    const struct
    {
        double rate;
        int blockSize;
        bool movingTracking;
    } cases[] = { { 44100.0, 128, false }, { 48000.0, 512, false }, { 96000.0, 128, false }, { 48000.0, 128, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.blockSize << (c.movingTracking ? ", moving tracking" : ""));
        const int second = (int) c.rate;
        auto input = makePluck (55.0, c.rate, 0.6f, 2 * second);
        const auto noise = makeNoise (0.3f, second, 5u);
        const auto higher = makePluck (98.0, c.rate, 0.4f, second);
        input.insert (input.end(), noise.begin(), noise.end());
        input.insert (input.end(), (std::size_t) second, 0.0f);
        input.insert (input.end(), higher.begin(), higher.end());

        for (int i = 0; i < second / 2; ++i)
            input.push_back (3.0e19f * higher[(std::size_t) i]);

        input.insert (input.end(), higher.begin(), higher.end());

        TrackerFixture ahead (c.rate), plain (c.rate);
        std::mt19937 generator (9);
        std::uniform_real_distribution<float> trackingValue (0.0f, 1.0f);

        for (std::size_t start = 0; start + (std::size_t) c.blockSize <= input.size(); start += (std::size_t) c.blockSize)
        {
            if (c.movingTracking && (start / (std::size_t) c.blockSize) % 3 == 0)
            {
                const float t = trackingValue (generator);
                ahead.tracking.store (t);
                plain.tracking.store (t);
            }

            const float level = start >= (std::size_t) (3 * second) && start < (std::size_t) (4 * second) ? -100.0f : playingLevelDb;
            std::fill (std::begin (plain.tracker.windowSumStarts), std::end (plain.tracker.windowSumStarts), std::int64_t { -1 });
            ahead.tracker.process (input.data() + start, c.blockSize, level, ahead.tracking);
            plain.tracker.process (input.data() + start, c.blockSize, level, plain.tracking);

            const auto& a = ahead.tracker;
            const auto& p = plain.tracker;
            ASSERT_EQ (a.analysisCount, p.analysisCount);
            ASSERT_EQ (bitsOf (a.detectedPitchHz.load()), bitsOf (p.detectedPitchHz.load())) << "sample " << start;
            ASSERT_EQ (bitsOf (a.pitchConfidence.load()), bitsOf (p.pitchConfidence.load())) << "sample " << start;
            ASSERT_EQ (bitsOf (a.candidatePitchHz), bitsOf (p.candidatePitchHz)) << "sample " << start;
            ASSERT_EQ (a.pitchStability, p.pitchStability) << "sample " << start;
            ASSERT_EQ (a.candidateCount, p.candidateCount) << "sample " << start;

            for (int lag = 0; lag < PitchTracker::maxLagCount; ++lag)
                ASSERT_EQ (bitsOf (a.pitchAutocorrelation[lag]), bitsOf (p.pitchAutocorrelation[lag])) << "sample " << start << ", lag " << lag;
        }

        EXPECT_EQ (plain.tracker.windowSumsTakenAhead, 0u);

        if (c.movingTracking)
            EXPECT_GT (ahead.tracker.windowSumsTakenAhead, 0u);
        else
            EXPECT_GE (ahead.tracker.windowSumsTakenAhead + 8, ahead.tracker.analysisCount);
    }
}
} // namespace
