#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/ZVVellAudioProcessorEditor.h"

// Called by JUCE's VST3 client and standalone wrapper to create one plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZVVellAudioProcessor();
}

// The processor's editor is made here, where the engine and the interface are put together, so
// that the engine needs nothing of the interface.
juce::AudioProcessorEditor* ZVVellAudioProcessor::createEditor()
{
    return new ZVVellAudioProcessorEditor (*this);
}
