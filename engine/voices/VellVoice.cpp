#include "engine/voices/VellVoice.h"

#include "engine/voices/VoiceOutputLanes.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/params/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
using zvvell::effects::fastSin;
using zvvell::effects::fastTanh;
using zvvell::effects::pi;
using zvvell::effects::twoPi;
using zvvell::effects::wrapPhase;

std::atomic<float>* rawValueOf (juce::AudioProcessorValueTreeState& parameters, zvvell::params::Index index)
{
    auto* value = parameters.getRawParameterValue (zvvell::params::idOf (index));
    jassert (value != nullptr);
    return value;
}
} // namespace

VellVoice::VellVoice (juce::AudioProcessorValueTreeState& parameterTree)
    : characterValue (rawValueOf (parameterTree, zvvell::params::character)),
      gritValue (rawValueOf (parameterTree, zvvell::params::grit)),
      soulValue (rawValueOf (parameterTree, zvvell::params::soul)),
      chaosValue (rawValueOf (parameterTree, zvvell::params::chaos)),
      powerValue (rawValueOf (parameterTree, zvvell::params::power)),
      cutoffValue (rawValueOf (parameterTree, zvvell::params::cutoff))
{
}

void VellVoice::prepare (double newSampleRate, const juce::dsp::ProcessSpec& spec)
{
    sampleRate = zvvell::effects::moduleRate (newSampleRate);
    envelope.setSampleRate (sampleRate);

    // The low-pass keeps one state (the voice is mono); preparing clears it.
    filterRate = zvvell::effects::moduleRate (spec.sampleRate);
    filter.reset();
}

bool VellVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<VellSound*> (sound) != nullptr;
}

double VellVoice::noteFrequency (double note) noexcept
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

void VellVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    // The wheel position at note-on is deliberately not applied: the note sounds unbent until
    // the wheel next moves.
    frequency = noteFrequency (midiNoteNumber);
    level = velocity;
    phase = 0.0;
    subPhase = 0.0;

    envelopeSettings.attack = 0.004f;
    envelopeSettings.decay = 0.16f;
    envelopeSettings.sustain = 0.72f;
    envelopeSettings.release = 0.18f;
    envelope.setParameters (envelopeSettings);
    envelope.noteOn();
}

void VellVoice::stopNote (float, bool allowTailOff)
{
    envelope.noteOff();

    if (! allowTailOff)
    {
        clearCurrentNote();
        envelope.reset();
    }
}

void VellVoice::pitchWheelMoved (int newPitchWheelValue)
{
    const int note = getCurrentlyPlayingNote();

    if (note < 0)
        return;

    const float bend = 2.0f * float (newPitchWheelValue - 8192) / 8192.0f;
    frequency = noteFrequency (double (note) + double (bend));
}

void VellVoice::controllerMoved (int, int) {}

VellVoice::RenderSettings VellVoice::beginRender() noexcept
{
    const int character = static_cast<int> (characterValue->load (std::memory_order_relaxed));
    const float grit = gritValue->load (std::memory_order_relaxed);
    const float soul = soulValue->load (std::memory_order_relaxed);
    const float chaos = chaosValue->load (std::memory_order_relaxed);
    const float power = powerValue->load (std::memory_order_relaxed);
    const float cutoff = cutoffValue->load (std::memory_order_relaxed);

    const double rate = zvvell::effects::moduleRate (sampleRate);
    const float brightCutoff = character == 3 ? cutoff * 1.5f : cutoff;
    const float cutoffLimit = static_cast<float> (maximumCutoffRatio * rate);
    const float filterCutoff = juce::jlimit (1.0e-3f, cutoffLimit, brightCutoff);
    const float filterResonance = 0.65f * chaos + 0.15f;

    // The coefficients (a tan each) are worked out again only when their settings move.
    if (filterCutoff != coefficientSettings.cutoff || filterResonance != coefficientSettings.resonance
        || filterRate != coefficientSettings.rate)
    {
        filter.setCoefficients (filterCutoff, filterResonance, filterRate);
        coefficientSettings = { filterCutoff, filterResonance, filterRate };
    }

    RenderSettings settings;
    settings.character = character;
    settings.chaos = chaos;
    settings.increment = twoPi * frequency / rate;
    settings.subIncrement = settings.increment * 0.5;
    settings.saturation = (character == 2 ? 8.0f : 4.0f) * grit + 1.0f;
    settings.soulGain = 0.18f * soul + 0.28f;
    settings.subGain = 0.22f * power + 0.25f;
    settings.outputGain = level * (0.5f * power + 0.45f);
    return settings;
}

