// Holds the bundle's editor open in a host window for a script that drives it from outside with X
// events (the preset exchange check). Writes the editor's screen position to the ready file once
// the window shows, then keeps the message loop running until the done file appears.
#include "HoldEditor.h"

#include "EditorChecks.h"
#include "HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>

namespace zvvell::hostcheck
{
int holdEditor (const juce::String& bundle, const juce::File& readyFile, const juce::File& doneFile, int timeoutSeconds)
{
    carryOnAfterXErrors();

    juce::VST3PluginFormat format;
    const auto found = findThePlugin (format, bundle);

    if (! found)
    {
        std::fprintf (stderr, "no plug-in found in %s\n", bundle.toRawUTF8());
        return 1;
    }

    juce::String error;
    auto plugin = loadInstance (format, *found, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load the plug-in: %s\n", error.toRawUTF8());
        return 1;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

    if (editor == nullptr)
        return 1;

    auto window = std::make_unique<juce::DocumentWindow> ("ZV_VELL VST3", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (0, 0);
    window->setVisible (true);

    auto* messages = juce::MessageManager::getInstance();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto timeUp = [&] { return juce::Time::getMillisecondCounterHiRes() - start > timeoutSeconds * 1000.0; };

    while (! editor->isShowing() && ! timeUp())
        messages->runDispatchLoopUntil (20);

    // Let the plug-in's own window map inside the host's before anyone clicks.
    messages->runDispatchLoopUntil (500);

    const auto origin = editor->getScreenPosition();
    readyFile.replaceWithText (juce::String (origin.x) + " " + juce::String (origin.y) + "\n", false, false, "\n");

    while (! doneFile.exists() && ! timeUp())
        messages->runDispatchLoopUntil (20);

    window->clearContentComponent();
    window.reset();
    editor.reset();
    plugin.reset();
    return doneFile.exists() ? 0 : 1;
}
} // namespace zvvell::hostcheck
