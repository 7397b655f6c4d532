/*
 * Supplies text in the current language, converts it to upper case and assembles tooltips from a
 * title and three labelled paragraphs. The language is a plain global read at each call, so
 * strings already built do not follow a later change. Both tooltip builders upper-case only the
 * title and differ in their labels and parameter types.
 */
#include "Language.h"

#include <vector>

namespace zvvell::locale
{
    int current = English;

    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    juce::String tr (const char* english, const char* portuguese)
    {
        // Any value other than Portuguese yields English. That branch uses the plain char
        // constructor, which expects ASCII, so accented text belongs in the other argument.
        if (current == Portuguese)
            return utf8 (portuguese);

        return juce::String (english);
    }

    namespace
    {
        // Simple (one-to-one) upper-case mapping. Letters without a single upper-case form
        // (for example the German sharp s) are kept as they are.
        juce::juce_wchar upperOf (juce::juce_wchar c)
        {
            if (c >= 'a' && c <= 'z')
                return c - 0x20;

            if (c < 0xb5)
                return c;

            if (c == 0xb5)                                   // micro sign
                return 0x39c;

            if (c >= 0xe0 && c <= 0xfe && c != 0xf7)         // Latin-1 letters, not the division sign
                return c - 0x20;

            if (c == 0xff)
                return 0x178;

            if ((c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177))
                return (c & 1) != 0 ? c - 1 : c;             // Latin Extended-A, even upper / odd lower

            if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e))
                return (c & 1) == 0 ? c - 1 : c;             // Latin Extended-A, odd upper / even lower

            if (c == 0x17f)                                  // long s
                return 'S';

            // Has to precede the Greek range, whose subtraction would give 0x3a2, which is not a
            // letter.
            if (c == 0x3c2)                                  // final sigma
                return 0x3a3;

            if (c >= 0x3b1 && c <= 0x3cb)                    // Greek small letters
                return c - 0x20;

            if (c >= 0x430 && c <= 0x44f)                    // Cyrillic small letters
                return c - 0x20;

            // These letters lie 0x50 above their capitals, not 0x20: 0x451 becomes 0x401.
            if (c >= 0x450 && c <= 0x45f)
                return c - 0x50;

            return c;
        }
    }

    juce::String toUpperCase (const juce::String& text)
    {
        std::vector<juce::juce_wchar> chars;
        chars.reserve ((size_t) text.length() + 1);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            chars.push_back (upperOf (p.getAndAdvance()));

        // The UTF-32 pointer carries no length, so the string is read up to this zero; empty text
        // yields just the zero and hence an empty string.
        chars.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (chars.data()));
    }
}

namespace zvvell::tooltips
{
    juce::String explain (const juce::String& title, const juce::String& what,
                          const juce::String& sound, const juce::String& use)
    {
        // The first label contains an accent and needs decoding; the other two are ASCII and can
        // be appended as they are.
        return locale::toUpperCase (title)
             + locale::utf8 ("\nO QUE É: ") + what
             + "\nNO SOM: " + sound
             + "\nCOMO USAR: " + use;
    }

    namespace english
    {
        juce::String explain (const char* title, const char* what, const char* sound, const char* use)
        {
            // The title is not decoded as UTF-8, unlike the three paragraphs, so it must be ASCII.
            return locale::toUpperCase (juce::String (title))
                 + "\nWHAT IT IS: " + locale::utf8 (what)
                 + "\nIN THE SOUND: " + locale::utf8 (sound)
                 + "\nHOW TO USE: " + locale::utf8 (use);
        }
    }
}