namespace
{
// The factor of the phase that makes the argument of the character's extra sine ("JOKER" and
// "FUTURE"); the argument is worked out in single precision.
template <int character>
constexpr float extraSineFactor = character == 2 ? 3.0f : 1.005f;

template <int character, typename Value>
Value extraSineArgument (Value phase) noexcept
{
    return extraSineFactor<character> * phase;
}

// The oscillators and the noise mixed and coloured by the character (0..2, 3 for any other) into
// x: the saturation's input before the drive. s1 and s2 are the sines of the phase and the sub
// phase, extraSine the sine of extraSineArgument (read by characters 2 and 3 only). Value and Gain
// are floats, or FloatLanes or __m256 (four voices, or two samples of them, each lane the float
// computation); the registers go by reference, as an AVX register may not be passed by value to
// code built without AVX, and the function is always inlined into its AVX caller.
template <int character, typename Gain, typename Value>
__attribute__ ((always_inline)) inline void mixInto (Value& x, const Gain& soulGain, const Gain& subGain, const Gain& chaos, const Value& s1,
                                                    const Value& s2, const Value& saw, const Value& noise, const Value& extraSine) noexcept
{
    x = 0.32f * s1 + soulGain * saw + subGain * s2;

    if constexpr (character == 0)
        x += 0.035f * noise;
    else if constexpr (character == 1)
        x = 0.7f * x + 0.42f * s2;
    else if constexpr (character == 2)
        x += 0.18f * noise * chaos * extraSine;
    else
        x += 0.16f * extraSine;
}

template <int character, typename Gain, typename Value>
Value colouredMix (Gain soulGain, Gain subGain, Gain chaos, Value s1, Value s2, Value saw, Value noise, Value extraSine) noexcept
{
    Value x;
    mixInto<character> (x, soulGain, subGain, chaos, s1, s2, saw, noise, extraSine);
    return x;
}

// The plain loop's per-sample mix, the character chosen at run time.
float colouredMix (int character, float soulGain, float subGain, float chaos, float phase, float s1, float s2, float saw, float noise) noexcept
{
    switch (character)
    {
        case 0: return colouredMix<0> (soulGain, subGain, chaos, s1, s2, saw, noise, 0.0f);
        case 1: return colouredMix<1> (soulGain, subGain, chaos, s1, s2, saw, noise, 0.0f);
        case 2: return colouredMix<2> (soulGain, subGain, chaos, s1, s2, saw, noise, (float) fastSin (extraSineArgument<2> (phase)));
        default: return colouredMix<3> (soulGain, subGain, chaos, s1, s2, saw, noise, (float) fastSin (extraSineArgument<3> (phase)));
    }
}

} // namespace

void VellVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    const auto settings = beginRender();

    if (numSamples < 1)
        return;

    const int numChannels = output.getNumChannels();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto s1 = (float) fastSin (static_cast<float> (phase));
        const auto s2 = (float) fastSin (static_cast<float> (subPhase));
        noise = 0.82f * noise + 0.18f * (2.0f * noiseGenerator.nextFloat() - 1.0f);
        const float saw = static_cast<float> (phase / pi - 1.0);

        const float x = colouredMix (settings.character, settings.soulGain, settings.subGain, settings.chaos,
                                     static_cast<float> (phase), s1, s2, saw, noise);

        float y = fastTanh (settings.saturation * x);
        y = filter.process (y);

        const float out = y * envelope.getNextSample() * settings.outputGain;

        for (int ch = 0; ch < numChannels; ++ch)
            output.addSample (ch, i, out);

        phase = wrapPhase (phase + settings.increment);
        subPhase = wrapPhase (subPhase + settings.subIncrement);

        if (! envelope.isActive())
        {
            clearCurrentNote();
            return;
        }
    }
}

