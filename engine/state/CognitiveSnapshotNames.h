#pragma once

#include <juce_core/juce_core.h>

class ZVVellAudioProcessor;

// The name shown for a cognitive snapshot slot (clamped to 0..9): the stored snapshot's "name", or
// the slot's built-in scene name when nothing is stored there or the stored name is blank.
// Message thread only, like the other snapshot operations.
juce::String cognitiveSnapshotName (const ZVVellAudioProcessor& processor, int slot);
