#pragma once

#include <juce_core/juce_core.h>

// The explanatory tooltips of the editor's single controls and passive panels, each built in the
// current language at the call (zvvell::locale::current).
namespace zvvell::editor::tooltips
{
juce::String header();
juce::String footer();
juce::String capture();
juce::String advanced();
juce::String close();
juce::String subOctave();
} // namespace zvvell::editor::tooltips