//==============================================================================
// The fast path. The plain loop above runs each voice sample by sample, every step waiting on the
// one before (the phases, the noise, the filter). Here four voices step together, one to each lane
// of a register (engine/voices/VoiceLanes.h, engine/voices/VoiceOutputLanes.h): for a chunk,
// their oscillators, noise and envelopes sample by sample, then the mix and tanh four samples at a
// time, then the filters of up to three such groups (twelve voices) side by side, and finally each
// voice adds its chunk into the buffer in voice order.

using namespace zvvell::effects::voicelanes;
using zvvell::effects::FloatLanes;
using zvvell::effects::IntLanes;
using zvvell::effects::TptLowPass;

namespace
{
// The lane form of the character's mix, each lane's voice with its own gains and character.
struct LaneMix
{
    FloatLanes soulGain {}, subGain {}, chaos {}, drive {};
    IntLanes isCharacter[4] {}; // lanes whose character is 0, 1, 2, and 3 or any other
    int present = 0;            // bit c set when some lane plays character c
};

template <int character>
FloatLanes mixLanesOf (const LaneMix& m, FloatLanes phase, FloatLanes s1, FloatLanes s2, FloatLanes saw, FloatLanes noise) noexcept
{
    const FloatLanes extra = character >= 2 ? zvvell::effects::sinBoundedLanes (extraSineArgument<character> (phase)) : FloatLanes {};
    return colouredMix<character> (m.soulGain, m.subGain, m.chaos, s1, s2, saw, noise, extra);
}

// The mix of four voices whose characters differ: every character played is worked out and each
// lane takes its own.
FloatLanes mixedCharacterLanes (const LaneMix& m, FloatLanes phase, FloatLanes s1, FloatLanes s2, FloatLanes saw, FloatLanes noise) noexcept
{
    FloatLanes x {};

    if ((m.present & 1) != 0) x = selectLanes (m.isCharacter[0], mixLanesOf<0> (m, phase, s1, s2, saw, noise), x);
    if ((m.present & 2) != 0) x = selectLanes (m.isCharacter[1], mixLanesOf<1> (m, phase, s1, s2, saw, noise), x);
    if ((m.present & 4) != 0) x = selectLanes (m.isCharacter[2], mixLanesOf<2> (m, phase, s1, s2, saw, noise), x);
    if ((m.present & 8) != 0) x = selectLanes (m.isCharacter[3], mixLanesOf<3> (m, phase, s1, s2, saw, noise), x);

    return x;
}

// The mix, drive and tanh of four voices over samples from .. count (a multiple of
// samplesTogether past from): for one character of all four lanes, the sines and the tanh of
// samplesTogether samples at once (their chains interleaved, the results those of
// sinBoundedLanes and tanhRationalLanes); for mixed characters (-1) sample by sample.
constexpr int samplesTogether = 4;

template <int character>
void saturateFourLanes (const LaneMix& mix, const GroupInputs& in, int from, int count, FloatLanes* out) noexcept
{
    using zvvell::effects::sinBoundedLanesInterleaved;
    using zvvell::effects::tanhRationalLanesInterleaved;

    for (int k = from; k < count; k += samplesTogether)
    {
        FloatLanes x[samplesTogether];

        if constexpr (character >= 0)
        {
            // The sines of each sample: its phase, its sub phase and, for characters 2 and 3, the extra one.
            constexpr std::size_t sines = character >= 2 ? 3 : 2, together = samplesTogether;
            FloatLanes s[sines * together];

            for (std::size_t j = 0; j < together; ++j)
            {
                s[sines * j] = in.phase[k + (int) j];
                s[sines * j + 1] = in.subPhase[k + (int) j];

                if constexpr (sines == 3)
                    s[sines * j + 2] = extraSineArgument<character> (in.phase[k + (int) j]);
            }

            sinBoundedLanesInterleaved<sines * together> (s);

            for (std::size_t j = 0; j < together; ++j)
            {
                const FloatLanes extra = sines == 3 ? s[sines * j + sines - 1] : FloatLanes {};
                x[j] = mix.drive * colouredMix<character> (mix.soulGain, mix.subGain, mix.chaos, s[sines * j], s[sines * j + 1],
                                                           in.saw[k + (int) j], in.noise[k + (int) j], extra);
            }
        }
        else
        {
            using zvvell::effects::sinBoundedLanes;

            for (int j = 0; j < samplesTogether; ++j)
            {
                const FloatLanes phase = in.phase[k + j];
                x[j] = mix.drive * mixedCharacterLanes (mix, phase, sinBoundedLanes (phase), sinBoundedLanes (in.subPhase[k + j]), in.saw[k + j], in.noise[k + j]);
            }
        }

        tanhRationalLanesInterleaved<samplesTogether> (x);

        for (int j = 0; j < samplesTogether; ++j)
            out[k + j] = x[j];
    }
}

// saturateFourLanes for one character in eight-lane AVX2 registers: [k] and [k + 1] of the inputs
// lie side by side, so one register holds two samples of the four voices, and the same operations
// as the four-lane form run over twice the lanes (the same results to the bit). Works through
// whole runs of 2 x registers samples from `from` and returns where it stopped.
template <int character, std::size_t registers>
__attribute__ ((target ("avx2"))) int saturateEightLanes (const LaneMix& mix, const GroupInputs& in, int from, int count, FloatLanes* out) noexcept
{
    using zvvell::effects::loadTwoLanes;
    using zvvell::effects::twiceLanes;
    constexpr std::size_t sines = character >= 2 ? 3 : 2;
    constexpr int samplesPerRegister = 2, run = (int) registers * samplesPerRegister;
    const __m256 soulGain = twiceLanes (mix.soulGain), subGain = twiceLanes (mix.subGain), chaos = twiceLanes (mix.chaos),
                 drive = twiceLanes (mix.drive);
    int k = from;

    for (; k + run <= count; k += run)
    {
        __m256 s[sines * registers], x[registers];

        for (std::size_t j = 0; j < registers; ++j)
        {
            const int sample = k + samplesPerRegister * (int) j;
            s[sines * j] = loadTwoLanes (in.phase + sample);
            s[sines * j + 1] = loadTwoLanes (in.subPhase + sample);

            if constexpr (sines == 3)
                s[sines * j + 2] = extraSineFactor<character> * s[sines * j];
        }

        // The sines of four registers' samples at a time: enough chains to overlap, few enough to
        // stay mostly in the processor's registers.
        constexpr std::size_t sineChains = sines * samplesTogether;
        static_assert (registers % samplesTogether == 0);

        for (std::size_t first = 0; first < sines * registers; first += sineChains)
            zvvell::effects::sinBoundedLanesInterleavedAvx2<sineChains> (s + first);

        for (std::size_t j = 0; j < registers; ++j)
        {
            const int sample = k + samplesPerRegister * (int) j;
            const __m256 extra = sines == 3 ? s[sines * j + sines - 1] : __m256 {};
            const __m256 saw = loadTwoLanes (in.saw + sample), noise = loadTwoLanes (in.noise + sample);
            mixInto<character> (x[j], soulGain, subGain, chaos, s[sines * j], s[sines * j + 1], saw, noise, extra);
            x[j] = drive * x[j];
        }

        zvvell::effects::tanhRationalLanesInterleavedAvx<registers> (x);

        for (std::size_t j = 0; j < registers; ++j)
            _mm256_storeu_ps (reinterpret_cast<float*> (out + k + samplesPerRegister * (int) j), x[j]);
    }

    return k;
}

template <int character>
void saturateGroup (const LaneMix& mix, const GroupInputs& in, int count, FloatLanes* out) noexcept
{
    int done = 0;

    if constexpr (character >= 0)
        if (useAvx2)
            done = saturateEightLanes<character, 4> (mix, in, saturateEightLanes<character, 8> (mix, in, 0, count, out), count, out);

    saturateFourLanes<character> (mix, in, done, count, out);
}
} // namespace

