#include "engine/VellVoice.h"

#include "engine/LaneMath.h"
#include "engine/ModuleMath.h"
#include "engine/ParameterTable.h"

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
    : parameters (parameterTree),
      characterValue (rawValueOf (parameterTree, zvvell::params::character)),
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
    filter.setCoefficients (juce::jlimit (1.0e-3f, cutoffLimit, brightCutoff), 0.65f * chaos + 0.15f, filterRate);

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
// The argument of the character's extra sine ("JOKER" and "FUTURE"), from the phase in single
// precision (a float or four in lanes).
template <int character, typename Value>
Value extraSineArgument (Value phase) noexcept
{
    return character == 2 ? 3.0f * phase : 1.005f * phase;
}

// The oscillators and the noise mixed and coloured by the character (0..2, 3 for any other): the
// saturation's input before the drive. s1 and s2 are the sines of the phase and the sub phase,
// extraSine the sine of extraSineArgument (read by characters 2 and 3 only). Value is a float or
// FloatLanes (four samples, each lane the float computation).
template <int character, typename Value>
Value colouredMix (float soulGain, float subGain, float chaos, Value s1, Value s2, Value saw, Value noise, Value extraSine) noexcept
{
    Value x = 0.32f * s1 + soulGain * saw + subGain * s2;

    if constexpr (character == 0)
        x += 0.035f * noise;
    else if constexpr (character == 1)
        x = 0.7f * x + 0.42f * s2;
    else if constexpr (character == 2)
        x += 0.18f * noise * chaos * extraSine;
    else
        x += 0.16f * extraSine;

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

// The fast path's mix, drive and saturation of a chunk, four samples at a time (`count` a multiple
// of 4): the sines of four phases, of four sub phases and of four extra arguments each in one
// register (sinLanes, single precision, where the plain loop rounds fastSin's double result), the
// mix and the drive in lanes as in the plain loop, then the tanh.
template <int character>
void saturateChunk (const float* phases, const float* subPhases, const float* saws, const float* noises, int count,
                    float soulGain, float subGain, float chaos, float saturation, float* saturatedOut) noexcept
{
    using zvvell::effects::FloatLanes;
    using zvvell::effects::loadLanes;
    using zvvell::effects::sinLanes;

    for (int k = 0; k < count; k += 4)
    {
        const FloatLanes phase = loadLanes (phases + k);
        const FloatLanes extra = character >= 2 ? sinLanes (extraSineArgument<character> (phase)) : FloatLanes {};
        const FloatLanes x = colouredMix<character> (soulGain, subGain, chaos, sinLanes (phase), sinLanes (loadLanes (subPhases + k)),
                                                     loadLanes (saws + k), loadLanes (noises + k), extra);
        zvvell::effects::storeLanes (saturatedOut + k, zvvell::effects::tanhLanes (saturation * x));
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
// The fast path. The plain loop above runs each voice sample by sample, its filter a chain of
// dependent operations; here each voice first works out a chunk of its saturation inputs (the
// oscillators, noise and envelope in order, then the sines, mix and tanh four samples at a time), then
// the filters of up to twelve voices step together, four to a register, and finally each voice
// adds its chunk into the buffer in voice order.

namespace
{
constexpr int chunkSize = 32;

// juce::Random's generator (48-bit linear congruential) and its nextFloat, inline: the same
// sequence from the same seed (the voice tests compare the two forms), without a call per sample.
struct InlineRandom
{
    juce::int64 seed;

    float nextFloat() noexcept
    {
        seed = (juce::int64) ((((juce::uint64) seed) * 0x5deece66dLL + 11) & 0xffffffffffffLL);
        const auto value = static_cast<float> (static_cast<juce::uint32> ((int) (seed >> 16)))
                         / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
        return value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value;
    }
};
constexpr int lanesPerGroup = 4;
constexpr int groupsPerPass = 3;

struct VoiceChunk
{
    alignas (16) float envelope[chunkSize];
    alignas (16) float signal[chunkSize]; // the saturation's input, then its output, then the filter's
    int length = 0;
};
} // namespace

int VellVoice::prepareChunk (const RenderSettings& settings, int length, float* envelopeOut, float* saturatedOut) noexcept
{
    alignas (16) float phases[chunkSize], subPhases[chunkSize], saws[chunkSize], noises[chunkSize], levels[chunkSize];
    int count = length;

    // The sequential part: phases, noise and envelope, as the plain loop advances them, in locals
    // (written to the members once) and with the noise generator's steps inline.
    double mainPhase = phase, lowPhase = subPhase;
    float smoothedNoise = noise;
    InlineRandom random { noiseGenerator.getSeed() };

    for (int k = 0; k < length; ++k)
    {
        phases[k] = static_cast<float> (mainPhase);
        subPhases[k] = static_cast<float> (lowPhase);
        saws[k] = static_cast<float> (mainPhase / pi - 1.0);
        smoothedNoise = 0.82f * smoothedNoise + 0.18f * (2.0f * random.nextFloat() - 1.0f);
        noises[k] = smoothedNoise;
        levels[k] = envelope.getNextSample();

        mainPhase = wrapPhase (mainPhase + settings.increment);
        lowPhase = wrapPhase (lowPhase + settings.subIncrement);

        if (! envelope.isActive())
        {
            count = k + 1;
            break;
        }
    }

    phase = mainPhase;
    subPhase = lowPhase;
    noise = smoothedNoise;
    noiseGenerator.setSeed (random.seed);
    std::copy (levels, levels + count, envelopeOut);

    if (! envelope.isActive())
        clearCurrentNote();

    // The mix, the drive and the tanh, four samples at a time; the lanes past `count` hold zeros.
    const int padded = (count + 3) / 4 * 4;

    for (int k = count; k < padded; ++k)
        phases[k] = subPhases[k] = saws[k] = noises[k] = 0.0f;

    const float soulGain = settings.soulGain, subGain = settings.subGain, chaos = settings.chaos, drive = settings.saturation;

    switch (settings.character)
    {
        case 0: saturateChunk<0> (phases, subPhases, saws, noises, padded, soulGain, subGain, chaos, drive, saturatedOut); break;
        case 1: saturateChunk<1> (phases, subPhases, saws, noises, padded, soulGain, subGain, chaos, drive, saturatedOut); break;
        case 2: saturateChunk<2> (phases, subPhases, saws, noises, padded, soulGain, subGain, chaos, drive, saturatedOut); break;
        default: saturateChunk<3> (phases, subPhases, saws, noises, padded, soulGain, subGain, chaos, drive, saturatedOut); break;
    }

    return count;
}

namespace
{
using zvvell::effects::FloatLanes;
using zvvell::effects::TptLowPass;

// Runs the filters of up to groupsPerPass x 4 voices over their chunks in place. Each group of four
// voices steps in one register (lanes past the voice count run on a scratch filter and chunk);
// the groups are independent chains, so the processor overlaps them. All voices step together up
// to the shortest chunk's last whole four samples; the rest runs voice by voice.
void filterChunks (TptLowPass* const* filters, VoiceChunk* const* chunks, int count) noexcept
{
    TptLowPass scratchFilter;
    VoiceChunk scratchChunk;
    std::fill (std::begin (scratchChunk.signal), std::end (scratchChunk.signal), 0.0f);

    TptLowPass* f[groupsPerPass * lanesPerGroup];
    float* x[groupsPerPass * lanesPerGroup];
    int together = chunkSize;
    bool anyReal = false;

    // A voice whose chunk is empty (its note ended earlier in the block) keeps its state: it sits
    // out on the scratch filter.
    for (int v = 0; v < groupsPerPass * lanesPerGroup; ++v)
    {
        const bool real = v < count && chunks[v]->length > 0;
        f[v] = real ? filters[v] : &scratchFilter;
        x[v] = real ? chunks[v]->signal : scratchChunk.signal;

        if (real)
        {
            anyReal = true;
            together = std::min (together, chunks[v]->length);
        }
    }

    together = anyReal ? together - together % 4 : 0;

    if (together > 0)
    {
        FloatLanes g[groupsPerPass], gPlusR2[groupsPerPass], h[groupsPerPass], s1[groupsPerPass], s2[groupsPerPass];

        for (int q = 0; q < groupsPerPass; ++q)
        {
            TptLowPass* const* lane = f + q * lanesPerGroup;
            g[q] = FloatLanes { lane[0]->g, lane[1]->g, lane[2]->g, lane[3]->g };
            gPlusR2[q] = FloatLanes { lane[0]->g + lane[0]->r2, lane[1]->g + lane[1]->r2, lane[2]->g + lane[2]->r2, lane[3]->g + lane[3]->r2 };
            h[q] = FloatLanes { lane[0]->h, lane[1]->h, lane[2]->h, lane[3]->h };
            s1[q] = FloatLanes { lane[0]->s1, lane[1]->s1, lane[2]->s1, lane[3]->s1 };
            s2[q] = FloatLanes { lane[0]->s2, lane[1]->s2, lane[2]->s2, lane[3]->s2 };
        }

        for (int k = 0; k < together; k += 4)
        {
            for (int q = 0; q < groupsPerPass; ++q)
            {
                float* const* lane = x + q * lanesPerGroup;

                // Four samples of four voices, turned so that each register holds one sample of
                // every voice, filtered, and turned back.
                __m128 r0 = _mm_load_ps (lane[0] + k), r1 = _mm_load_ps (lane[1] + k);
                __m128 r2 = _mm_load_ps (lane[2] + k), r3 = _mm_load_ps (lane[3] + k);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);

                r0 = zvvell::effects::tptLowPassLanes (r0, g[q], gPlusR2[q], h[q], s1[q], s2[q]);
                r1 = zvvell::effects::tptLowPassLanes (r1, g[q], gPlusR2[q], h[q], s1[q], s2[q]);
                r2 = zvvell::effects::tptLowPassLanes (r2, g[q], gPlusR2[q], h[q], s1[q], s2[q]);
                r3 = zvvell::effects::tptLowPassLanes (r3, g[q], gPlusR2[q], h[q], s1[q], s2[q]);

                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                _mm_store_ps (lane[0] + k, r0);
                _mm_store_ps (lane[1] + k, r1);
                _mm_store_ps (lane[2] + k, r2);
                _mm_store_ps (lane[3] + k, r3);
            }
        }

        for (int q = 0; q < groupsPerPass; ++q)
        {
            for (int l = 0; l < lanesPerGroup; ++l)
            {
                f[q * lanesPerGroup + l]->s1 = s1[q][l];
                f[q * lanesPerGroup + l]->s2 = s2[q][l];
            }
        }
    }

    for (int v = 0; v < count; ++v)
        for (int k = together; k < chunks[v]->length; ++k)
            chunks[v]->signal[k] = filters[v]->process (chunks[v]->signal[k]);
}
} // namespace

void VellVoice::renderVoices (VellVoice* const* voices, int count, juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    constexpr int maxPass = groupsPerPass * lanesPerGroup;
    const int numChannels = output.getNumChannels();

    // Voices go through in passes of up to twelve, in their order; each pass adds its voices into
    // the buffer in that order, so every sample sums the voices as the plain loop does.
    for (int first = 0; first < count; first += maxPass)
    {
        VellVoice* pass[maxPass];
        RenderSettings settings[maxPass];
        int active = 0;

        for (int v = first; v < std::min (count, first + maxPass); ++v)
        {
            if (! voices[v]->isVoiceActive())
                continue;

            pass[active] = voices[v];
            settings[active] = voices[v]->beginRender();
            ++active;
        }

        if (active == 0 || numSamples < 1)
            continue;

        VoiceChunk chunks[maxPass];
        VoiceChunk* chunkPointers[maxPass];
        TptLowPass* filters[maxPass];
        bool playing[maxPass];

        for (int v = 0; v < active; ++v)
        {
            chunkPointers[v] = &chunks[v];
            filters[v] = &pass[v]->filter;
            playing[v] = true;
        }

        for (int done = 0; done < numSamples; done += chunkSize)
        {
            const int length = std::min (chunkSize, numSamples - done);

            // Voices that ended in an earlier chunk sit out with an empty chunk.
            for (int v = 0; v < active; ++v)
            {
                chunks[v].length = playing[v] ? pass[v]->prepareChunk (settings[v], length, chunks[v].envelope, chunks[v].signal) : 0;
                playing[v] = playing[v] && pass[v]->isVoiceActive();
            }

            filterChunks (filters, chunkPointers, active);

            for (int v = 0; v < active; ++v)
            {
                const auto& chunk = chunks[v];
                const float gain = settings[v].outputGain;

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    float* destination = output.getWritePointer (ch, startSample + done);

                    for (int k = 0; k < chunk.length; ++k)
                        destination[k] += chunk.signal[k] * chunk.envelope[k] * gain;
                }
            }
        }
    }
}
