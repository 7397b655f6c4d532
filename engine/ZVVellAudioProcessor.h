#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterTable.h"

#include <array>
#include <atomic>

// The plug-in's processor: one per plug-in instance. It owns the parameter tree, the state tree
// and every piece of processing state; the editor and its panels read its public analysis values.
class ZVVellAudioProcessor : public juce::AudioProcessor
{
public:
    ZVVellAudioProcessor();
    ~ZVVellAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Sets one parameter from a value in its own units as one complete host gesture. An unknown
    // ID or a non-finite value changes nothing; a value outside the range is clamped.
    void setParameterFromRawValue (const char* parameterId, float value);

    // The core switch: the state property "vellifyEnabled", true while nobody has written it.
    bool isVellifyEnabled() const;

    // Cognitive snapshots: ten named scenes kept in the state tree. Slots outside 0..9 are clamped.
    void captureCognitiveSnapshot (int slot);
    void recallCognitiveSnapshot (int slot);
    int getActiveCognitiveSnapshot() const;

    // The MIDI synthesiser's two hooks into the block: its sample rate and voices are set up by
    // prepareSynthesiser (processing stopped), and renderSynthesiser adds the voices for the
    // block's MIDI into the buffer (audio thread; the MIDI buffer is left as it came).
    void prepareSynthesiser (double sampleRate, int maximumBlockSize);
    void renderSynthesiser (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples);

    // The parameter's current raw value (its own units), read without a lock.
    float rawParameter (zvvell::params::Index index) const noexcept
    {
        return rawParameterValues[static_cast<std::size_t> (index)]->load (std::memory_order_relaxed);
    }

    juce::AudioProcessorValueTreeState parameters;
    juce::Synthesiser synth;

    // Analysis values the state and the snapshots read (written by the analysis on the audio
    // thread, read without a lock).
    std::atomic<float> bandLevels[5] {};
    std::atomic<float> noiseFloorDb { -90.0f };
    std::atomic<float> pitchConfidence { 0.0f };
    std::atomic<float> detectedPitchHz { 0.0f };

    // The learned instrument profile, saved with the state.
    std::atomic<float> learnedBands[5] {};
    std::atomic<float> learnedDynamicRange { 0.0f };
    std::atomic<float> learnedNoiseFloor { -90.0f };
    std::atomic<bool> learnedProfileReady { false };

    // The blend the core switch restores when it is switched back on (message thread only).
    float vellifyBlendBeforeBypass = 0.8f;

    static constexpr int numVoices = 12;

private:
    std::array<std::atomic<float>*, zvvell::params::numParameters> rawParameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVVellAudioProcessor)
};