// The steps of the fast path that read and write the voices: a pass of up to twelve voices takes
// their state into lanes once, runs its chunks, and hands the state back at the end.
struct VellVoice::FastPath
{
    static constexpr int maxPass = groupsPerPass * lanesPerGroup;

    // A pass's voices in lanes: groupsPerPass groups of four, their mixes and output gains.
    struct Pass
    {
        VellVoice* voices[maxPass] {};
        int count = 0;
        int groups = 0;
        GroupLanes lanes[groupsPerPass];
        LaneMix mix[groupsPerPass];
        int character[groupsPerPass] {}; // the group's one character, or -1 when its lanes differ
        FloatLanes gains[groupsPerPass] {};
    };

    // Takes the voices' state and settings into the pass's lanes. Lanes without a voice run on
    // zeros and an idle envelope, and are never written back.
    static void load (Pass& pass, const RenderSettings* settings) noexcept
    {
        pass.groups = (pass.count + lanesPerGroup - 1) / lanesPerGroup;

        for (int q = 0; q < pass.groups; ++q)
        {
            auto& lanes = pass.lanes[q];
            auto& mix = pass.mix[q];
            alignas (16) double phases[lanesPerGroup] {}, subPhases[lanesPerGroup] {}, increments[lanesPerGroup] {},
                subIncrements[lanesPerGroup] {};
            alignas (16) juce::int64 seeds[lanesPerGroup] {};
            int firstCharacter = -1;
            bool oneCharacter = true;

            for (int l = 0; l < lanesPerGroup; ++l)
            {
                const int v = q * lanesPerGroup + l;
                lanes.playing[l] = v < pass.count;

                if (! lanes.playing[l])
                    continue;

                const auto& voice = *pass.voices[v];
                const auto& s = settings[v];
                phases[l] = voice.phase;
                subPhases[l] = voice.subPhase;
                increments[l] = s.increment;
                subIncrements[l] = s.subIncrement;
                seeds[l] = voice.noiseGenerator.getSeed();
                lanes.noise[l] = voice.noise;
                lanes.envelope.load (l, voice.envelope);
                mix.soulGain[l] = s.soulGain;
                mix.subGain[l] = s.subGain;
                mix.chaos[l] = s.chaos;
                mix.drive[l] = s.saturation;
                pass.gains[q][l] = s.outputGain;

                // Characters past 2 all play as the last one.
                const int character = s.character >= 0 && s.character <= 2 ? s.character : 3;
                mix.isCharacter[character][l] = -1;
                mix.present |= 1 << character;
                oneCharacter = oneCharacter && (firstCharacter < 0 || character == firstCharacter);
                firstCharacter = firstCharacter < 0 ? character : firstCharacter;
            }

            for (int h = 0; h < 2; ++h)
            {
                lanes.phase[h] = _mm_load_pd (phases + 2 * h);
                lanes.subPhase[h] = _mm_load_pd (subPhases + 2 * h);
                lanes.increment[h] = _mm_load_pd (increments + 2 * h);
                lanes.subIncrement[h] = _mm_load_pd (subIncrements + 2 * h);
                lanes.seeds[h] = _mm_load_si128 (reinterpret_cast<const __m128i*> (seeds + 2 * h));
            }

            pass.character[q] = oneCharacter ? firstCharacter : -1;
        }
    }

