#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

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

    // The frequency the voice sounds at, in Hz.
    double getFrequency() const noexcept { return frequency; }

    // The highest filter cutoff the voice uses, as a fraction of its sample rate. The filter's
    // coefficient tan (pi fc / rate) turns negative past half the rate and the filter diverges.
    static constexpr double maximumCutoffRatio = 0.45;

private:
    static double noteFrequency (double note) noexcept;

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<float>* characterValue = nullptr;
    std::atomic<float>* gritValue = nullptr;
    std::atomic<float>* soulValue = nullptr;
    std::atomic<float>* chaosValue = nullptr;
    std::atomic<float>* powerValue = nullptr;
    std::atomic<float>* cutoffValue = nullptr;

    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeSettings;
    juce::dsp::StateVariableTPTFilter<float> filter;
    juce::Random noiseGenerator;

    double phase = 0.0;
    double subPhase = 0.0;
    double frequency = 55.0;
    double sampleRate = 44100.0;
    float level = 0.0f;
    float noise = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellVoice)
};
