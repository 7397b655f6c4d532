#include "engine/dsp/LaneMath.h"
#include "engine/personality/VellPersonalityProcessor.h"
#include "support/PlainPersonalityStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

// The stage runs its samples in chunked passes, with the tanh curves four at a time. These tests
// hold it to the plain sample-by-sample form: bit for bit when the plain form uses the same
// four-lane tanh, and within a stated bound when it uses the library-based fastTanh.
namespace
{
using zvvell::effects::PersonalityFrame;
using zvvell::effects::VellPersonalityProcessor;
using zvvell::test::PlainPersonalityStage;

constexpr double pi = 3.14159265358979323846;

float laneTanh (float x) { return zvvell::effects::tanhLanes (zvvell::effects::splatLanes (x))[0]; }
float libraryTanh (float x) { return zvvell::effects::fastTanh (x); }

struct PlainFormCase
{
    const char* name;
    std::vector<int> engines;      // one per block, repeated
    int numChannels;
    double sampleRate;
    float texture, weight, motion, chaos, space;
    bool noteValid;
    bool learnedProfileReady;
    bool darkSpectrum;             // live bands with the lows well above the highs (tilt on), else silent bands (tilt off)
};

const PlainFormCase plainFormCases[] = {
    { "TEQUILA stereo", { 0 }, 2, 48000.0, 0.5f, 0.55f, 0.25f, 0.55f, 0.2f, true, false, true },
    { "AI MENTOR stereo", { 1 }, 2, 48000.0, 0.5f, 0.55f, 0.25f, 0.55f, 0.2f, true, false, true },
    { "JOKER stereo", { 2 }, 2, 48000.0, 0.5f, 0.55f, 0.25f, 0.55f, 0.2f, true, false, true },
    { "FUTURE ADVISER stereo", { 3 }, 2, 48000.0, 0.5f, 0.55f, 0.25f, 0.55f, 0.2f, true, false, true },
    { "N.I.N.A. stereo, learned", { 4 }, 2, 48000.0, 0.5f, 0.55f, 0.25f, 0.55f, 0.2f, true, true, true },
    { "TEQUILA mono, macros at 1", { 0 }, 1, 48000.0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, false, false, false },
    { "AI MENTOR mono, macros at 0", { 1 }, 1, 44100.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false },
    { "JOKER mono, no note, chaos 1", { 2 }, 1, 48000.0, 0.8f, 0.1f, 0.9f, 1.0f, 0.6f, false, false, false },
    { "FUTURE ADVISER mono", { 3 }, 1, 96000.0, 0.2f, 0.9f, 0.7f, 0.3f, 1.0f, true, false, true },
    { "N.I.N.A. mono, not learned, flat", { 4 }, 1, 48000.0, 0.9f, 0.3f, 0.5f, 0.2f, 0.4f, false, false, false },
    { "JOKER at 44.1 kHz, macros at 0", { 2 }, 2, 44100.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true, false, false },
    { "N.I.N.A. stereo, not learned", { 4 }, 2, 44100.0, 0.1f, 1.0f, 0.0f, 1.0f, 0.0f, true, false, true },
    { "engines switched every block", { 0, 2, 1, 4, 3, 2, 2, 4 }, 2, 48000.0, 0.6f, 0.4f, 0.3f, 0.7f, 0.5f, true, true, true },
    { "engines switched, mono", { 3, 4, 2, 0, 1 }, 1, 48000.0, 0.3f, 0.8f, 0.6f, 0.2f, 0.1f, false, true, false },
};

// Plucks of two notes with silence between them, a burst of loud noise, a stretch at the -66 dBFS
// edge, and a few hostile samples (NaN, infinities, values whose mean overflows).
std::vector<float> testSignal (int ch, int total, double sampleRate)
{
    std::vector<float> x ((std::size_t) total);
    std::mt19937 random (17 + (unsigned) ch);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int i = 0; i < total; ++i)
    {
        const int t = i % 2300;
        const double f = (i / 2300) % 2 == 0 ? 41.2 : 98.0 + 20.0 * ch;
        float v = t < 1600 ? 0.8f * std::exp (-float (t) / 500.0f) * (float) std::sin (2.0 * pi * f * t / sampleRate) : 0.0f;

        if (i >= 5000 && i < 5600)
            v = 1.7f * noise (random);
        else if (i >= 9000 && i < 10000)
            v = 0.0005f * noise (random);

        x[(std::size_t) i] = v;
    }

