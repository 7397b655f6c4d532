#include "engine/ZVVellAudioProcessor.h"

#include "engine/VellVoice.h"

#include <cmath>

ZVVellAudioProcessor::ZVVellAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Bass Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "ZVVELL", createLayout())
{
    for (std::size_t i = 0; i < zvvell::params::numParameters; ++i)
    {
        rawParameterValues[i] = parameters.getRawParameterValue (zvvell::params::table[i].id);
        jassert (rawParameterValues[i] != nullptr);
    }

    synth.addSound (new VellSound());

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new VellVoice (parameters));
}

ZVVellAudioProcessor::~ZVVellAudioProcessor() = default;

const juce::String ZVVellAudioProcessor::getName() const { return "ZV_VELL"; }

void ZVVellAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    prepareSynthesiser (sampleRate, maximumExpectedSamplesPerBlock);
}

void ZVVellAudioProcessor::releaseResources() {}

void ZVVellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Channels the input bus does not carry hold whatever the host left there: silence them.
    const int inputChannels = getTotalNumInputChannels();

    for (int ch = inputChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // "SYNTH" starts from silence; "SYNTH" and "HYBRID" play the synthesiser, "LIVE" ignores MIDI.
    const int mode = static_cast<int> (rawParameter (zvvell::params::mode));

    if (mode == 1)
        buffer.clear();

    if (mode != 0)
        renderSynthesiser (buffer, midi, buffer.getNumSamples());
}

double ZVVellAudioProcessor::getTailLengthSeconds() const { return 0.5; }
bool ZVVellAudioProcessor::acceptsMidi() const { return true; }
bool ZVVellAudioProcessor::producesMidi() const { return false; }
bool ZVVellAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ZVVellAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool ZVVellAudioProcessor::hasEditor() const { return true; }

int ZVVellAudioProcessor::getNumPrograms() { return 1; }
int ZVVellAudioProcessor::getCurrentProgram() { return 0; }
void ZVVellAudioProcessor::setCurrentProgram (int) {}
const juce::String ZVVellAudioProcessor::getProgramName (int) { return {}; }
void ZVVellAudioProcessor::changeProgramName (int, const juce::String&) {}

bool ZVVellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return out == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

void ZVVellAudioProcessor::setParameterFromRawValue (const char* parameterId, float value)
{
    auto* parameter = parameters.getParameter (parameterId);

    if (parameter == nullptr || ! std::isfinite (value))
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}