    // Hands each voice its state back: as its envelope ended, or as the pass leaves it. A voice
    // whose envelope has ended has its note cleared.
    static void store (Pass& pass) noexcept
    {
        for (int v = 0; v < pass.count; ++v)
        {
            const auto& lanes = pass.lanes[v / lanesPerGroup];
            const int l = v % lanesPerGroup;
            auto& voice = *pass.voices[v];
            const EndState state = lanes.playing[l] ? lanes.current (l) : lanes.ended[l];
            voice.phase = state.phase;
            voice.subPhase = state.subPhase;
            voice.noise = state.noise;
            voice.noiseGenerator.setSeed (state.seed);
            lanes.envelope.store (l, voice.envelope);

            if (! voice.envelope.isActive())
                voice.clearCurrentNote();
        }
    }

    // The mix, drive and tanh of a group's chunk into its signal; past `length` the chunk is silent.
    static void saturate (const Pass& pass, int q, GroupInputs& in, int length, GroupChunk& chunk) noexcept
    {
        // The lanes past the chunk's end compute on zeros and read as silence in the later stages.
        const int padded = (length + samplesTogether - 1) / samplesTogether * samplesTogether;

        for (int k = length; k < padded; ++k)
            in.phase[k] = in.subPhase[k] = in.saw[k] = in.noise[k] = FloatLanes {};

        const auto& mix = pass.mix[q];
        FloatLanes* out = chunk.signal;

        switch (pass.character[q])
        {
            case 0: saturateGroup<0> (mix, in, padded, out); break;
            case 1: saturateGroup<1> (mix, in, padded, out); break;
            case 2: saturateGroup<2> (mix, in, padded, out); break;
            case 3: saturateGroup<3> (mix, in, padded, out); break;
            default: saturateGroup<-1> (mix, in, padded, out); break;
        }

        for (int k = length; k < chunkSize; ++k)
            chunk.envelope[k] = chunk.signal[k] = FloatLanes {};
    }
};

