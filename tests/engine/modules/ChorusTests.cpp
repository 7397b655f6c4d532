#include "engine/modules/ChorusState.h"
#include "engine/dsp/ModuleMath.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace zvvell::test;
using zvvell::effects::ChorusState;

constexpr double rate = 48000.0;

EngineFrame chorusFrame (float amount, float depthMs, float rateHz = 0.3f)
{
    EngineFrame frame;
    frame.chorusAmount = amount;
    frame.chorusDepthMs = depthMs;
    frame.chorusRateHz = rateHz;
    return frame;
}

// With depth 0 the delay is the fixed 10 ms base: on a mono block an impulse comes back after
// exactly 480 samples, as 0.72 x amount of its part above 155 Hz, and the dry part is untouched.
TEST (Chorus, DepthZeroEchoesTheHighsAtTenMilliseconds)
{
    ChorusState chorus;
    chorus.prepare (rate, 256);

    std::vector<float> impulse (4800, 0.0f);
    impulse[0] = 1.0f;
    const auto out = runInBlocks ({ impulse }, 256, [&] (juce::AudioBuffer<float>& block)
                                  { chorus.process (block, chorusFrame (1.0f, 0.0f)); });

    EXPECT_FLOAT_EQ (out[0][0], 1.0f);
    for (std::size_t i = 1; i < 480; ++i)
        ASSERT_EQ (out[0][i], 0.0f) << "sample " << i;

    // The first echo sample is the impulse minus its one-pole low part; the echo as a whole
    // carries no DC.
    EXPECT_NEAR (out[0][480], 0.72 * std::exp (-2.0 * pi * 155.0 / rate), 1.0e-6);
    double echoSum = 0.0;
    for (std::size_t i = 480; i < out[0].size(); ++i)
        echoSum += out[0][i];
    EXPECT_NEAR (echoSum, 0.0, 0.01);
}

// The wet copy is high-passed at 155 Hz: at the split it is about 3 dB down on the highs.
TEST (Chorus, WetCopyIsHighPassedAt155Hz)
{
    auto wetGainAt = [] (double hz)
    {
        ChorusState chorus;
        chorus.prepare (rate, 512);
        const auto input = sine (hz, rate, 0.5f, 96000);
        const auto out = runInBlocks ({ input }, 512, [&] (juce::AudioBuffer<float>& block)
                                      { chorus.process (block, chorusFrame (1.0f, 0.0f)); });

        std::vector<float> wet (input.size());
        for (std::size_t i = 0; i < wet.size(); ++i)
            wet[i] = out[0][i] - input[i];

        return toneAmplitude (wet, hz, rate, 48000, 48000) / 0.5;
    };

    EXPECT_NEAR (wetGainAt (4000.0), 0.72, 0.01);
    EXPECT_NEAR (wetGainAt (155.0) / 0.72, std::sqrt (0.5), 0.02);
    EXPECT_LT (wetGainAt (20.0) / 0.72, 0.15);
}

// On a stereo block the lows below 155 Hz are folded toward their mono sum by the amount:
// a steady left-only level ends at 1 - amount / 2 on the left and amount / 2 on the right.
TEST (Chorus, LowsFoldToMonoWithAmount)
{
    for (const float amount : { 1.0f, 0.5f, 0.25f })
    {
        SCOPED_TRACE (amount);
        ChorusState chorus;
        chorus.prepare (rate, 512);

        const std::vector<float> left (24000, 1.0f), right (24000, 0.0f);
        const auto out = runInBlocks ({ left, right }, 512, [&] (juce::AudioBuffer<float>& block)
                                      { chorus.process (block, chorusFrame (amount, 3.0f)); });

        EXPECT_NEAR (out[0].back(), 1.0f - amount / 2.0f, 1.0e-4f);
        EXPECT_NEAR (out[1].back(), amount / 2.0f, 1.0e-4f);
    }
}

// The module written out sample by sample from its formulas (the library sine on the LFO phase,
// std::floor and remainders on the line), to hold the block loop against.
struct PlainChorus
{
    explicit PlainChorus (double sampleRate)
        : rate (sampleRate), length (std::max ((int) std::ceil (0.05 * sampleRate) + 2, 4)), line (2, std::vector<float> ((std::size_t) length, 0.0f))
    {
    }

