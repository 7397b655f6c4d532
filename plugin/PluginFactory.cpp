#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/XErrorGuard.h"
#include "ui/editor/ZVVellAudioProcessorEditor.h"

// Called by JUCE's VST3 client and standalone wrapper to create one plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // In the VST3 module JUCE's X connection is open by now: the factory starts JUCE's message
    // thread, which opens it, just before it creates the plug-in. The guard goes on it here when
    // this is JUCE's message thread, else from that thread's next turn; from then on no error on
    // it reaches the host's error handler. The standalone program is no guest: JUCE's own handler
    // drops every error there.
    zvvell::editor::installXErrorGuard();
    return new ZVVellAudioProcessor();
}

// The processor's editor is made here, where the engine and the interface are put together, so
// that the engine needs nothing of the interface.
juce::AudioProcessorEditor* ZVVellAudioProcessor::createEditor()
{
    // Should JUCE have opened a new X connection since, its errors too stay off the host's handler
    // before the editor makes its first request.
    zvvell::editor::installXErrorGuard();
    return new ZVVellAudioProcessorEditor (*this);
}
