#include "engine/modules/SpaceProcessor.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace zvvell::test;
using zvvell::effects::SpaceProcessor;

EngineFrame spaceFrame (float amount, float timeMs, float feedback, float spread)
{
    EngineFrame frame;
    frame.spaceAmount = amount;
    frame.spaceTimeMs = timeMs;
    frame.spaceFeedback = feedback;
    frame.spaceSpread = spread;
    return frame;
}

// Undoes the module's output path for one channel: from the added signal
// 0.82 x amount x (wet - lowcut(wet)), through the 145 Hz low cut and the 4200 Hz damping of the
// line, back to the taps that read an impulse written into the line: sum of weight x delta(n - delay).
std::vector<double> recoverTaps (const std::vector<float>& out, const std::vector<float>& in, double sampleRate, float amount)
{
    const double lowCut = 1.0 - std::exp (-2.0 * pi * 145.0 / sampleRate);
    const double damping = 1.0 - std::exp (-2.0 * pi * 4200.0 / sampleRate);
    std::vector<double> taps (out.size());
    double lowCutState = 0.0, previousWet = 0.0;

    for (std::size_t n = 0; n < out.size(); ++n)
    {
        const double highPassed = (double (out[n]) - in[n]) / (0.82 * amount);
        const double wet = highPassed / (1.0 - lowCut) + lowCutState;
        lowCutState += (wet - lowCutState) * lowCut;
        taps[n] = (wet - (1.0 - damping) * previousWet) / damping;
        previousWet = wet;
    }

    return taps;
}

struct TapCase
{
    const char* name;
    int channels;
    int impulseChannel;
    float spread;
    std::map<int, double> expected[2]; // per output channel: delay in samples -> weight
};

class SpaceTaps : public ::testing::TestWithParam<TapCase>
{
};