    const float inf = std::numeric_limits<float>::infinity();
    x[777] = std::numeric_limits<float>::quiet_NaN();
    x[3001] = ch == 0 ? inf : -inf;
    x[6500] = 3.0e38f;
    x[6501] = 3.0e38f;
    x[11000] = 1.0e20f;
    return x;
}

PersonalityFrame frameOf (const PlainFormCase& c, int engine, int block)
{
    PersonalityFrame f;
    f.engine = engine;
    f.texture = c.texture;
    f.weight = c.weight;
    f.motion = c.motion;
    f.chaos = c.chaos;
    f.space = c.space;
    f.noteValid = c.noteValid;
    f.pitchHz = 41.2f * std::pow (2.0f, float (block % 7) / 12.0f);
    f.learnedProfileReady = c.learnedProfileReady;
    f.learnedBands = { 0.2f, 0.3f, 0.4f, 0.7f, 0.6f };
    f.liveBands = c.darkSpectrum ? std::array<float, 5> { 0.6f, 0.5f, 0.3f, 0.2f, 0.1f } : std::array<float, 5> {};
    f.dynamicRangeDb = 14.0f;
    f.noiseFloorDb = -80.0f;
    f.inputLevelDb = block % 5 == 0 ? -85.0f : -14.0f;   // now and then a block below the floor
    return f;
}

struct Outputs
{
    std::vector<float> samples[2];
    std::vector<float> activity;
    std::vector<int> gestures;
};

