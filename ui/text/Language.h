#pragma once

#include <juce_core/juce_core.h>

namespace zvvell::locale
{
    /** The interface languages. */
    enum Language : int
    {
        English = 0,
        Portuguese = 1
    };

    /** The process-wide interface language, shared by every instance in the process.
        Only the value 1 (Portuguese) selects Portuguese; any other value means English.
        Message thread only. */
    extern int current;

    /** Decodes a UTF-8 literal. Every literal that may hold a byte above 127 goes through here:
        a plain juce::String built from a const char* reads it as ASCII. */
    juce::String utf8 (const char* text);

    /** The Portuguese literal (decoded as UTF-8) when `current` is 1, else the English one (ASCII). */
    juce::String tr (const char* english, const char* portuguese);

    /** Upper-cases with fixed Unicode case rules (Latin-1, Latin Extended-A, Greek and Cyrillic),
        whatever the C library locale of the host process is. Other characters are kept. */
    juce::String toUpperCase (const juce::String& text);
}

namespace zvvell::tooltips
{
    /** Portuguese tooltip: the title upper-cased, then "O QUE É: ", "NO SOM: " and "COMO USAR: "
        lines, joined by "\n" (four lines, no trailing newline). */
    juce::String explain (const juce::String& title, const juce::String& what,
                          const juce::String& sound, const juce::String& use);

    namespace english
    {
        /** English tooltip: the title (ASCII) upper-cased, then "WHAT IT IS: ", "IN THE SOUND: " and
            "HOW TO USE: " lines; the sentences are read as UTF-8. */
        juce::String explain (const char* title, const char* what, const char* sound, const char* use);
    }
}
