#include "engine/voices/VoiceEnvelope.h"
#include "engine/voices/VoiceLanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using zvvell::effects::FloatLanes;
using zvvell::effects::VoiceEnvelope;
namespace lanes = zvvell::effects::voicelanes;

std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

std::uint64_t bitsOf (double v)
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

//==============================================================================
// An envelope script: settings, then calls at given samples, run for a number of samples.
struct EnvelopeCase
{
    const char* name;
    double rate;
    juce::ADSR::Parameters settings;
    std::vector<std::pair<int, char>> events; // at sample n: 'n' note-on, 'f' note-off, 'r' reset, 'p' settings again
    int samples;
};

void PrintTo (const EnvelopeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Note-off in every stage, retrigger in attack, decay and release, sustain 0 and 1, stages without
// a time, one-sample stages, and settings given again in the middle of a stage.
std::vector<EnvelopeCase> envelopeCases()
{
    return {
        { "VoiceSettingsHeldAndReleased", 48000.0, { 0.004f, 0.16f, 0.72f, 0.18f }, { { 0, 'n' }, { 9000, 'f' } }, 18000 },
        { "OffInAttack", 48000.0, { 0.004f, 0.16f, 0.72f, 0.18f }, { { 0, 'n' }, { 100, 'f' } }, 9000 },
        { "OffInDecay", 44100.0, { 0.004f, 0.16f, 0.72f, 0.18f }, { { 0, 'n' }, { 2000, 'f' } }, 12000 },
        { "OffBeforeAnySample", 48000.0, { 0.004f, 0.16f, 0.72f, 0.18f }, { { 0, 'n' }, { 0, 'f' } }, 100 },
        { "RetriggerInAttackDecayRelease", 48000.0, { 0.01f, 0.05f, 0.5f, 0.1f },
          { { 0, 'n' }, { 200, 'n' }, { 900, 'n' }, { 3000, 'f' }, { 4000, 'n' }, { 6000, 'f' } }, 12000 },
        { "SustainZero", 48000.0, { 0.002f, 0.01f, 0.0f, 0.05f }, { { 0, 'n' }, { 2000, 'f' } }, 5000 },
        { "SustainOne", 48000.0, { 0.002f, 0.01f, 1.0f, 0.05f }, { { 0, 'n' }, { 2000, 'f' } }, 5000 },
        { "NoAttack", 48000.0, { 0.0f, 0.02f, 0.6f, 0.03f }, { { 0, 'n' }, { 3000, 'f' } }, 6000 },
        { "NoAttackNoDecay", 48000.0, { 0.0f, 0.0f, 0.3f, 0.01f }, { { 0, 'n' }, { 100, 'f' } }, 1000 },
        { "NoRelease", 48000.0, { 0.001f, 0.001f, 0.5f, 0.0f }, { { 0, 'n' }, { 300, 'f' } }, 500 },
        { "OneSampleStages", 1000.0, { 0.001f, 0.001f, 0.4f, 0.001f }, { { 0, 'n' }, { 5, 'f' }, { 7, 'n' }, { 8, 'f' } }, 20 },
        { "LowRate", 8000.0, { 0.1f, 0.3f, 0.25f, 0.7f }, { { 0, 'n' }, { 3000, 'f' } }, 10000 },
        { "ResetMidRelease", 48000.0, { 0.004f, 0.16f, 0.72f, 0.18f }, { { 0, 'n' }, { 9000, 'f' }, { 10000, 'r' }, { 11000, 'n' } }, 12000 },
        { "SettingsAgainInDecayAndRelease", 48000.0, { 0.004f, 0.16f, 0.72f, 0.18f }, { { 0, 'n' }, { 1000, 'p' }, { 9000, 'f' }, { 9500, 'p' } }, 12000 },
    };
}

// The same calls on a VoiceEnvelope and on a juce::ADSR, so the two can be compared sample by sample.
struct EnvelopePair
{
    explicit EnvelopePair (const EnvelopeCase& c) : script (c)
    {
        ours.setSampleRate (c.rate);
        ours.setParameters (c.settings);
        reference.setSampleRate (c.rate);
        reference.setParameters (c.settings);
    }

    void eventsAt (int sample)
    {
        for (const auto& [at, what] : script.events)
        {
            if (at != sample)
                continue;

            switch (what)
            {
                case 'n': ours.noteOn(); reference.noteOn(); break;
                case 'f': ours.noteOff(); reference.noteOff(); break;
                case 'r': ours.reset(); reference.reset(); break;
                default:
                    // The same settings again, with the sustain moved a little (the rates are recomputed).
                    auto moved = script.settings;
                    moved.sustain *= 0.9f;
                    ours.setParameters (moved);
                    reference.setParameters (moved);
                    break;
            }
        }
    }

    const EnvelopeCase& script;
    VoiceEnvelope ours;
    juce::ADSR reference;
};

class VoiceEnvelopeScripts : public ::testing::TestWithParam<EnvelopeCase>
{
};

// Every level and every active flag equal juce::ADSR's, to the bit.
TEST_P (VoiceEnvelopeScripts, StepsExactlyAsJuceAdsr)
{
    EnvelopePair pair (GetParam());

    for (int i = 0; i < GetParam().samples; ++i)
    {
        pair.eventsAt (i);
        ASSERT_EQ (pair.ours.isActive(), pair.reference.isActive()) << "sample " << i;
        ASSERT_EQ (bitsOf (pair.ours.getNextSample()), bitsOf (pair.reference.getNextSample())) << "sample " << i;
    }

    EXPECT_EQ (pair.ours.isActive(), pair.reference.isActive());
}

// Four of the scripts at once, one to each lane, stepped in lanes chunk by chunk (of uneven
// lengths, the envelopes taken into lanes and handed back at every chunk as the voices do): each
// lane's levels equal juce::ADSR's to the bit, and the chunk reports where an envelope went idle.
TEST_P (VoiceEnvelopeScripts, LanesStepExactlyAsJuceAdsrInEveryLane)
{
    const auto all = envelopeCases();

    // This script in lane 0, three others beside it.
    std::vector<EnvelopeCase> four { GetParam() };
    for (std::size_t i = 0; four.size() < 4; ++i)
        if (std::string (all[i].name) != GetParam().name)
            four.push_back (all[i]);

    std::vector<std::unique_ptr<EnvelopePair>> pairs;
    int samples = 0;

    for (const auto& c : four)
    {
        pairs.push_back (std::make_unique<EnvelopePair> (c));
        samples = std::max (samples, c.samples);
    }

    const int lengths[] = { lanes::chunkSize, 1, 7, 32, 3, lanes::chunkSize - 1, 16 };
    int done = 0;

    for (int chunk = 0; done < samples; ++chunk)
    {
        const int length = std::min (lengths[chunk % 7], samples - done);

        // Calls land at chunk edges: those due within the chunk are moved to its start, for both.
        for (auto& p : pairs)
            for (int i = done; i < done + length; ++i)
                p->eventsAt (i);

        lanes::EnvelopeLanes envelopes;

        for (int l = 0; l < 4; ++l)
            envelopes.load (l, pairs[(std::size_t) l]->ours);

        FloatLanes out[lanes::chunkSize];
        int idleAt[4];
        envelopes.run (length, out, idleAt);

        for (int l = 0; l < 4; ++l)
        {
            auto& p = *pairs[(std::size_t) l];
            const bool activeAtStart = p.reference.isActive();
            int wentIdle = activeAtStart ? 0 : 1;

            for (int k = 0; k < length; ++k)
            {
                ASSERT_EQ (bitsOf (out[k][l]), bitsOf (p.reference.getNextSample()))
                    << "lane " << l << " (" << four[(std::size_t) l].name << "), sample " << done + k;

                if (wentIdle == 0 && ! p.reference.isActive())
                    wentIdle = k + 1;
            }

            EXPECT_EQ (idleAt[l], wentIdle) << "lane " << l << ", chunk at " << done;
            envelopes.store (l, p.ours);
            ASSERT_EQ (p.ours.isActive(), p.reference.isActive()) << "lane " << l;
        }

        done += length;
    }
}

INSTANTIATE_TEST_SUITE_P (Envelopes, VoiceEnvelopeScripts, ::testing::ValuesIn (envelopeCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// A jump of j steps lands on the seed j calls of juce::Random::nextInt reach, for every j of a
// chunk, from seeds with high bits set, low ones, zero and negative ones (the generator keeps 48 bits).
TEST (RandomJump, LandsOnTheSeedOfAsManyJuceRandomSteps)
{
    for (const juce::int64 start : { (juce::int64) 0, (juce::int64) 1, (juce::int64) 1000, (juce::int64) 0xffffffffffffLL,
                                     (juce::int64) 0x123456789abcLL, (juce::int64) -5 })
    {
        juce::Random random (start);
        const auto startSeed = (std::uint64_t) random.getSeed();

        for (int j = 1; j <= lanes::chunkSize; ++j)
        {
            random.nextInt();
            const auto expected = (std::uint64_t) random.getSeed();
            ASSERT_EQ (lanes::jumpRandomSeed (startSeed, lanes::chunkRandomJumps[(std::size_t) j]), expected) << start << ", " << j;

            // Two generators in one register, each its own.
            alignas (16) std::uint64_t pair[2] = { startSeed, (std::uint64_t) 0x0000abcdef012345LL };
            const __m128i jumped = lanes::jumpRandomSeeds (_mm_load_si128 (reinterpret_cast<const __m128i*> (pair)),
                                                           lanes::chunkRandomJumps[(std::size_t) j]);
            _mm_store_si128 (reinterpret_cast<__m128i*> (pair), jumped);
            ASSERT_EQ (pair[0], expected) << start << ", " << j;
            ASSERT_EQ (pair[1], lanes::jumpRandomSeed (0x0000abcdef012345ULL, lanes::chunkRandomJumps[(std::size_t) j]));
        }
    }
}

//==============================================================================
// The plain loop's sequential part for one voice, as VellVoice::renderNextBlock runs it: the
// phases as floats, the sawtooth, juce::Random's noise smoothed, juce::ADSR, the phases wrapped,
// stopping after the sample on which the envelope ends.
struct PlainVoice
{
    double phase, subPhase, increment, subIncrement;
    float noise;
    juce::Random random;
    juce::ADSR envelope;
    bool playing = true;

    struct Sample
    {
        float phase, subPhase, saw, noise, envelope;
    };

    Sample next()
    {
        Sample s;
        s.phase = (float) phase;
        s.subPhase = (float) subPhase;
        noise = 0.82f * noise + 0.18f * (2.0f * random.nextFloat() - 1.0f);
        s.noise = noise;
        s.saw = (float) (phase / zvvell::effects::pi - 1.0);
        s.envelope = envelope.getNextSample();
        phase = zvvell::effects::wrapPhase (phase + increment);
        subPhase = zvvell::effects::wrapPhase (subPhase + subIncrement);
        playing = envelope.isActive();
        return s;
    }
};

// The seed whose next step gives nextFloat all ones in its 32 bits, which rounds to 1 and is moved
// below it: the step undone (the multiplier is odd, so it has an inverse modulo 2^48).
juce::int64 seedBeforeAllOnes()
{
    std::uint64_t inverse = 0x5deece66dULL;

    for (int i = 0; i < 6; ++i)
        inverse *= 2 - 0x5deece66dULL * inverse;

    const std::uint64_t next = (std::uint64_t) 0xffffffffULL << 16 | 0x1234;
    return (juce::int64) (((next - 11) * inverse) & lanes::randomMask);
}

// Twelve voices (three groups) with phases near the wrap, increments large and small, seeds of
// every kind (one that draws nextFloat's largest value first) and envelopes that end within chunks, advanced chunk by chunk by advanceGroups: every
// value a playing lane gives equals the plain loop's to the bit, each voice plays exactly as many
// samples, and a voice that ends leaves the phases, noise and seed the plain loop leaves. Both
// kernels, the plain one and the AVX2 one.
TEST (AdvanceGroups, EqualsThePlainLoopVoiceByVoiceWithBothKernels)
{
    for (const bool avx2 : { false, true })
    {
        if (avx2 && ! zvvell::effects::processorHasAvx2())
            GTEST_SKIP() << "no AVX2";

        constexpr int voices = 12;
        constexpr double rate = 48000.0;
        std::vector<std::unique_ptr<PlainVoice>> plain;
        std::vector<VoiceEnvelope> envelopes (voices);
        lanes::GroupLanes groups[lanes::groupsPerPass];

        for (int v = 0; v < voices; ++v)
        {
            const double increment = zvvell::effects::twoPi * (v == 5 ? 15000.0 : 20.0 * (v + 1) * (v + 1)) / rate;
            const juce::int64 seed = v == 3 ? 0 : (v == 7 ? -99 : (v == 9 ? seedBeforeAllOnes() : 1000 + 7919 * v));
            plain.push_back (std::unique_ptr<PlainVoice> (
                new PlainVoice { zvvell::effects::twoPi - 0.013 * v, 0.5 * v, increment, increment * 0.5, 0.05f * (float) v - 0.3f, juce::Random (seed), {} }));

            // Short stages, released at different samples, so that envelopes end mid-chunk.
            const juce::ADSR::Parameters settings { 0.0005f * (float) (v % 3), 0.001f, v % 4 == 0 ? 1.0f : 0.6f, 0.0004f * (float) (v + 1) };
            auto& p = *plain.back();
            p.envelope.setSampleRate (rate);
            p.envelope.setParameters (settings);
            p.envelope.noteOn();
            envelopes[(std::size_t) v].setSampleRate (rate);
            envelopes[(std::size_t) v].setParameters (settings);
            envelopes[(std::size_t) v].noteOn();

            auto& g = groups[v / 4];
            const int l = v % 4;
            alignas (16) double values[2];
            const auto setLane = [&] (__m128d* pairs, double value)
            {
                _mm_store_pd (values, pairs[l / 2]);
                values[l % 2] = value;
                pairs[l / 2] = _mm_load_pd (values);
            };
            setLane (g.phase, p.phase);
            setLane (g.subPhase, p.subPhase);
            setLane (g.increment, p.increment);
            setLane (g.subIncrement, p.subIncrement);
            alignas (16) juce::int64 seeds[2];
            _mm_store_si128 (reinterpret_cast<__m128i*> (seeds), g.seeds[l / 2]);
            seeds[l % 2] = p.random.getSeed();
            g.seeds[l / 2] = _mm_load_si128 (reinterpret_cast<const __m128i*> (seeds));
            g.noise[l] = p.noise;
            g.envelope.load (l, envelopes[(std::size_t) v]);
            g.playing[l] = true;
        }

        const int lengths[] = { lanes::chunkSize, 5, 32, 17, lanes::chunkSize, 1, 29 };
        // The drawn value that rounds to 1 is there.
        ASSERT_EQ (juce::Random (seedBeforeAllOnes()).nextFloat(), 1.0f - std::numeric_limits<float>::epsilon());

        bool ended = false, wrapped = false;

        for (int chunk = 0; chunk < 60; ++chunk)
        {
            const int length = lengths[chunk % 7];

            // Release the voices one after another.
            if (chunk >= 3 && chunk - 3 < voices)
            {
                const int v = chunk - 3;
                plain[(std::size_t) v]->envelope.noteOff();
                groups[v / 4].envelope.store (v % 4, envelopes[(std::size_t) v]);
                envelopes[(std::size_t) v].noteOff();
                groups[v / 4].envelope.load (v % 4, envelopes[(std::size_t) v]);
            }

            lanes::GroupInputs in[lanes::groupsPerPass];
            lanes::GroupChunk chunks[lanes::groupsPerPass];
            lanes::advanceGroups (groups, lanes::groupsPerPass, length, in, chunks, avx2);

            for (int v = 0; v < voices; ++v)
            {
                auto& p = *plain[(std::size_t) v];
                const int q = v / 4, l = v % 4;
                int played = 0;

                for (int k = 0; k < length && p.playing; ++k, ++played)
                {
                    const double before = p.phase;
                    const auto s = p.next();
                    wrapped = wrapped || p.phase < before;
                    const auto where = [&] { return "voice " + std::to_string (v) + ", chunk " + std::to_string (chunk) + ", sample " + std::to_string (k); };
                    ASSERT_EQ (bitsOf (in[q].phase[k][l]), bitsOf (s.phase)) << where();
                    ASSERT_EQ (bitsOf (in[q].subPhase[k][l]), bitsOf (s.subPhase)) << where();
                    ASSERT_EQ (bitsOf (in[q].saw[k][l]), bitsOf (s.saw)) << where();
                    ASSERT_EQ (bitsOf (in[q].noise[k][l]), bitsOf (s.noise)) << where();
                    ASSERT_EQ (bitsOf (chunks[q].envelope[k][l]), bitsOf (s.envelope)) << where();
                }

                ASSERT_EQ (chunks[q].length[l], played) << "voice " << v << ", chunk " << chunk;
                ASSERT_EQ (groups[q].playing[l], p.playing) << "voice " << v << ", chunk " << chunk;

                if (played > 0 && ! p.playing)
                {
                    ended = true;
                    const auto& e = groups[q].ended[l];
                    EXPECT_EQ (bitsOf (e.phase), bitsOf (p.phase)) << v;
                    EXPECT_EQ (bitsOf (e.subPhase), bitsOf (p.subPhase)) << v;
                    EXPECT_EQ (bitsOf (e.noise), bitsOf (p.noise)) << v;
                    EXPECT_EQ (e.seed, p.random.getSeed()) << v;
                }
                else if (p.playing)
                {
                    const auto e = groups[q].current (l);
                    ASSERT_EQ (bitsOf (e.phase), bitsOf (p.phase)) << v;
                    ASSERT_EQ (bitsOf (e.noise), bitsOf (p.noise)) << v;
                    ASSERT_EQ (e.seed, p.random.getSeed()) << v;
                }
            }
        }

        // The run went through wraps and ends, and every voice ended.
        EXPECT_TRUE (ended);
        EXPECT_TRUE (wrapped);

        for (const auto& p : plain)
            EXPECT_FALSE (p->playing);
    }
}
} // namespace
