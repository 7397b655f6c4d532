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

    // The core panel's status line: the selected engine's name and what it is doing right now.
    juce::String getEngineName() const;
    juce::String getEngineInsight() const;

    // The parameter's current raw value (its own units), read without a lock.
    float rawParameter (zvvell::params::Index index) const noexcept
    {
        return rawParameterValues[static_cast<std::size_t> (index)]->load (std::memory_order_relaxed);
    }

    juce::AudioProcessorValueTreeState parameters;

private:
    std::array<std::atomic<float>*, zvvell::params::numParameters> rawParameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVVellAudioProcessor)
};
