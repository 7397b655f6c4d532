#pragma once

#include <juce_core/juce_core.h>

// The editor checks run in real windows; they load the bundle that the host check was given.
namespace zvvell::hostcheck
{
void setEditorCheckBundle (const juce::String& path);
}
