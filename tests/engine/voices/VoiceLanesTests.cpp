#include "engine/dsp/LaneMath.h"
#include "engine/voices/VellSynthesiser.h"
#include "engine/voices/VellVoice.h"
#include "engine/voices/VoiceOutputLanes.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The voices' eight-lane (AVX2) forms against their four-lane forms, and the adds into the buffer
// against a plain sample-by-sample loop: every result to the bit.
namespace
{
using namespace zvvell::effects;
namespace params = zvvell::params;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Sets voicelanes::useAvx2 for a scope, and puts it back.
struct WideLanesScope
{
    explicit WideLanesScope (bool on) : before (voicelanes::useAvx2) { voicelanes::useAvx2 = on; }
    ~WideLanesScope() { voicelanes::useAvx2 = before; }

    bool before;
};

//==============================================================================
// An eight-lane kernel on n registers, loaded from and stored back to `values`.
template <std::size_t n, void (*kernel) (__m256*) noexcept>
__attribute__ ((target ("avx2"))) void runEightLanes (float* values)
{
    __m256 x[n];
    for (std::size_t i = 0; i < n; ++i)
        x[i] = _mm256_loadu_ps (values + 8 * i);

    kernel (x);

    for (std::size_t i = 0; i < n; ++i)
        _mm256_storeu_ps (values + 8 * i, x[i]);
}

// n registers of eight lanes against the four-lane kernel on each half. The arguments go through
// in turn, one to a register, into a lane that moves on each time; the register's other lanes
// hold NaN, the infinities, both zeros, denormals and large values, so that every lane meets
// every kind of neighbour.
template <std::size_t n, typename Eight, typename Four>
void expectEightLanesEqualFour (const std::vector<float>& arguments, Eight eight, Four four, const char* what)
{
    const float neighbours[8] = { nan, inf, -0.0f, 1.0e-40f, -inf, 0.0f, -3.0e-39f, 1.0e6f };
    std::size_t turn = 0;

    for (std::size_t start = 0; start < arguments.size(); start += n)
    {
        float values[8 * n], inputs[8 * n];

        for (std::size_t i = 0; i < n; ++i, ++turn)
        {
            std::copy (std::begin (neighbours), std::end (neighbours), values + 8 * i);
            values[8 * i + turn % 8] = arguments[(start + i) % arguments.size()];
        }

        std::copy (values, values + 8 * n, inputs);
        eight (values);

        for (std::size_t i = 0; i < 2 * n; ++i)
        {
            const FloatLanes expected = four (loadLanes (inputs + 4 * i));

            for (int lane = 0; lane < floatLaneCount; ++lane)
                ASSERT_TRUE (sameBits (values[4 * i + (std::size_t) lane], expected[lane]))
                    << what << " of " << inputs[4 * i + (std::size_t) lane] << " with n = " << n << ": " << values[4 * i + (std::size_t) lane]
                    << " against " << expected[lane];
        }
    }
}

template <std::size_t n>
void expectBothKernels (const std::vector<float>& sinArguments, const std::vector<float>& tanhArguments)
{
    expectEightLanesEqualFour<n> (sinArguments, runEightLanes<n, sinLanesInterleavedAvx2<n>>, [] (FloatLanes x) { return sinLanes (x); }, "sin");
    expectEightLanesEqualFour<n> (sinArguments, runEightLanes<n, sinBoundedLanesInterleavedAvx2<n>>,
                                  [] (FloatLanes x) { return sinBoundedLanes (x); }, "bounded sin");
    expectEightLanesEqualFour<n> (tanhArguments, runEightLanes<n, tanhLanesInterleavedAvx2<n>>, [] (FloatLanes x) { return tanhLanes (x); }, "tanh");
    expectEightLanesEqualFour<n> (tanhArguments, runEightLanes<n, tanhRationalLanesInterleavedAvx<n>>,
                                  [] (FloatLanes x) { return tanhRationalLanes (x); }, "rational tanh");
}

// The dense sweeps: the oscillators' phases and well beyond for the sines, with the turns at
// multiples of pi / 2 step by step; the saturation's range for the tanh, with the series' edge at
// 0.1 and the limits at 15 (tanhLanes) and 7.9053 (tanhRationalLanes) step by step; and the odd
// arguments.
TEST (EightLaneKernels, SinAndTanhEqualTheFourLaneFormsToTheBit)
{
    if (! processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2";

    std::vector<float> sinArguments, tanhArguments;

    for (int i = -320000; i <= 320000; ++i)
        sinArguments.push_back (2.0e-4f * (float) i);

    for (const float centre : { 0.0f, 1.5707963f, 3.1415927f, 4.712389f, 6.2831855f, -3.1415927f, 18.849556f })
    {
        float x = centre;

        for (int i = 0; i < 2000; ++i)
            x = std::nextafter (x, -inf);

        for (int i = 0; i < 4000; ++i, x = std::nextafter (x, inf))
            sinArguments.push_back (x);
    }

    for (int i = -400000; i <= 400000; ++i)
        tanhArguments.push_back (5.0e-5f * (float) i);

    for (const float centre : { 0.1f, -0.1f, 15.0f, -15.0f, 0.0f, 7.905311f, -7.905311f })
    {
        float x = centre;

        for (int i = 0; i < 2000; ++i)
            x = std::nextafter (x, -inf);

        for (int i = 0; i < 4000; ++i, x = std::nextafter (x, inf))
            tanhArguments.push_back (x);
    }

    for (const float odd : { inf, -inf, nan, -nan, 0.0f, -0.0f, 1.0e-30f, -1.0e-38f, 1.0e-45f, 40.0f, -1.0e6f, 3.0e38f, -3.0e38f })
    {
        sinArguments.push_back (odd);
        tanhArguments.push_back (odd);
    }

    // The register counts the saturation uses (8 and 12 sines, 4 tanh), and one and an odd count.
    expectBothKernels<1> (sinArguments, tanhArguments);
    expectBothKernels<3> (sinArguments, tanhArguments);
    expectBothKernels<4> (sinArguments, tanhArguments);
    expectBothKernels<8> (sinArguments, tanhArguments);
    expectBothKernels<12> (sinArguments, tanhArguments);
}

//==============================================================================
// The adds into the buffer as the plain loop makes them: for each sample the voices in order
// (lane l of group q is voice 4 q + l), each over its own samples, into every channel.
void addPlainly (const voicelanes::GroupChunk* chunks, const FloatLanes* gains, int groups, int length, juce::AudioBuffer<float>& output,
                 int startSample)
{
    for (int k = 0; k < length; ++k)
        for (int q = 0; q < groups; ++q)
            for (int l = 0; l < voicelanes::lanesPerGroup; ++l)
                if (k < chunks[q].length[l])
                    for (int ch = 0; ch < output.getNumChannels(); ++ch)
                        output.getWritePointer (ch)[startSample + k] += chunks[q].signal[k][l] * chunks[q].envelope[k][l] * gains[q][l];
}

struct AddCase
{
    const char* name;
    int groups;
    int length;
    int channels;
    int lengths[12]; // each lane's samples, -1 for the chunk's length
};

// Chunks of random signals and envelopes with every kind of lane (playing the whole chunk, ending
// within it on every sample position, silent), and buffers that already hold signed zeros, NaN,
// infinities, denormals and ordinary values around and under the chunk. Groups past the case's
// own are silent, as renderVoices leaves them.
class AddGroups : public ::testing::TestWithParam<AddCase>
{
protected:
    static constexpr int offset = 5;

    void SetUp() override
    {
        const auto& c = GetParam();
        juce::Random random (4321 + c.length);

        for (int q = 0; q < voicelanes::groupsPerPass; ++q)
        {
            for (int l = 0; l < voicelanes::lanesPerGroup; ++l)
            {
                const int wanted = q < c.groups ? c.lengths[voicelanes::lanesPerGroup * q + l] : 0;
                chunks[q].length[l] = wanted < 0 ? c.length : wanted;
                gains[q][l] = 0.1f + random.nextFloat();
            }

            for (int k = 0; k < voicelanes::chunkSize; ++k)
            {
                for (int l = 0; l < voicelanes::lanesPerGroup; ++l)
                {
                    const bool inChunk = q < c.groups && k < c.length;
                    chunks[q].signal[k][l] = (inChunk ? 2.0f : 0.0f) * (random.nextFloat() - 0.5f);
                    chunks[q].envelope[k][l] = inChunk ? random.nextFloat() : 0.0f;
                }
            }
        }

        const float starts[] = { 0.0f, -0.0f, nan, inf, -inf, 1.0e-40f, -1.0e-40f, 0.25f, -3.0f, 1.0e-8f };
        before.setSize (c.channels, c.length + 2 * offset);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < before.getNumSamples(); ++i)
                before.setSample (ch, i, starts[(i + 3 * ch) % (int) std::size (starts)]);
    }

    static void expectSameBuffers (const juce::AudioBuffer<float>& added, const juce::AudioBuffer<float>& expected, bool wide)
    {
        for (int ch = 0; ch < added.getNumChannels(); ++ch)
            for (int i = 0; i < added.getNumSamples(); ++i)
                ASSERT_TRUE (sameBits (added.getSample (ch, i), expected.getSample (ch, i)))
                    << (wide ? "eight lanes" : "four lanes") << ", channel " << ch << ", sample " << i << ": " << added.getSample (ch, i)
                    << " against " << expected.getSample (ch, i);
    }

    voicelanes::GroupChunk chunks[voicelanes::groupsPerPass];
    FloatLanes gains[voicelanes::groupsPerPass] {};
    juce::AudioBuffer<float> before;
};

// Each form of the adds gives the plain loop's buffer to the bit, and leaves the samples around
// the chunk as they were.
TEST_P (AddGroups, GiveThePlainLoopsSumsToTheBit)
{
    const auto& c = GetParam();
    juce::AudioBuffer<float> expected (before);
    addPlainly (chunks, gains, c.groups, c.length, expected, offset);

    for (const bool wide : { false, true })
    {
        if (wide && ! processorHasAvx2())
            continue;

        const WideLanesScope scope (wide);
        juce::AudioBuffer<float> added (before);
        voicelanes::addGroups (chunks, gains, c.groups, c.length, added, offset, c.channels);
        expectSameBuffers (added, expected, wide);
    }
}

// The filters and the adds together (the adds running behind the filters in one loop when wide)
// give what each voice's own TptLowPass gives over its own samples, added by the plain loop, to
// the bit; and every filter that played is left as the voice's own, the others untouched.
TEST_P (AddGroups, WithTheFiltersGiveThePlainFiltersAndSumsToTheBit)
{
    const auto& c = GetParam();
    constexpr int voices = voicelanes::groupsPerPass * voicelanes::lanesPerGroup;
    juce::Random random (77 + c.length);
    TptLowPass start[voices];

    for (auto& filter : start)
    {
        filter.setCoefficients (50.0f + 9000.0f * random.nextFloat(), 0.15f + 0.65f * random.nextFloat(), 48000.0);
        filter.s1 = random.nextFloat() - 0.5f;
        filter.s2 = random.nextFloat() - 0.5f;
    }

    // The plain form: each voice's filter over its own samples, then the plain adds.
    TptLowPass plainFilters[voices];
    std::copy (std::begin (start), std::end (start), plainFilters);
    voicelanes::GroupChunk filtered[voicelanes::groupsPerPass];
    std::copy (std::begin (chunks), std::end (chunks), filtered);
    bool partial = false;

    for (int v = 0; v < voices; ++v)
    {
        const int q = v / voicelanes::lanesPerGroup, l = v % voicelanes::lanesPerGroup;
        partial = partial || (filtered[q].length[l] > 0 && filtered[q].length[l] < c.length);

        for (int k = 0; k < filtered[q].length[l]; ++k)
            filtered[q].signal[k][l] = plainFilters[v].process (filtered[q].signal[k][l]);
    }

    juce::AudioBuffer<float> expected (before);
    addPlainly (filtered, gains, c.groups, c.length, expected, offset);

    for (const bool wide : { false, true })
    {
        if (wide && ! processorHasAvx2())
            continue;

        const WideLanesScope scope (wide);
        TptLowPass laneFilters[voices];
        std::copy (std::begin (start), std::end (start), laneFilters);
        TptLowPass* filters[voices];

        for (int v = 0; v < voices; ++v)
            filters[v] = &laneFilters[v];

        voicelanes::GroupChunk lanes[voicelanes::groupsPerPass];
        std::copy (std::begin (chunks), std::end (chunks), lanes);
        juce::AudioBuffer<float> added (before);

        if (partial)
            voicelanes::filterAndAddGroups<true> (filters, lanes, gains, c.groups, c.length, added, offset, c.channels);
        else
            voicelanes::filterAndAddGroups<false> (filters, lanes, gains, c.groups, c.length, added, offset, c.channels);

        expectSameBuffers (added, expected, wide);

        for (int v = 0; v < voices; ++v)
        {
            EXPECT_TRUE (sameBits (laneFilters[v].s1, plainFilters[v].s1) && sameBits (laneFilters[v].s2, plainFilters[v].s2))
                << (wide ? "eight lanes" : "four lanes") << ", voice " << v << ": state " << laneFilters[v].s1 << ", " << laneFilters[v].s2
                << " against " << plainFilters[v].s1 << ", " << plainFilters[v].s2;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Chunks, AddGroups,
    ::testing::Values (AddCase { "TwelveWholeStereo", 3, voicelanes::chunkSize, 2, { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 } },
                       AddCase { "TwelveWholeMono", 3, voicelanes::chunkSize, 1, { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 } },
                       AddCase { "ThreeChannelsShortChunk", 2, 13, 3, { -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0 } },
                       AddCase { "EndingOnEveryPosition", 3, voicelanes::chunkSize, 2, { 1, 2, 3, 5, 7, 8, 9, 15, 16, 33, 63, -1 } },
                       AddCase { "SilentLanesBetween", 3, voicelanes::chunkSize, 2, { 0, -1, 0, -1, -1, 0, 0, -1, 0, 0, 0, -1 } },
                       AddCase { "EndingLateInOneGroup", 1, voicelanes::chunkSize, 2, { 56, -1, 60, 62, 0, 0, 0, 0, 0, 0, 0, 0 } },
                       AddCase { "OddLengthEnding", 3, 29, 2, { -1, -1, 10, -1, 27, -1, -1, -1, -1, 3, -1, -1 } },
                       AddCase { "OneSample", 3, 1, 2, { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 } },
                       AddCase { "TwoRunsOfEight", 3, 16, 2, { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 } },
                       AddCase { "EndingAtTheEdgeOfARun", 3, 9, 2, { 8, 9, -1, 7, -1, -1, 1, -1, -1, -1, -1, 4 } },
                       AddCase { "NoVoice", 2, voicelanes::chunkSize, 2, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Two synthesisers of the processor's kind with the same voices and noise seeds, rendered with the
// eight-lane forms and with the four-lane ones. Even voices read `evenTree`, odd ones `oddTree`.
struct WideAndNarrow
{
    WideAndNarrow (juce::AudioProcessorValueTreeState& evenTree, juce::AudioProcessorValueTreeState& oddTree, int count, double rate)
    {
        for (auto* synth : { &wide, &narrow })
        {
            synth->addSound (new VellSound());
            synth->setCurrentPlaybackSampleRate (rate);

            for (int i = 0; i < count; ++i)
            {
                auto* voice = new VellVoice (i % 2 == 0 ? evenTree : oddTree);
                voice->prepare (rate, { rate, 512, 1 });
                voice->setNoiseSeed (77 + 3 * i);
                synth->addVoice (voice);
            }
        }
    }

    void render (juce::AudioBuffer<float>& wideOut, juce::AudioBuffer<float>& narrowOut, const juce::MidiBuffer& midi, int offset, int numSamples)
    {
        {
            const WideLanesScope scope (true);
            wide.renderNextBlock (wideOut, midi, offset, numSamples);
        }

        const WideLanesScope scope (false);
        narrow.renderNextBlock (narrowOut, midi, offset, numSamples);
    }

    VellSynthesiser wide, narrow;
};

struct WideCase
{
    const char* name;
    float evenCharacter;
    float oddCharacter;
    float grit;
    int voices;
    int blockSize;
};

class VoicesWideAndNarrow : public ::testing::TestWithParam<WideCase>
{
};

// The voices' output through the eight-lane saturation and adds equals the four-lane path's to
// the bit, for each character and for voices of different characters side by side, through notes
// struck and released at many sample positions (voices starting and ending within chunks and
// within runs of eight), block sizes whose last chunk leaves runs of eight and four and odd samples
// over (61, 37, 57, 7), and more voices than one pass takes.
TEST_P (VoicesWideAndNarrow, RenderTheSameSamplesToTheBit)
{
    if (! processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2";

    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    zvvell::test::ProcessorHarness even (rate, 512), odd (rate, 512);

    for (auto* harness : { &even, &odd })
    {
        harness->setRaw (params::grit, c.grit);
        harness->setRaw (params::chaos, 0.7f);
        harness->setRaw (params::cutoff, 2400.0f);
    }

    even.setRaw (params::character, c.evenCharacter);
    odd.setRaw (params::character, c.oddCharacter);
    WideAndNarrow voices (even.processor->parameters, odd.processor->parameters, c.voices, rate);

    juce::AudioBuffer<float> wideOut (2, c.blockSize + 2), narrowOut (2, c.blockSize + 2);
    const int blocks = (int) (0.9 * rate) / c.blockSize;
    bool sounded = false;

    for (int block = 0; block < blocks; ++block)
    {
        // Notes struck over the first 0.25 s and released over the next, each at its own sample (the
        // block starts at sample 1 of the buffers, and so do the events' positions).
        juce::MidiBuffer midi;
        const int first = block * c.blockSize;

        for (int note = 0; note < c.voices; ++note)
        {
            const int on = 997 * note + 13, off = on + 12000 + 523 * note;

            if (on >= first && on < first + c.blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, 26 + 3 * note, 0.3f + 0.05f * (float) note), on - first + 1);

            if (off >= first && off < first + c.blockSize)
                midi.addEvent (juce::MidiMessage::noteOff (1, 26 + 3 * note), off - first + 1);
        }

        for (auto* b : { &wideOut, &narrowOut })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < b->getNumSamples(); ++i)
                    b->setSample (ch, i, i % 5 == 0 ? -0.0f : 0.01f * (float) ((i + block + ch) % 9));

        voices.render (wideOut, narrowOut, midi, 1, c.blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < wideOut.getNumSamples(); ++i)
            {
                sounded = sounded || std::abs (narrowOut.getSample (ch, i)) > 0.1f;
                ASSERT_TRUE (sameBits (wideOut.getSample (ch, i), narrowOut.getSample (ch, i)))
                    << "block " << block << ", channel " << ch << ", sample " << i << ": " << wideOut.getSample (ch, i) << " against "
                    << narrowOut.getSample (ch, i);
            }
        }

        for (int v = 0; v < c.voices; ++v)
            ASSERT_EQ (voices.wide.getVoice (v)->isVoiceActive(), voices.narrow.getVoice (v)->isVoiceActive()) << "voice " << v << ", block " << block;
    }

    EXPECT_TRUE (sounded);

    for (int v = 0; v < c.voices; ++v)
        EXPECT_FALSE (voices.wide.getVoice (v)->isVoiceActive()) << v;
}

INSTANTIATE_TEST_SUITE_P (Characters, VoicesWideAndNarrow,
                          ::testing::Values (WideCase { "Tequila", 0.0f, 0.0f, 0.6f, 12, 512 }, WideCase { "AiMentor", 1.0f, 1.0f, 1.0f, 12, 61 },
                                             WideCase { "Joker", 2.0f, 2.0f, 1.0f, 12, 128 }, WideCase { "Future", 3.0f, 3.0f, 0.3f, 9, 57 },
                                             WideCase { "TequilaAndJoker", 0.0f, 2.0f, 0.8f, 12, 256 },
                                             WideCase { "ThirteenVoicesTwoPasses", 1.0f, 1.0f, 0.5f, 13, 37 },
                                             WideCase { "OneVoiceTinyBlocks", 2.0f, 2.0f, 0.5f, 1, 7 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
