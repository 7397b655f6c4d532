#pragma once

#include "Language.h"

#include <cstddef>

/** Explanatory tooltips of the interface's control families, in the current language
    (zvvell::locale::current at the call). Each builder takes the control's index; an index past
    the end of its family gives the family's last row. Every call builds a fresh text. */
namespace zvvell::tooltips
{
    juce::String macro (size_t index);          // 0..5: TONE, LOW END, MOVEMENT, EDGE, AMBIENCE, MIX
    juce::String engine (size_t index);         // 0..4: TEQUILA .. N.I.N.A.
    juce::String module (size_t index);         // 0..5: OCTAVER, DRIVE, FILTER, CHORUS, SYNTH, SPACE
    juce::String moduleMix (size_t index);      // 0..5: the module's mix knob
    juce::String dnaMaterial (int index);       // 0..9: TUBE .. ORGANIC; negative gives ORGANIC too
    juce::String raw (size_t index);            // 0..7: INPUT, GATE, GRIT, SOUL, POWER, TRACKING, ATTACK KEEP, OUTPUT
    juce::String eq (size_t index);             // 0..4: the five EQ bands
    juce::String quickSnapshot (size_t index);  // 0..3: slots A to D
    juce::String bassBand (size_t index);       // 0..4: SUB, BODY, LOW MID, PRESENCE, AIR
    juce::String profileMetric (size_t index);  // 0..4: INPUT LEVEL .. DETECTED NOTE

    /** The English texts, whatever the current language. */
    namespace english
    {
        juce::String macro (size_t index);
        juce::String engine (size_t index);
        juce::String module (size_t index);
        juce::String moduleMix (size_t index);
        juce::String dnaMaterial (int index);
        juce::String raw (size_t index);
        juce::String eq (size_t index);
        juce::String bassBand (size_t index);
        juce::String profileMetric (size_t index);
    }
}
