/*
 * Runs JUCE's message loop on the calling thread, loads plug-in instances, and puts their editors
 * in windows. Waiting for a condition goes through pump, so the events that can make it true are
 * dispatched meanwhile. PaintLog passes its file name through the process environment, which holds
 * one name at a time.
 */
#include "HostSupport.h"

#include <cstdlib>

namespace juce
{
// JUCE's own step of the message loop (defined in its Linux messaging code, declared there only):
// dispatches one event, waiting for one unless told to return when none is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace zvvell::hostcheck
{
void pump (int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    if (ms > 0)
        juce::Timer::callAfterDelay (ms, [] {});

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // `done` is tested before the clock, so a condition met during the last pump still counts as
    // success, even slightly past the timeout.
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutMs)
            return -1.0;
        pump (2);
    }

    return juce::Time::getMillisecondCounterHiRes() - start;
}

void dispatchPending (int maximum)
{
    // The bound matters when handlers keep posting new messages, since the queue might then never
    // be empty.
    for (int i = 0; i < maximum && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

std::optional<juce::PluginDescription> findThePlugin (juce::AudioPluginFormat& format, const juce::String& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);

    if (found.size() != 1)
        return std::nullopt;
    // Returned by value because `found` deletes its descriptions on return.
    return *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> loadInstance (juce::AudioPluginFormat& format,
                                                         const juce::PluginDescription& description, juce::String& error)
{
    return format.createInstanceFromDescription (description, 48000.0, 256, error);
}

HostWindow::HostWindow (juce::AudioPluginInstance& plugin, float contentScale)
{
    editor.reset (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    if (contentScale != 1.0f)
        editor->setScaleFactor (contentScale);

    window = std::make_unique<juce::DocumentWindow> ("ZV_VELL", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    // `editor` stays the owner; the window only shows it and takes its size.
    window->setContentNonOwned (editor.get(), true);
    window->setVisible (true);
}

void HostWindow::close()
{
    // Both pointers may be null here: without an editor no window is made, and the destructor
    // calls this again after an explicit close.
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    editor.reset();
}

PaintLog::PaintLog()
{
    file.deleteFile();
    setenv ("ZVVELL_PAINT_LOG", file.getFullPathName().toRawUTF8(), 1);
}

PaintLog::~PaintLog()
{
    unsetenv ("ZVVELL_PAINT_LOG");
    file.deleteFile();
}

int PaintLog::count() const
{
    // A file not yet written reads as empty text and counts 0.
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    return lines.size();
}
} // namespace zvvell::hostcheck
