#include "engine/VellVoice.h"

#include "engine/ModuleMath.h"
#include "engine/ParameterTable.h"

#include <cmath>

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
    // The filter keeps one state per prepared channel; give it its channel now so that a voice
    // asked to render before prepare() never indexes an empty state.
    filter.prepare ({ sampleRate, 32, 1 });
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
}

void VellVoice::prepare (double newSampleRate, const juce::dsp::ProcessSpec& spec)
{
    sampleRate = zvvell::effects::moduleRate (newSampleRate);
    envelope.setSampleRate (sampleRate);

    auto filterSpec = spec;
    filterSpec.sampleRate = zvvell::effects::moduleRate (spec.sampleRate);
    filterSpec.maximumBlockSize = juce::jmax (spec.maximumBlockSize, (juce::uint32) 1);
    filterSpec.numChannels = 1;
    filter.prepare (filterSpec);
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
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

void VellVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    const int character = static_cast<int> (characterValue->load (std::memory_order_relaxed));
    const float grit = gritValue->load (std::memory_order_relaxed);
    const float soul = soulValue->load (std::memory_order_relaxed);
    const float chaos = chaosValue->load (std::memory_order_relaxed);
    const float power = powerValue->load (std::memory_order_relaxed);
    const float cutoff = cutoffValue->load (std::memory_order_relaxed);

    const double rate = zvvell::effects::moduleRate (sampleRate);
    const float brightCutoff = character == 3 ? cutoff * 1.5f : cutoff;
    const float cutoffLimit = static_cast<float> (maximumCutoffRatio * rate);
    filter.setCutoffFrequency (juce::jlimit (1.0e-3f, cutoffLimit, brightCutoff));
    filter.setResonance (0.65f * chaos + 0.15f);

    if (numSamples < 1)
        return;

    const double increment = twoPi * frequency / rate;
    const double subIncrement = increment * 0.5;
    const float saturation = (character == 2 ? 8.0f : 4.0f) * grit + 1.0f;
    const float soulGain = 0.18f * soul + 0.28f;
    const float subGain = 0.22f * power + 0.25f;
    const float outputGain = level * (0.5f * power + 0.45f);
    const int numChannels = output.getNumChannels();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto s1 = (float) fastSin (static_cast<float> (phase));
        const auto s2 = (float) fastSin (static_cast<float> (subPhase));
        noise = 0.82f * noise + 0.18f * (2.0f * noiseGenerator.nextFloat() - 1.0f);
        const float saw = static_cast<float> (phase / pi - 1.0);

        float x = 0.32f * s1 + soulGain * saw + subGain * s2;

        switch (character)
        {
            case 0: x += 0.035f * noise; break;
            case 1: x = 0.7f * x + 0.42f * s2; break;
            case 2: x += 0.18f * noise * chaos * (float) fastSin (3.0f * static_cast<float> (phase)); break;
            default: x += 0.16f * (float) fastSin (1.005f * static_cast<float> (phase)); break;
        }

        float y = fastTanh (saturation * x);
        y = filter.processSample (0, y);

        const float out = y * envelope.getNextSample() * outputGain;

        for (int ch = 0; ch < numChannels; ++ch)
            output.addSample (ch, i, out);

        phase = wrapPhase (phase + increment);
        subPhase = wrapPhase (subPhase + subIncrement);

        if (! envelope.isActive())
        {
            clearCurrentNote();
            return;
        }
    }
}
