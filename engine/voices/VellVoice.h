#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/dsp/TptLowPass.h"
#include "engine/voices/VoiceEnvelope.h"

#include <atomic>
#include <limits>

// The one sound of the built-in synthesiser: it plays every note on every channel.
class VellSound : public juce::SynthesiserSound
{
public:
    ~VellSound() override = default;

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One voice of the built-in synthesiser: a sine, a sine an octave below and a sawtooth, coloured
// by "character", saturated, low-pass filtered and shaped by a linear ADSR. It reads "character",
// "grit", "soul", "chaos", "power" and "cutoff" once per rendered stretch and adds its signal
// into every channel of the buffer it is given.
class VellVoice : public juce::SynthesiserVoice
{
public:
    explicit VellVoice (juce::AudioProcessorValueTreeState& parameterTree);
    ~VellVoice() override = default;

    // Sets the voice's and the envelope's sample rate and prepares the filter (one channel,
    // low-pass). Called with processing stopped.
    void prepare (double sampleRate, const juce::dsp::ProcessSpec& spec);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Renders `count` voices into the buffer as one pass over the block: the same signal each
    // voice's renderNextBlock adds, added in the same voice order, except that the sines and the
    // saturation's tanh run in single precision lanes (sinBoundedLanes lies within 1.16e-7 of
    // sin; tanhRationalLanes within 4.2e-7 of tanh, the plain loop's fastTanh within 2e-7). Four
    // voices step together, one to each lane of a register, from the oscillators to the filter.
    // Inactive voices are skipped.
    static void renderVoices (VellVoice* const* voices, int count, juce::AudioBuffer<float>& output, int startSample, int numSamples);

    // The frequency the voice sounds at, in Hz.
    double getFrequency() const noexcept { return frequency; }

    // Seeds the noise generator, so that a run repeats exactly (tests).
    void setNoiseSeed (juce::int64 seed) noexcept { noiseGenerator.setSeed (seed); }

    // The highest filter cutoff the voice uses, as a fraction of its sample rate. The filter's
    // coefficient tan (pi fc / rate) turns negative past half the rate and the filter diverges.
    static constexpr double maximumCutoffRatio = 0.45;

private:
    static double noteFrequency (double note) noexcept;

    // What one render call reads from the parameters, worked out once.
    struct RenderSettings
    {
        int character = 0;
        float chaos = 0.0f;
        float saturation = 1.0f;
        float soulGain = 0.0f;
        float subGain = 0.0f;
        float outputGain = 0.0f;
        double increment = 0.0;
        double subIncrement = 0.0;
    };

    // Reads the six parameters and sets the filter's cutoff and resonance for this render.
    RenderSettings beginRender() noexcept;

    // The fast path's steps that read and write the voices (engine/voices/VellVoice.cpp).
    struct FastPath;

    std::atomic<float>* characterValue = nullptr;
    std::atomic<float>* gritValue = nullptr;
    std::atomic<float>* soulValue = nullptr;
    std::atomic<float>* chaosValue = nullptr;
    std::atomic<float>* powerValue = nullptr;
    std::atomic<float>* cutoffValue = nullptr;

    zvvell::effects::VoiceEnvelope envelope; // juce::ADSR's envelope, its stage open to the fast path
    zvvell::effects::VoiceEnvelope::Parameters envelopeSettings;
    zvvell::effects::TptLowPass filter; // the low-pass of juce::dsp::StateVariableTPTFilter, inline
    double filterRate = 44100.0;

    // The settings the filter's coefficients were last worked out for (none yet: NaN).
    struct CoefficientSettings
    {
        float cutoff = std::numeric_limits<float>::quiet_NaN(), resonance = std::numeric_limits<float>::quiet_NaN();
        double rate = std::numeric_limits<double>::quiet_NaN();
    } coefficientSettings;

    juce::Random noiseGenerator;

    double phase = 0.0;
    double subPhase = 0.0;
    double frequency = 55.0;
    double sampleRate = 44100.0;
    float level = 0.0f;
    float noise = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellVoice)
};