// Runs the signal through in blocks of varying sizes, one frame per block, and keeps every output.
template <typename Stage, typename Process>
Outputs run (const PlainFormCase& c, Stage& stage, Process process)
{
    constexpr int total = 14000;
    const int blockSizes[] = { 512, 128, 1, 255, 256, 257, 64, 700, 3, 1024, 97 };
    std::vector<float> input[2] = { testSignal (0, total, c.sampleRate), testSignal (1, total, c.sampleRate) };
    Outputs out;

    for (int start = 0, block = 0; start < total; ++block)
    {
        const int n = std::min (blockSizes[block % 11], total - start);
        juce::AudioBuffer<float> buffer (c.numChannels, n);

        for (int ch = 0; ch < c.numChannels; ++ch)
            buffer.copyFrom (ch, 0, input[ch].data() + start, n);

        stage.setFrame (frameOf (c, c.engines[(std::size_t) block % c.engines.size()], block));
        process (buffer);

        for (int ch = 0; ch < c.numChannels; ++ch)
            out.samples[ch].insert (out.samples[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);

        out.activity.push_back (stage.activity);
        out.gestures.push_back (stage.jokerGesture);
        start += n;
    }

    return out;
}

struct StageView
{
    VellPersonalityProcessor& stage;
    float activity = 0.0f;
    int jokerGesture = 0;

    void setFrame (const PersonalityFrame& f) { stage.setFrame (f); }
};

// With wideKernels false the stage runs its four-lane baseline path even where the processor has
// AVX; otherwise the path the processor allows.
Outputs runStage (const PlainFormCase& c, bool wideKernels = true)
{
    VellPersonalityProcessor stage;
    stage.prepare (c.sampleRate);
    stage.useAvx2 = stage.useAvx2 && wideKernels;
    StageView view { stage };

    return run (c, view, [&] (juce::AudioBuffer<float>& buffer) {
        stage.process (buffer, 0, buffer.getNumSamples());
        view.activity = stage.activity.load();
        view.jokerGesture = stage.jokerGesture.load();
    });
}

Outputs runPlain (const PlainFormCase& c, PlainPersonalityStage::Tanh tanhToUse)
{
    PlainPersonalityStage plain (tanhToUse, c.sampleRate);

    return run (c, plain, [&] (juce::AudioBuffer<float>& buffer) {
        plain.process (buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr,
                       buffer.getNumSamples());
    });
}

// Every output sample, activity value and gesture of the stage against the plain form with the
// same four-lane tanh.
void expectBitForBit (const PlainFormCase& c, bool wideKernels = true)
{
    const auto fast = runStage (c, wideKernels);
    const auto plain = runPlain (c, laneTanh);

    for (int ch = 0; ch < c.numChannels; ++ch)
    {
        ASSERT_EQ (fast.samples[ch].size(), plain.samples[ch].size()) << c.name;

        for (std::size_t i = 0; i < plain.samples[ch].size(); ++i)
            ASSERT_EQ (fast.samples[ch][i], plain.samples[ch][i]) << c.name << ", channel " << ch << ", sample " << i;
    }

    EXPECT_EQ (fast.activity, plain.activity) << c.name;
    EXPECT_EQ (fast.gestures, plain.gestures) << c.name;
}

TEST (PersonalityPlainForm, EveryEngineMatchesThePlainFormBitForBit)
{
    for (const auto& c : plainFormCases)
        expectBitForBit (c);
}

// The baseline path every x86-64 processor runs (the wide kernels switched off): the test above
// runs the wide kernels where the processor has them, so both paths are held to the plain form.
TEST (PersonalityPlainForm, BaselinePathMatchesThePlainFormBitForBit)
{
    if (! VellPersonalityProcessor::processorHasAvx2())
        GTEST_SKIP() << "the test above already runs the baseline path on this processor";

    for (const auto& c : plainFormCases)
        expectBitForBit (c, false);
}

// The four-lane tanh is within 2e-7 of tanh (its own sweep test); through the engines' gains and
// filters that stays below 4e-6 at the output, and the activity meter and gestures do not move.
TEST (PersonalityPlainForm, LaneTanhStaysWithinItsBoundOfTheLibraryTanh)
{
    for (const auto& c : plainFormCases)
    {
        const auto fast = runStage (c);
        const auto plain = runPlain (c, libraryTanh);
        double worst = 0.0;

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (std::size_t i = 0; i < plain.samples[ch].size(); ++i)
                worst = std::max (worst, std::abs ((double) fast.samples[ch][i] - (double) plain.samples[ch][i]));

        EXPECT_LT (worst, 4.0e-6) << c.name;
        EXPECT_EQ (fast.gestures, plain.gestures) << c.name;

        for (std::size_t b = 0; b < plain.activity.size(); ++b)
            ASSERT_NEAR (fast.activity[b], plain.activity[b], 1.0e-6f) << c.name << ", block " << b;
    }
}

// At low sample rates the history ring is shorter than a chunk and the delay only a few samples,
// so the ring's reads and writes wrap and meet within a block.
TEST (PersonalityPlainForm, ShortHistoryRingsMatchThePlainFormBitForBit)
{
    const PlainFormCase cases[] = {
        { "FUTURE ADVISER stereo at 8 kHz", { 3 }, 2, 8000.0, 0.5f, 0.55f, 1.0f, 0.55f, 1.0f, true, false, true },
        { "FUTURE ADVISER mono at 1 kHz", { 3 }, 1, 1000.0, 0.2f, 0.9f, 0.0f, 0.3f, 0.0f, true, false, true },
        { "FUTURE ADVISER stereo at 300 Hz", { 3 }, 2, 300.0, 0.7f, 0.2f, 0.4f, 0.8f, 0.6f, false, false, false },
        { "engines switched at 2 kHz", { 3, 0, 3, 2, 1, 4 }, 2, 2000.0, 0.6f, 0.4f, 0.3f, 0.7f, 0.5f, true, true, true },
    };

    for (const auto& c : cases)
        expectBitForBit (c);
}
} // namespace