// At 40 kHz and 25 ms the base delay D is 1000 samples, so the four taps fall on whole samples:
// left hears 0.72 x line0(D) + 0.28 x line1(0.613 D), right 0.72 x line1(1.113 D) + 0.28 x line0(0.731 D).
TEST_P (SpaceTaps, PositionsAndWeightsFromAnImpulse)
{
    const auto& param = GetParam();
    constexpr double sr = 40000.0;
    const float amount = 0.8f;
    SpaceProcessor space;
    space.prepare (sr, 256);

    std::vector<std::vector<float>> input ((std::size_t) param.channels, std::vector<float> (1400, 0.0f));
    input[(std::size_t) param.impulseChannel][0] = 1.0f;
    const auto out = runInBlocks (input, 256, [&] (juce::AudioBuffer<float>& block)
                                  { space.process (block, spaceFrame (amount, 25.0f, 0.0f, param.spread)); });

    for (int c = 0; c < param.channels; ++c)
    {
        SCOPED_TRACE (c);
        const auto taps = recoverTaps (out[(std::size_t) c], input[(std::size_t) c], sr, amount);

        for (std::size_t n = 1; n < taps.size(); ++n)
        {
            const auto found = param.expected[c].find ((int) n);
            const double expected = found != param.expected[c].end() ? found->second : 0.0;
            ASSERT_NEAR (taps[n], expected, 2.0e-3) << "at delay " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, SpaceTaps,
                          ::testing::Values (TapCase { "pingPongLeft", 2, 0, 1.0f, { { { 1000, 0.72 } }, { { 731, 0.28 } } } },
                                             TapCase { "pingPongRight", 2, 1, 1.0f, { { { 613, 0.28 } }, { { 1113, 0.72 } } } },
                                             TapCase { "foldedToMono", 2, 0, 0.0f, { { { 613, 0.14 }, { 1000, 0.36 } }, { { 731, 0.14 }, { 1113, 0.36 } } } },
                                             TapCase { "monoBlock", 1, 0, 0.7f, { { { 613, 0.28 }, { 1000, 0.72 } }, {} } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The module written out sample by sample from its formulas, reading the line with std::floor
// and remainders, to hold the block loop against.
struct PlainSpace
{
    explicit PlainSpace (double rate)
        : sampleRate (rate), length (std::max ((int) std::ceil (0.75 * rate) + 2, 4)), line (2, std::vector<float> ((std::size_t) length, 0.0f))
    {
    }

    float read (int channel, float delay) const
    {
        float position = (float) write - delay;
        while (position < 0.0f)
            position += (float) length;
        const int i = (int) std::floor (position) % length;
        const float frac = position - std::floor (position);
        const auto& l = line[(std::size_t) channel];
        return l[(std::size_t) i] + frac * (l[(std::size_t) ((i + 1) % length)] - l[(std::size_t) i]);
    }

    void process (std::vector<std::vector<float>>& io, std::size_t start, std::size_t count, const EngineFrame& frame)
    {
        const int chans = (int) io.size();
        const float d = (float) (frame.spaceTimeMs * 0.001 * sampleRate);
        const auto maxDelay = (float) (length - 2);
        auto tap = [&] (float delay) { return std::min (maxDelay, std::max (1.0f, delay)); };
        const auto damping = (float) (1.0 - std::exp (-2.0 * pi * std::min (0.45 * sampleRate, 4200.0) / sampleRate));
        const auto lowCut = (float) (1.0 - std::exp (-2.0 * pi * 145.0 / sampleRate));
        const int other = chans == 2 ? 1 : 0;
        const float spread = frame.spaceSpread, feedback = frame.spaceFeedback, amount = frame.spaceAmount;

        for (std::size_t n = start; n < start + count; ++n)
        {
            const float in0 = io[0][n];
            const float in1 = chans == 2 ? io[1][n] : 0.0f;
            const float inOther = chans == 2 ? in1 : in0;
            const float a = read (0, tap (d)), b = read (other, tap (0.613f * d));
            const float c = read (other, tap (1.113f * d)), e = read (0, tap (0.731f * d));
            const float wet[2] { 0.72f * a + 0.28f * b, 0.72f * c + 0.28f * e };
            const float x0 = wet[0] + spread * (wet[1] - wet[0]);
            const float x1 = wet[1] + spread * (wet[0] - wet[1]);
            const float mono = chans == 2 ? (in0 + in1) / 2.0f : in0;
            dampingState[0] += (mono + spread * (in0 - mono) + feedback * x0 - dampingState[0]) * damping;
            dampingState[1] += (mono + spread * (inOther - mono) + feedback * x1 - dampingState[1]) * damping;

            for (int ch = 0; ch < chans; ++ch)
            {
                line[(std::size_t) ch][(std::size_t) write] = dampingState[ch];
                lowCutState[ch] += (wet[ch] - lowCutState[ch]) * lowCut;
                io[(std::size_t) ch][n] += amount * 0.82f * (wet[ch] - lowCutState[ch]);
            }

            write = (write + 1) % length;
        }
    }

    double sampleRate;
    int length;
    std::vector<std::vector<float>> line;
    float dampingState[2] {};
    float lowCutState[2] {};
    int write = 0;
};

struct PlainCase
{
    double sampleRate;
    int channels;
    int blockSize;
    float timeMs;
};

class SpaceAgainstPlainFormulas : public ::testing::TestWithParam<PlainCase>
{
};

// Blocks of any length, one or two channels, and taps from the shortest to the longest (at
// 100 Hz the line holds 77 samples: at 12 ms every tap is held at 1 sample, at 650 ms the longest
// lies at 72.3), over several passes round the line with the settings changing every block.
// The block loop reads the taps of a stretch of samples before it writes any of them, in
// stretches shorter than the shortest tap; the rates give stretches of every size it uses
// (48 kHz: 64 samples; 6 kHz at 12 ms: 40; 2 kHz: 12; 1 kHz and below: none, sample by sample),
// and the result is the same to the bit.
TEST_P (SpaceAgainstPlainFormulas, MatchesSampleBySample)
{
    const auto param = GetParam();
    SpaceProcessor space;
    space.prepare (param.sampleRate, param.blockSize);
    PlainSpace plain (param.sampleRate);

    const auto length = (std::size_t) (3.2 * param.sampleRate);
    std::vector<std::vector<float>> input;
    for (int c = 0; c < param.channels; ++c)
        input.push_back (noise (length, 0.6f, 20 + c));

    auto expected = input;
    int blockIndex = 0;
    const auto out = runInBlocks (input, param.blockSize, [&] (juce::AudioBuffer<float>& block)
                                  {
                                      const float spread = 0.25f * (float) (blockIndex % 5);
                                      const float feedback = 0.82f - 0.1f * (float) (blockIndex % 4);
                                      const auto frame = spaceFrame (0.9f, param.timeMs, feedback, spread);
                                      plain.process (expected, (std::size_t) (blockIndex * param.blockSize), (std::size_t) block.getNumSamples(), frame);
                                      space.process (block, frame);
                                      ++blockIndex;
                                  });

    for (int c = 0; c < param.channels; ++c)
        for (std::size_t n = 0; n < length; ++n)
            ASSERT_NEAR (out[(std::size_t) c][n], expected[(std::size_t) c][n], 1.0e-5f) << "channel " << c << ", sample " << n;

    for (int c = 0; c < param.channels; ++c)
        EXPECT_EQ (firstDifferentBits (out[(std::size_t) c], expected[(std::size_t) c]), -1) << "channel " << c;

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (space.dampingState[c], plain.dampingState[c]);
        EXPECT_EQ (space.lowCutState[c], plain.lowCutState[c]);
    }

    EXPECT_EQ (space.writeIndex, plain.write);

    // The class's own read agrees with the plain one anywhere in the line.
    const auto longest = (float) (plain.length - 2);
    for (int c = 0; c < param.channels; ++c)
        for (const float delay : { 1.0f, 1.25f, 0.5f * longest + 0.3f, longest - 0.5f, longest })
            EXPECT_NEAR (space.readDelaySample (c, delay), plain.read (c, delay), 1.0e-6f) << "channel " << c << ", delay " << delay;
}

INSTANTIATE_TEST_SUITE_P (Cases, SpaceAgainstPlainFormulas,
                          // 100.00002 ms is 4800.001 samples: when the write index is 4800 the
                          // position -0.001 wraps to exactly the line length after rounding.
                          ::testing::Values (PlainCase { 48000.0, 2, 512, 100.00002f },
                                             PlainCase { 48000.0, 2, 512, 180.0f },
                                             PlainCase { 44100.0, 2, 7, 12.0f },
                                             PlainCase { 44100.0, 1, 128, 650.0f },
                                             PlainCase { 8000.0, 2, 1, 333.3f },
                                             PlainCase { 8000.0, 1, 2, 12.0f },
                                             PlainCase { 100.0, 2, 3, 12.0f },
                                             PlainCase { 100.0, 1, 5, 650.0f },
                                             PlainCase { 100.0, 2, 64, 650.0f },
                                             PlainCase { 48000.0, 1, 512, 12.0f },
                                             PlainCase { 44100.0, 2, 100, 650.0f },
                                             PlainCase { 6000.0, 2, 37, 12.0f },
                                             PlainCase { 6000.0, 1, 300, 12.0f },
                                             PlainCase { 2000.0, 2, 64, 12.0f },
                                             PlainCase { 1000.0, 2, 64, 12.0f }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + (testInfo.param.channels == 2 ? "stereo" : "mono")
                                     + "_block" + std::to_string (testInfo.param.blockSize) + "_time" + std::to_string ((int) (testInfo.param.timeMs * 1000.0f)) + "us";
                          });

// With feedback at its maximum (0.82; larger settings are clamped to it) the energy of the tail
// falls from each stretch of 0.75 s to the next once the input stops.
TEST (SpaceProcessor, TailEnergyFallsAtMaximumFeedback)
{
    constexpr double sr = 48000.0;
    constexpr std::size_t window = 36000;

    for (const float timeMs : { 12.0f, 300.0f, 650.0f })
    {
        for (const float spread : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << timeMs << " ms, spread " << spread);
            SpaceProcessor space;
            space.prepare (sr, 512);

            std::vector<std::vector<float>> input { noise (10 * window, 0.5f, 1), noise (10 * window, 0.5f, 2) };
            for (auto& channel : input)
                std::fill (channel.begin() + (std::ptrdiff_t) window, channel.end(), 0.0f);

            const auto out = runInBlocks (input, 512, [&] (juce::AudioBuffer<float>& block)
                                          { space.process (block, spaceFrame (1.0f, timeMs, 5.0f, spread)); });

            double previous = 0.0;
            for (std::size_t w = 1; w < 10; ++w)
            {
                const double energy = std::pow (rms (out[0], w * window, window), 2.0) + std::pow (rms (out[1], w * window, window), 2.0);
                ASSERT_TRUE (std::isfinite (energy));
                if (w > 1)
                {
                    EXPECT_LT (energy, previous) << "stretch " << w;
                }
                previous = energy;
            }
        }
    }
}
} // namespace
