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
    for (int i = 0; i < maximum && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

HostWindow::HostWindow (juce::AudioPluginInstance& plugin)
{
    editor.reset (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    window = std::make_unique<juce::DocumentWindow> ("ZV_VELL", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (editor.get(), true);
    window->setVisible (true);
}

void HostWindow::close()
{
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
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    return lines.size();
}
} // namespace zvvell::hostcheck
