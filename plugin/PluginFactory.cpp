#include "engine/ZVVellAudioProcessor.h"

// Called by JUCE's VST3 client and standalone wrapper to create one plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZVVellAudioProcessor();
}
