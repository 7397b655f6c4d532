#pragma once

#include <juce_core/juce_core.h>

// The editor checks run in real windows; they load the bundle that the host check was given.
namespace zvvell::hostcheck
{
void setEditorCheckBundle (const juce::String& path);
const juce::String& editorCheckBundle();

// Installs an X error handler that counts the error and carries on, as a host's does.
void carryOnAfterXErrors();
}
