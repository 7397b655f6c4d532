#include "engine/ZVVellAudioProcessor.h"

#include "engine/personality/EngineStatusTexts.h"
#include "engine/voices/VellVoice.h"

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

// prepareToPlay and processBlock: BlockDriver.cpp.

void ZVVellAudioProcessor::releaseResources() {}

double ZVVellAudioProcessor::getTailLengthSeconds() const { return tailLengthSeconds; }
bool ZVVellAudioProcessor::acceptsMidi() const { return true; }
bool ZVVellAudioProcessor::producesMidi() const { return false; }
bool ZVVellAudioProcessor::isMidiEffect() const { return false; }

bool ZVVellAudioProcessor::hasEditor() const { return true; }

int ZVVellAudioProcessor::getNumPrograms() { return 1; }
int ZVVellAudioProcessor::getCurrentProgram() { return 0; }
void ZVVellAudioProcessor::setCurrentProgram (int) {}
const juce::String ZVVellAudioProcessor::getProgramName (int) { return {}; }
void ZVVellAudioProcessor::changeProgramName (int, const juce::String&) {}

// Stereo in, stereo out, and nothing else. A mono source arrives on the left input with the right
// one silent (or carrying the same signal), which sounds exactly as a mono bus would: the chain
// takes the bass from the left channel.
// A mono input bus is refused on purpose: Ardour asks for one on a mono track but still passes two
// input channels, and JUCE's VST3 wrapper then hands the processor blank buffers for every block
// of a layout that disagrees with the host's channel counts, so the track would be silent.
bool ZVVellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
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

juce::String ZVVellAudioProcessor::getEngineName() const
{
    return zvvell::engineStatus::name (rawParameter (zvvell::params::engine));
}

juce::String ZVVellAudioProcessor::getEngineInsight() const
{
    zvvell::engineStatus::LiveState state;
    for (std::size_t band = 0; band < state.bandLevels.size(); ++band)
        state.bandLevels[band] = bandLevels[band].load();
    state.inputLevelDb = inputLevelDb.load();
    state.learnedProfileReady = learnedProfileReady.load();
    state.jokerGesture = personality.jokerGesture.load (std::memory_order_relaxed);
    return zvvell::engineStatus::insight (rawParameter (zvvell::params::engine), state);
}
