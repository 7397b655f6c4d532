#include "ui/text/ShortenedText.h"

#include <gtest/gtest.h>


namespace
{
using zvvell::text::shortened;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String ellipsis()
{
    return juce::String::charToString (0x2026);
}

juce::String codePoints (std::initializer_list<juce::juce_wchar> chars)
{
    juce::String s;
    for (auto c : chars)
        s += juce::String::charToString (c);
    return s;
}
} // namespace

TEST (ShortenedText, ShortTextsStayAsTheyAreAndLongOnesEndInAnEllipsis)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int limit;
        juce::String expected;
    };

    const Case cases[] {
        { "empty", "", 5, "" },
        { "exactly the limit", "ABCDE", 5, "ABCDE" },
        { "one over", "ABCDEF", 5, "ABCD" + ellipsis() },
        { "limit below 1 reads as 1", "ABC", 0, ellipsis() },
        // Accented letters and CJK are one code point each, two and three bytes in UTF-8.
        { "two-byte letters", utf8 ("ÇÀÉÍÓÚ"), 5, utf8 ("ÇÀÉÍ") + ellipsis() },
        { "three-byte letters", utf8 ("夜の低音です"), 5, utf8 ("夜の低音") + ellipsis() },
        // A four-byte character (outside the basic plane) is one code point too.
        { "four-byte characters", codePoints ({ 0x1d11e, 0x1d11e, 0x1d11e, 0x1d11e, 0x1d11e, 0x1d11e }), 5,
          codePoints ({ 0x1d11e, 0x1d11e, 0x1d11e, 0x1d11e }) + ellipsis() },
        // A base letter whose combining accents would fall past the cut goes whole.
        { "combining marks", codePoints ({ 'A', 'B', 'C', 'e', 0x0301, 0x0327, 'F' }), 5, "ABC" + ellipsis() },
        { "marks that fit stay with their letter", codePoints ({ 'A', 'e', 0x0301, 'B', 'C', 'D' }), 5,
          codePoints ({ 'A', 'e', 0x0301, 'B' }) + ellipsis() },
        // A surrogate pair read from character references is never split.
        { "surrogate pair", codePoints ({ 'A', 'B', 'C', 0xd834, 0xdd1e, 'X' }), 5, "ABC" + ellipsis() },
        // A joined emoji sequence is left out whole.
        { "joiner sequence", codePoints ({ 'A', 'B', 0x1f468, 0x200d, 0x1f469, 'X' }), 5, "AB" + ellipsis() },
        { "skin tone modifier", codePoints ({ 'A', 'B', 'C', 0x1f44d, 0x1f3fd, 'X' }), 5, "ABC" + ellipsis() },
        // Nothing but marks: nothing whole to keep.
        { "only marks", codePoints ({ 'e', 0x0301, 0x0301, 0x0301, 0x0301, 0x0301, 0x0301 }), 5, ellipsis() },
    };

    for (const auto& c : cases)
    {
        const auto result = shortened (c.text, c.limit);
        EXPECT_EQ (result, c.expected) << c.name;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (result.toRawUTF8(), (int) result.getNumBytesAsUTF8() + 1)) << c.name;
        EXPECT_LE (result.length(), juce::jmax (1, c.limit)) << c.name;
    }
}

TEST (ShortenedText, DefaultBoundIsAFewDozenCharacters)
{
    const auto longName = juce::String::repeatedString ("NAME ", 180000);   // 900,000 characters
    const auto shown = shortened (longName);
    EXPECT_EQ (shown.length(), zvvell::text::shownNameCharacters);
    EXPECT_TRUE (shown.endsWith (ellipsis()));
    EXPECT_TRUE (longName.startsWith (shown.dropLastCharacters (1)));
    EXPECT_EQ (shortened ("FRETLESS EMOTION"), "FRETLESS EMOTION");
}
