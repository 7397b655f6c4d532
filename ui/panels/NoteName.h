#pragma once

#include <juce_core/juce_core.h>

// The equal-tempered reading of a frequency against A = 440 Hz, shared by the tuner, the
// instrument profile and the core's readouts.
namespace zvvell::panels
{
struct NoteReading
{
    bool valid = false; // above 20 Hz and finite: there is a nearest note to measure against
    int midiNote = 0;   // the nearest note (ties to even), beyond 127 for the highest pitches
    float cents = 0.0f; // deviation from that note, -50..50
};

// The note and the cents come from one rounding, so at an exact quarter-tone they agree: the note
// is the even neighbour and the cents say +50 or -50 from it. 20 Hz or below, or not a finite
// frequency, gives an invalid reading with 0 cents. A pitch above note 127 is still measured; only
// its note has no name (see noteName).
NoteReading readNote (float hz) noexcept;

// "--" at or below 20 Hz (and for a frequency that is not finite); the empty string outside MIDI
// notes 0..127; otherwise the sharp name with the octave n / 12 - 2: 440 Hz reads "A3", middle C
// "C3", the low E of a four-string bass (41.2 Hz) "E0", the low B of a five-string "B-1".
juce::String noteName (float hz);
} // namespace zvvell::panels
