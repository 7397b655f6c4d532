#include "engine/modules/ChorusState.h"
#include "engine/modules/DriveState.h"
#include "engine/modules/EnvelopeFilterState.h"
#include "engine/modules/GraphicEq.h"
#include "engine/modules/OctaverState.h"
#include "engine/modules/SpaceProcessor.h"
#include "engine/modules/SynthLayerState.h"
#include "support/AllocationDetector.h"
#include "support/ModuleSignals.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

// What every effect module shares: the skip rule, recovery from non-finite samples, safety
// against non-finite settings, and no allocation while processing.
namespace
{
using namespace zvvell::test;
using namespace zvvell::effects;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A frame with every module at full amount and its other settings busy.
EngineFrame fullFrame()
{
    EngineFrame frame;
    frame.octaverAmount = frame.driveAmount = frame.filterAmount = 1.0f;
    frame.chorusAmount = frame.synthLayerAmount = frame.spaceAmount = 1.0f;
    frame.driveGain = 6.0f;
    frame.driveEdge = 0.4f;
    frame.filterDepth = 0.6f;
    frame.chorusDepthMs = 8.0f;
    frame.synthHarmonic = 0.5f;
    frame.spaceTimeMs = 40.0f;
    frame.spaceFeedback = 0.6f;
    return frame;
}

struct Module
{
    virtual ~Module() = default;
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    // Processes with fullFrame(), the module's own amount replaced by `amount`.
    virtual void process (juce::AudioBuffer<float>& buffer, float amount, const EngineFrame& base) = 0;
    void process (juce::AudioBuffer<float>& buffer, float amount) { process (buffer, amount, fullFrame()); }
};

template <typename State, float EngineFrame::*amountField, bool pitched>
struct ModuleOf : Module
{
    void prepare (double sampleRate, int maximumBlockSize) override { state.prepare (sampleRate, maximumBlockSize); }

    void process (juce::AudioBuffer<float>& buffer, float amount, const EngineFrame& base) override
    {
        auto frame = base;
        frame.*amountField = amount;

        if constexpr (pitched)
            state.process (buffer, frame, 110.0f, true, 0.9f);
        else
            state.process (buffer, frame);
    }

    State state;
};

// The graphic EQ has no amount: it is always on.
struct EqModule : Module
{
    void prepare (double sampleRate, int) override
    {
        sampleRate_ = sampleRate;
        eq.resetState();
        eq.updateCoefficients (sampleRate, { 9.0f, -6.0f, 4.0f, -3.0f, 12.0f });
    }

    void process (juce::AudioBuffer<float>& buffer, float, const EngineFrame&) override
    {
        eq.updateCoefficients (sampleRate_, { 9.0f, -6.0f, 4.0f, -3.0f, 12.0f });
        eq.process (buffer);
    }

    GraphicEq eq;
    double sampleRate_ = 0.0;
};

struct NamedModule
{
    const char* name;
    std::function<std::unique_ptr<Module>()> make;
    bool hasAmount = true;
};

std::vector<NamedModule> allModules()
{
    return { { "octaver", [] { return std::make_unique<ModuleOf<OctaverState, &EngineFrame::octaverAmount, true>>(); } },
             { "drive", [] { return std::make_unique<ModuleOf<DriveState, &EngineFrame::driveAmount, false>>(); } },
             { "filter", [] { return std::make_unique<ModuleOf<EnvelopeFilterState, &EngineFrame::filterAmount, false>>(); } },
             { "chorus", [] { return std::make_unique<ModuleOf<ChorusState, &EngineFrame::chorusAmount, false>>(); } },
             { "synthLayer", [] { return std::make_unique<ModuleOf<SynthLayerState, &EngineFrame::synthLayerAmount, true>>(); } },
             { "space", [] { return std::make_unique<ModuleOf<SpaceProcessor, &EngineFrame::spaceAmount, false>>(); } },
             { "graphicEq", [] { return std::make_unique<EqModule>(); }, false } };
}

std::string moduleName (const ::testing::TestParamInfo<NamedModule>& info)
{
    return info.param.name;
}

// A stereo stretch of blocks: noise for `noisyBlocks`, then silence.
std::vector<juce::AudioBuffer<float>> blocks (int count, int noisyBlocks, juce::int64 seed)
{
    std::vector<juce::AudioBuffer<float>> result;
    const auto left = noise ((std::size_t) (count * blockSize), 0.4f, seed);
    const auto right = noise ((std::size_t) (count * blockSize), 0.4f, seed + 100);

    for (int b = 0; b < count; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();

        if (b < noisyBlocks)
        {
            block.copyFrom (0, 0, left.data() + b * blockSize, blockSize);
            block.copyFrom (1, 0, right.data() + b * blockSize, blockSize);
        }

        result.push_back (std::move (block));
    }

    return result;
}

class EveryModule : public ::testing::TestWithParam<NamedModule>
{
};

class EveryModuleWithAmount : public ::testing::TestWithParam<NamedModule>
{
};

// A module at amount <= 0.00001 (or a negative or NaN amount, which clamps to 0) leaves the
// block untouched and its state as it was: the blocks after the skipped ones come out exactly
// as if the skipped stretch had never been played, tail included.
TEST_P (EveryModuleWithAmount, SkippedModuleKeepsStateAndResumes)
{
    for (const float skipAmount : { 0.0f, 0.00001f, -0.5f, nan })
    {
        SCOPED_TRACE (skipAmount);
        auto skipping = GetParam().make();
        auto continuous = GetParam().make();
        skipping->prepare (rate, blockSize);
        continuous->prepare (rate, blockSize);

        auto played = blocks (24, 8, 11);
        auto reference = blocks (24, 8, 11);
        auto skipped = blocks (4, 4, 99);

        for (int b = 0; b < 8; ++b)
        {
            skipping->process (played[(std::size_t) b], 1.0f);
            continuous->process (reference[(std::size_t) b], 1.0f);
        }

        for (auto& block : skipped)
        {
            juce::AudioBuffer<float> untouched (block);
            skipping->process (block, skipAmount);
            ASSERT_TRUE (sameSamples (block, untouched));
        }

        double resumedEnergy = 0.0;
        for (int b = 8; b < 24; ++b)
        {
            skipping->process (played[(std::size_t) b], 1.0f);
            continuous->process (reference[(std::size_t) b], 1.0f);
            ASSERT_TRUE (sameSamples (played[(std::size_t) b], reference[(std::size_t) b])) << "block " << b;
            resumedEnergy += played[(std::size_t) b].getRMSLevel (0, 0, blockSize);
        }

        EXPECT_GT (resumedEnergy, 0.0) << "the resumed blocks carry the module's memory";
    }
}

// A NaN or infinite input sample spoils at most its own block: the module's state recovers, and
// the blocks after it come out exactly as from a freshly prepared module.
TEST_P (EveryModule, NonFiniteSampleDoesNotPoisonLaterBlocks)
{
    for (const float bad : { nan, inf, -inf })
    {
        for (const int badChannel : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << bad << " on channel " << badChannel);
            auto hit = GetParam().make();
            auto fresh = GetParam().make();
            hit->prepare (rate, blockSize);
            fresh->prepare (rate, blockSize);

            // Noise, then a second of silence (long enough for the EQ's untouched channel to
            // settle to zero), then the bad sample.
            auto first = blocks (108, 8, 21);
            first.back().setSample (badChannel, 100, bad);

            for (auto& block : first)
                hit->process (block, 1.0f);

            auto later = blocks (12, 6, 31);
            auto laterReference = blocks (12, 6, 31);

            for (std::size_t b = 0; b < later.size(); ++b)
            {
                hit->process (later[b], 1.0f);
                fresh->process (laterReference[b], 1.0f);
                ASSERT_TRUE (allFinite (later[b])) << "block " << b;
                ASSERT_TRUE (sameSamples (later[b], laterReference[b])) << "block " << b;
            }
        }
    }
}