    void process (std::vector<std::vector<float>>& io, std::size_t start, std::size_t count, const EngineFrame& frame)
    {
        const int chans = (int) io.size();
        const double ms = 0.001 * rate;
        const auto split = (float) (1.0 - std::exp (-2.0 * pi * 155.0 / rate));
        const auto depth = (float) (frame.chorusDepthMs * ms);
        const auto base = (float) (10.0 * ms);
        const double step = 2.0 * pi * frame.chorusRateHz / rate;
        const double offsets[2] { chans == 2 ? -0.86f * pi / 2.0 : 0.0, 0.86f * pi / 2.0 };
        const float amount = frame.chorusAmount;

        for (std::size_t n = start; n < start + count; ++n)
        {
            float high[2] {}, delayed[2] {};

            for (int c = 0; c < chans; ++c)
            {
                low[c] += (io[(std::size_t) c][n] - low[c]) * split;
                high[c] = io[(std::size_t) c][n] - low[c];
            }

            const float lowMono = chans == 2 ? (low[0] + low[1]) / 2.0f : low[0];

            for (int c = 0; c < chans; ++c)
            {
                const auto lfo = (float) std::sin (phase + offsets[c]);
                const float delay = std::min ((float) (length - 2), std::max (1.0f, (0.5f + 0.5f * lfo) * depth + base));
                float position = (float) write - delay;
                while (position < 0.0f)
                    position += (float) length;
                const int i = (int) std::floor (position) % length;
                const float frac = position - std::floor (position);
                auto& l = line[(std::size_t) c];
                delayed[c] = l[(std::size_t) i] + frac * (l[(std::size_t) ((i + 1) % length)] - l[(std::size_t) i]);
                l[(std::size_t) write] = high[c];
            }

            for (int c = 0; c < chans; ++c)
                io[(std::size_t) c][n] = low[c] + amount * (lowMono - low[c]) + high[c] + 0.72f * amount * delayed[c];

            phase += step;
            if (phase >= 2.0 * pi)
                phase -= 2.0 * pi * std::floor (phase / (2.0 * pi));

            write = (write + 1) % length;
        }
    }

    double rate;
    int length;
    std::vector<std::vector<float>> line;
    float low[2] {};
    double phase = 0.0;
    int write = 0;
};

// Runs the chorus and a form written out sample by sample side by side over the input in blocks,
// each block with the frame `frameFor` gives for its index; returns the chorus's output and
// leaves the written-out form's in `expected` (a copy of the input to begin with).
template <typename Reference, typename FrameFor>
std::vector<std::vector<float>> runBeside (ChorusState& chorus, Reference& reference, const std::vector<std::vector<float>>& input,
                                           std::vector<std::vector<float>>& expected, int blockSize, FrameFor frameFor)
{
    std::size_t done = 0;
    int blockIndex = 0;
    return runInBlocks (input, blockSize, [&] (juce::AudioBuffer<float>& block)
                        {
                            const auto frame = frameFor (blockIndex++);
                            const auto count = (std::size_t) block.getNumSamples();
                            chorus.process (block, frame);
                            reference.process (expected, done, count, frame);
                            done += count;
                        });
}

struct PlainCase
{
    double sampleRate;
    int channels;
    int blockSize;
    float rateHz;
    float depthMs;
};

class ChorusAgainstPlainFormulas : public ::testing::TestWithParam<PlainCase>
{
};

// Blocks of any length (shorter and longer than the LFO's 64-sample anchor interval), one or two
// channels, slow and fast LFOs and a line so short (at 100 Hz, 7 samples) that every delay is
// clamped, over many passes round the line.
TEST_P (ChorusAgainstPlainFormulas, MatchesSampleBySample)
{
    const auto param = GetParam();
    ChorusState chorus;
    chorus.prepare (param.sampleRate, param.blockSize);
    PlainChorus plain (param.sampleRate);

    const auto length = (std::size_t) (2.0 * param.sampleRate);
    std::vector<std::vector<float>> input;
    for (int c = 0; c < param.channels; ++c)
        input.push_back (noise (length, 0.6f, 30 + c));

    auto expected = input;
    const auto out = runBeside (chorus, plain, input, expected, param.blockSize, [&] (int) { return chorusFrame (0.8f, param.depthMs, param.rateHz); });

    for (int c = 0; c < param.channels; ++c)
        for (std::size_t n = 0; n < length; ++n)
            ASSERT_NEAR (out[(std::size_t) c][n], expected[(std::size_t) c][n], 1.0e-5f) << "channel " << c << ", sample " << n;

    EXPECT_NEAR (chorus.phase, plain.phase, 1.0e-9);
    EXPECT_EQ (chorus.writeIndex, plain.write);
}

