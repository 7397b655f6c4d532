#pragma once

#include <juce_core/juce_core.h>

namespace zvvell::hostcheck
{
// Opens the bundle's editor in a host window at the screen's top-left corner, writes the editor's
// screen position ("x y") to `readyFile`, and runs the message loop until `doneFile` exists or the
// time runs out. Returns the process's exit status: 0 when the done file came.
int holdEditor (const juce::String& bundle, const juce::File& readyFile, const juce::File& doneFile, int timeoutSeconds);
}
