#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// What the editor checks share: the host's message loop, its plug-in window, and the plug-in's
// paints as it reports them to a test.
namespace zvvell::hostcheck
{
// Runs the message loop for a while the way a host's main loop does: waiting in the event loop
// until something arrives. JUCE's runDispatchLoopUntil instead sleeps a millisecond between empty
// polls, waking the host's main thread a thousand times a second, which a CPU measurement would
// charge to the plug-in. A message posted for the end time wakes the wait when nothing else does.
void pump (int ms);

// Pumps the message loop until `done` or the time runs out; returns the milliseconds it took, or
// -1 when the time ran out.
double pumpUntil (const std::function<bool()>& done, int timeoutMs);

// Dispatches whatever is waiting (X events on every connection the loop watches, posted
// messages) without waiting for more; gives up after `maximum` dispatches.
void dispatchPending (int maximum = 1000);

// The one plug-in in the bundle as a host's scan finds it; nothing unless there is exactly one.
std::optional<juce::PluginDescription> findThePlugin (juce::AudioPluginFormat& format, const juce::String& bundle);

// An instance as the editor checks load one: at 48 kHz with blocks of 256 samples. Null, with the
// reason in `error`, when it cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadInstance (juce::AudioPluginFormat& format,
                                                         const juce::PluginDescription& description, juce::String& error);

// A host's plug-in window: the editor as the content of a top-level window of its own. A content
// scale other than 1 goes to the plug-in's view (setScaleFactor) before the window shows, as a
// host on a high-density screen opens it.
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& plugin, float contentScale = 1.0f);
    ~HostWindow() { close(); }

    // Takes the editor out of the window and deletes both; the window first, as a host does.
    void close();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

// The editor's paints as the plug-in reports them to a test: with ZVVELL_PAINT_LOG naming a file,
// each paint appends a line: the paints in the plug-in's process so far and, where the plug-in counts
// them, its editors' ticks.
struct PaintLog
{
    PaintLog();
    ~PaintLog();

    int count() const;

    juce::File file { juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zvvell-paints-" + juce::String (juce::Time::currentTimeMillis()) + ".log") };
};
} // namespace zvvell::hostcheck
