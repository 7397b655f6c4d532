/*
 * Checks the language picker, the builder of four-part tooltip texts and the upper-casing of
 * letters. Each picker test opens a LanguageScope before asking for a text, because the choice
 * depends on the language in force at the call. The explain tests choose their language by the
 * function they call, so they open no scope. Accented expectations are compared as UTF-8 bytes or
 * as decoded strings.
 */
#include "support/LanguageScope.h"
#include "ui/text/Language.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using zvvell::testing::LanguageScope;

namespace
{
    juce::String u8 (const char* text)
    {
        // Literals with accents hold several bytes per accented letter, so they are decoded
        // explicitly before they become a juce::String.
        return juce::String::fromUTF8 (text);
    }

    std::string bytes (const juce::String& s)
    {
        return s.toStdString();
    }

    /** Runs a function under a named C library locale, when the system has it. */
    template <typename Fn>
    bool underLocale (const char* name, Fn&& fn)
    {
        // Copied into a string because the pointer from setlocale may be overwritten by the next
        // call.
        const std::string previous = std::setlocale (LC_ALL, nullptr);

        // A failed setlocale leaves the locale as it was, so there is nothing to restore on this
        // path.
        if (std::setlocale (LC_ALL, name) == nullptr)
            return false;

        fn();
        std::setlocale (LC_ALL, previous.c_str());
        return true;
    }
}

TEST (LanguagePicker, OnlyTheValueOnePicksPortuguese)
{
    struct Case { int language; const char* expected; };
    // Values other than 0 and 1, here 2 and -1, must fall back to English.
    const Case cases[] { { 0, "SAVE USER PRESET" }, { 2, "SAVE USER PRESET" }, { -1, "SAVE USER PRESET" },
                         { 1, "SALVAR PRESET DO USUÁRIO" } };

    for (const auto& c : cases)
    {
        LanguageScope scope (c.language);
        const auto text = zvvell::locale::tr ("SAVE USER PRESET", "SALVAR PRESET DO USUÁRIO");
        EXPECT_EQ (bytes (text), std::string (c.expected)) << "language " << c.language;
    }
}

TEST (LanguagePicker, PortugueseIsDecodedAsUtf8)
{
    LanguageScope scope (zvvell::locale::Portuguese);
    const auto text = zvvell::locale::tr ("LOAD USER PRESET", "CARREGAR PRESET DO USUÁRIO");

    // One character for the two bytes of the accented A, not two Latin-1 characters.
    EXPECT_EQ (text.length(), 26);
    // Index 22 follows CARREGAR, PRESET, DO and USU with their three spaces: 8 + 6 + 2 + 3 + 3 =
    // 22.
    EXPECT_EQ (text[22], (juce::juce_wchar) 0xc1);
    EXPECT_FALSE (text.containsChar ((juce::juce_wchar) 0xc3));
}

TEST (LanguagePicker, SameTextForBothLanguagesIsReturnedUnchanged)
{
    for (int language : { 0, 1 })
    {
        LanguageScope scope (language);
        EXPECT_EQ (zvvell::locale::tr ("MIX", "MIX"), juce::String ("MIX"));
    }
}

TEST (ExplainText, EmptyTextsGiveAnEmptyTitleAndTheThreeBareHeaders)
{
    // A header keeps its trailing space even with nothing after it.
    EXPECT_EQ (bytes (zvvell::tooltips::explain ({}, {}, {}, {})),
               std::string ("\nO QUE É: \nNO SOM: \nCOMO USAR: "));
    EXPECT_EQ (bytes (zvvell::tooltips::english::explain ("", "", "", "")),
               std::string ("\nWHAT IT IS: \nIN THE SOUND: \nHOW TO USE: "));
}

TEST (ExplainText, OnlyTheTitleIsUpperCased)
{
    EXPECT_EQ (zvvell::tooltips::english::explain ("MIX / Full personality", "Mixes dry bass.", "At zero it is dry.", "Compare."),
               juce::String ("MIX / FULL PERSONALITY\nWHAT IT IS: Mixes dry bass.\nIN THE SOUND: At zero it is dry.\nHOW TO USE: Compare."));

    EXPECT_EQ (bytes (zvvell::tooltips::explain (u8 ("GATE / Limiar"), u8 ("Define o limiar."), u8 ("Elimina ruído."), u8 ("Comece em -62 dB."))),
               std::string ("GATE / LIMIAR\nO QUE É: Define o limiar.\nNO SOM: Elimina ruído.\nCOMO USAR: Comece em -62 dB."));
}

TEST (ExplainText, SentenceWithAColonIsAppendedUnchanged)
{
    const auto what = u8 ("A região mais profunda: fundamental das notas graves, deslocamento de ar e sensação física.");
    const auto text = zvvell::tooltips::explain (u8 ("SUB / 25-80 Hz"), what, u8 ("x"), u8 ("y"));

    juce::StringArray lines;
    lines.addTokens (text, "\n", {});
    // Guards the index below and shows that the colon adds no line.
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[1], u8 ("O QUE É: ") + what);
}

TEST (ExplainText, AccentedTitleIsUpperCasedWhateverTheProcessLocale)
{
    const auto expected = std::string ("TIMBRE / SUPERFÍCIE HARMÔNICA");
    auto firstLine = []
    {
        return bytes (zvvell::tooltips::explain (u8 ("TIMBRE / Superfície harmônica"), {}, {}, {})
                          .upToFirstOccurrenceOf ("\n", false, false));
    };

    // The test process runs in the "C" locale, where the C library leaves accented letters alone.
    EXPECT_TRUE (underLocale ("C", [&] { EXPECT_EQ (firstLine(), expected); }));
    // The result is ignored because a system may lack this locale; the C locale above is required
    // to exist.
    underLocale ("C.UTF-8", [&] { EXPECT_EQ (firstLine(), expected); });
}

TEST (UpperCasing, MapsLettersOneToOneAndKeepsEverythingElse)
{
    struct Case { const char* input; const char* expected; };
    // ÿ leaves the Latin-1 range for its capital, ß stays because its usual capital form is two
    // letters, and both forms of small sigma share one capital.
    const Case cases[] {
        { "n.i.n.a. / Perfil adaptativo", "N.I.N.A. / PERFIL ADAPTATIVO" },
        { "ação, órgão, pé, avô, àquela, über", "AÇÃO, ÓRGÃO, PÉ, AVÔ, ÀQUELA, ÜBER" },
        { "ÿ ø þ", "Ÿ Ø Þ" },
        { "ß ÷ µ 25-80 Hz ±12", "ß ÷ Μ 25-80 HZ ±12" },
        { "ł ő ž", "Ł Ő Ž" },
        { "αβγ ς σ", "ΑΒΓ Σ Σ" },
        { "привет ё", "ПРИВЕТ Ё" },
        { "", "" }
    };

    for (const auto& c : cases)
        EXPECT_EQ (bytes (zvvell::locale::toUpperCase (u8 (c.input))), std::string (c.expected)) << c.input;
}
