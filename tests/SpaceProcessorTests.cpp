#include "engine/SpaceProcessor.h"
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