void VellVoice::renderVoices (VellVoice* const* voices, int count, juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    constexpr int maxPass = FastPath::maxPass;
    const int numChannels = output.getNumChannels();

    // Voices go through in passes of up to twelve, in their order; each pass adds its voices into
    // the buffer in that order, so every sample sums the voices as the plain loop does.
    for (int first = 0; first < count; first += maxPass)
    {
        FastPath::Pass pass;
        RenderSettings settings[maxPass];

        for (int v = first; v < std::min (count, first + maxPass); ++v)
        {
            if (! voices[v]->isVoiceActive())
                continue;

            pass.voices[pass.count] = voices[v];
            settings[pass.count] = voices[v]->beginRender();
            ++pass.count;
        }

        if (pass.count == 0 || numSamples < 1)
            continue;

        FastPath::load (pass, settings);

        // Lanes past the voices filter on a scratch filter, with no gain and no samples.
        GroupChunk chunks[groupsPerPass];
        GroupInputs inputs[groupsPerPass];
        TptLowPass scratchFilter;
        TptLowPass* filters[maxPass];

        for (int v = 0; v < maxPass; ++v)
            filters[v] = v < pass.count ? &pass.voices[v]->filter : &scratchFilter;

        for (int q = pass.groups; q < groupsPerPass; ++q)
            std::fill (std::begin (chunks[q].signal), std::end (chunks[q].signal), FloatLanes {});

        for (int done = 0; done < numSamples; done += chunkSize)
        {
            const int length = std::min (chunkSize, numSamples - done);
            advanceGroups (pass.lanes, pass.groups, length, inputs, chunks, useAvx2);
            bool partial = false;

            for (int q = 0; q < pass.groups; ++q)
            {
                FastPath::saturate (pass, q, inputs[q], length, chunks[q]);

                for (int l = 0; l < lanesPerGroup; ++l)
                    partial = partial || (chunks[q].length[l] > 0 && chunks[q].length[l] < length);
            }

            if (partial)
                filterAndAddGroups<true> (filters, chunks, pass.gains, pass.groups, length, output, startSample + done, numChannels);
            else
                filterAndAddGroups<false> (filters, chunks, pass.gains, pass.groups, length, output, startSample + done, numChannels);
        }

        FastPath::store (pass);
    }
}