// Any non-finite setting in the frame or in the tracker's values leaves every output finite
// and every delay-line read inside its line (the sanitizer build checks the reads).
TEST_P (EveryModule, NonFiniteSettingsStayInRange)
{
    const std::vector<float EngineFrame::*> fields {
        &EngineFrame::octaveRatio, &EngineFrame::driveEdge, &EngineFrame::driveGain, &EngineFrame::driveLowKeep,
        &EngineFrame::filterBase, &EngineFrame::filterDepth, &EngineFrame::filterResonance,
        &EngineFrame::chorusRateHz, &EngineFrame::chorusDepthMs, &EngineFrame::synthWaveMix,
        &EngineFrame::synthHarmonic, &EngineFrame::synthLowPassHz, &EngineFrame::synthRatio,
        &EngineFrame::spaceTimeMs, &EngineFrame::spaceFeedback, &EngineFrame::spaceSpread
    };

    for (const float bad : { nan, inf, -inf })
    {
        for (const auto field : fields)
        {
            auto module = GetParam().make();
            module->prepare (rate, blockSize);
            auto frame = fullFrame();
            frame.*field = bad;

            for (auto& block : blocks (6, 6, 41))
            {
                module->process (block, 1.0f, frame);
                ASSERT_TRUE (allFinite (block));
            }
        }
    }
}

// Processing allocates nothing, on stereo and mono blocks of any size up to the prepared one.
TEST_P (EveryModule, ProcessingDoesNotAllocate)
{
    auto module = GetParam().make();
    module->prepare (rate, blockSize);
    auto stereo = blocks (4, 4, 51);
    juce::AudioBuffer<float> mono (1, 100);
    mono.copyFrom (0, 0, stereo[0], 0, 0, 100);

    const auto allocations = countAllocations ([&]
                                               {
                                                   for (auto& block : stereo)
                                                       module->process (block, 1.0f);
                                                   module->process (mono, 1.0f);
                                                   module->process (stereo[0], 0.0f);
                                               });
    EXPECT_EQ (allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P (Modules, EveryModule, ::testing::ValuesIn (allModules()), moduleName);

std::vector<NamedModule> modulesWithAmount()
{
    auto modules = allModules();
    modules.erase (std::remove_if (modules.begin(), modules.end(), [] (const auto& m) { return ! m.hasAmount; }), modules.end());
    return modules;
}

INSTANTIATE_TEST_SUITE_P (Modules, EveryModuleWithAmount, ::testing::ValuesIn (modulesWithAmount()), moduleName);

// The pitch-tracked modules take the tracker's values as plain numbers: non-finite ones count
// as no pitch and no weight.
TEST (PitchTrackedModules, NonFiniteTrackerValuesAreSilent)
{
    OctaverState octaver;
    SynthLayerState synth;
    octaver.prepare (rate, blockSize);
    synth.prepare (rate, blockSize);

    for (const float bad : { nan, inf })
    {
        for (auto& block : blocks (8, 8, 61))
        {
            octaver.process (block, fullFrame(), bad, true, bad);
            synth.process (block, fullFrame(), bad, true, bad);
            ASSERT_TRUE (allFinite (block));
        }
    }

    EXPECT_FLOAT_EQ (octaver.weight, 0.0f);
    EXPECT_FLOAT_EQ (synth.weight, 0.0f);
}
} // namespace