INSTANTIATE_TEST_SUITE_P (Cases, ChorusAgainstPlainFormulas,
                          ::testing::Values (PlainCase { 48000.0, 2, 512, 8.0f, 20.0f },
                                             PlainCase { 44100.0, 2, 63, 0.03f, 6.0f },
                                             PlainCase { 44100.0, 1, 65, 3.0f, 20.0f },
                                             PlainCase { 8000.0, 2, 1, 8.0f, 20.0f },
                                             PlainCase { 192000.0, 2, 700, 0.3f, 20.0f },
                                             PlainCase { 100.0, 2, 7, 8.0f, 20.0f },
                                             PlainCase { 100.0, 1, 2, 8.0f, 0.0f }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + (testInfo.param.channels == 2 ? "stereo" : "mono")
                                     + "_block" + std::to_string (testInfo.param.blockSize) + "_lfo" + std::to_string ((int) (testInfo.param.rateHz * 1000.0f)) + "mHz";
                          });

// The two channels' delays sit apart by 2 x 0.86 quarter turns of the LFO: at depth 20 ms the
// left echo of an impulse arrives after about 491.5 samples, the right after about 1429.
TEST (Chorus, StereoChannelsReadAtOpposedLfoOffsets)
{
    ChorusState chorus;
    chorus.prepare (rate, 256);

    std::vector<float> impulse (2400, 0.0f);
    impulse[0] = 1.0f;
    const auto out = runInBlocks ({ impulse, impulse }, 256, [&] (juce::AudioBuffer<float>& block)
                                  { chorus.process (block, chorusFrame (0.5f, 20.0f, 0.03f)); });

    auto echoPeak = [] (const std::vector<float>& channel)
    {
        std::size_t peak = 1;
        for (std::size_t i = 1; i < channel.size(); ++i)
            if (std::abs (channel[i]) > std::abs (channel[peak]))
                peak = i;
        return (double) peak;
    };

    EXPECT_NEAR (echoPeak (out[0]), 491.5, 1.5);
    EXPECT_NEAR (echoPeak (out[1]), 1429.0, 1.5);
}
// The chorus's sample-by-sample form: the formulas one sample at a time, with the LFO sines taken
// as the module takes them (the engine's fast sine of each channel's phase every 64 samples of a
// block, rotated by the step in between), to hold the block loop against bit for bit.
struct SampleBySampleChorus
{
    explicit SampleBySampleChorus (double sampleRate)
        : rate (sampleRate), length (std::max ((int) std::ceil (0.05 * sampleRate) + 2, 4)), line (2, std::vector<float> ((std::size_t) length, 0.0f))
    {
    }

    void process (std::vector<std::vector<float>>& io, std::size_t start, std::size_t count, const EngineFrame& frame)
    {
        using zvvell::effects::fastSin;
        const int chans = (int) io.size();
        const double ms = 0.001 * rate;
        const float split = zvvell::effects::cutoffCoefficient (155.0, rate);
        const auto depth = (float) (frame.chorusDepthMs * ms);
        const auto base = (float) (10.0 * ms);
        const double step = 2.0 * pi * frame.chorusRateHz / rate;
        const double offsets[2] { chans == 2 ? -0.86f * pi / 2.0 : 0.0, 0.86f * pi / 2.0 };
        const float amount = frame.chorusAmount;
        double sines[2] {}, cosines[2] {};

        for (std::size_t n = start; n < start + count; ++n)
        {
            if ((n - start) % 64 == 0)
            {
                for (int c = 0; c < chans; ++c)
                {
                    sines[c] = fastSin (phase + offsets[c]);
                    cosines[c] = fastSin (phase + offsets[c] + pi / 2.0);
                }
            }

            float high[2] {}, delayed[2] {};

            for (int c = 0; c < chans; ++c)
            {
                low[c] += (io[(std::size_t) c][n] - low[c]) * split;
                high[c] = io[(std::size_t) c][n] - low[c];
            }

            const float lowMono = chans == 2 ? (low[0] + low[1]) / 2.0f : low[0];

            for (int c = 0; c < chans; ++c)
            {
                const float delay = zvvell::effects::clampDelay ((0.5f + 0.5f * (float) sines[c]) * depth + base, (float) (length - 2));
                float position = (float) write - delay;
                while (position < 0.0f)
                    position += (float) length;
                const int i = (int) std::floor (position) % length;
                const float frac = position - std::floor (position);
                auto& l = line[(std::size_t) c];
                delayed[c] = l[(std::size_t) i] + frac * (l[(std::size_t) ((i + 1) % length)] - l[(std::size_t) i]);
                l[(std::size_t) write] = high[c];

                const double nextSine = sines[c] * std::cos (step) + cosines[c] * std::sin (step);
                cosines[c] = cosines[c] * std::cos (step) - sines[c] * std::sin (step);
                sines[c] = nextSine;
            }

            for (int c = 0; c < chans; ++c)
                io[(std::size_t) c][n] = low[c] + amount * (lowMono - low[c]) + high[c] + 0.72f * amount * delayed[c];

            phase = zvvell::effects::wrapPhase (phase + step);
            write = (write + 1) % length;
        }

        if (! (std::isfinite (low[0]) && std::isfinite (low[1]) && std::isfinite (phase)))
        {
            *this = SampleBySampleChorus (rate);
        }
    }

