#pragma once

#include <juce_events/juce_events.h>

// JUCE's own step of the message loop on Linux (the loop that runDispatchLoopUntil runs, which
// this build leaves out because modal loops are off).
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace zvvell::test
{
// Delivers the posted messages (asynchronous clicks, timers, async updates) for the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

// A button click as the user makes it: posted, then delivered by the message loop, so the
// button's listeners (parameter attachments) run before its onClick.
inline void clickAndPump (juce::Button& button, int milliseconds = 20)
{
    button.triggerClick();
    pumpMessages (milliseconds);
}
} // namespace zvvell::test