    double rate;
    int length;
    std::vector<std::vector<float>> line;
    float low[2] {};
    double phase = 0.0;
    int write = 0;
};

class ChorusAgainstSampleBySample : public ::testing::TestWithParam<PlainCase>
{
};

// The cases above (the stretch loop at ordinary rates, the sample-by-sample loop where the line
// is too short, at 100 Hz) plus rates where the shortest delay only just allows the stretch loop
// (8 kHz: 80 samples) or just does not (6 kHz: 60), with a NaN in the middle of the input.
TEST_P (ChorusAgainstSampleBySample, MatchesBitForBit)
{
    const auto param = GetParam();
    ChorusState chorus;
    chorus.prepare (param.sampleRate, param.blockSize);
    SampleBySampleChorus plain (param.sampleRate);

    const auto length = (std::size_t) (1.5 * param.sampleRate);
    std::vector<std::vector<float>> input;
    for (int c = 0; c < param.channels; ++c)
        input.push_back (noise (length, 0.6f, 60 + c));
    input[0][length / 2] = std::numeric_limits<float>::quiet_NaN();

    auto expected = input;
    const auto out = runBeside (chorus, plain, input, expected, param.blockSize,
                                [&] (int blockIndex) { return chorusFrame (0.2f + 0.2f * (float) (blockIndex % 5), param.depthMs, param.rateHz); });

    for (int c = 0; c < param.channels; ++c)
    {
        const long differs = firstDifferentBits (out[(std::size_t) c], expected[(std::size_t) c]);
        EXPECT_EQ (differs, -1) << "channel " << c << ": " << out[(std::size_t) c][(std::size_t) std::max (differs, 0L)]
                                << " against " << expected[(std::size_t) c][(std::size_t) std::max (differs, 0L)];
    }

    EXPECT_EQ (chorus.phase, plain.phase);
    EXPECT_EQ (chorus.writeIndex, plain.write);
}

INSTANTIATE_TEST_SUITE_P (Cases, ChorusAgainstSampleBySample,
                          ::testing::Values (PlainCase { 48000.0, 2, 512, 8.0f, 20.0f },
                                             PlainCase { 48000.0, 1, 512, 0.3f, 6.0f },
                                             PlainCase { 44100.0, 2, 63, 0.03f, 6.0f },
                                             PlainCase { 44100.0, 1, 65, 3.0f, 20.0f },
                                             PlainCase { 8000.0, 2, 1, 8.0f, 20.0f },
                                             PlainCase { 8000.0, 2, 200, 8.0f, 0.0f },
                                             PlainCase { 6000.0, 2, 200, 8.0f, 20.0f },
                                             PlainCase { 192000.0, 2, 700, 0.3f, 20.0f },
                                             PlainCase { 100.0, 2, 7, 8.0f, 20.0f }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + (testInfo.param.channels == 2 ? "stereo" : "mono")
                                     + "_block" + std::to_string (testInfo.param.blockSize) + "_lfo" + std::to_string ((int) (testInfo.param.rateHz * 1000.0f))
                                     + "mHz_depth" + std::to_string ((int) testInfo.param.depthMs);
                          });
} // namespace
