/*
 * Checks the tooltip texts in English and Portuguese. families() pairs each text function with its
 * expected titles, languages() gives the headers, and forEveryText walks both tables, opening a
 * LanguageScope before it builds a text and hands it to the test's check. The tests built on it
 * cover shape and encoding; the others compare the languages, probe indexes past the end and match
 * chosen rows word for word. A text has four lines: title, what it is, how it sounds, how to use
 * it. Texts depend on the current language, so they must be built while the right scope is open.
 */
#include "support/LanguageScope.h"
#include "ui/text/Tooltips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using zvvell::testing::LanguageScope;

namespace
{
    juce::String u8 (const char* text)
    {
        // The literals below hold UTF-8, so accented letters are decoded here; taken byte by byte,
        // Á would become two characters and no accented title would match.
        return juce::String::fromUTF8 (text);
    }

    // One text function with the titles expected from it, row by row. The English list also sets
    // the number of rows, so it must be complete and in index order; a non-empty Portuguese list
    // needs the same length, because it is read with the same row number.
    struct Family
    {
        const char* name;
        std::function<juce::String (int)> build;
        std::vector<const char*> englishTitles;
        std::vector<const char*> portugueseTitles;   // empty: the same as the English ones
        bool sharedSentences = false;                // every row carries the same sentences
    };

    // The expected titles, kept apart from the texts under test. Rows number 6, 5, 6, 6, 10, 8, 5,
    // 4, 5 and 5 from macro to profileMetric, 60 in all. A row added to a text function needs its
    // title here too; otherwise the index one past this list would reach the new row instead of
    // repeating the last one, and the title check would fail.
    std::vector<Family> families()
    {
        using namespace zvvell::tooltips;
        // Wraps a function that takes size_t. The pointer is captured by value, so the wrapper
        // stays valid after families() returns. dnaMaterial gets its own lambda in the table
        // because it is called with an int index, negative ones included further down.
        auto sized = [] (juce::String (*fn) (size_t)) { return [fn] (int i) { return fn ((size_t) i); }; };

        // sharedSentences is set for moduleMix and quickSnapshot, whose rows repeat their
        // sentences and would fail the uniqueness test. eq and bassBand leave the Portuguese list
        // empty, as their titles read the same in both languages.
        return {
            { "macro", sized (macro),
              { "TONE / Harmonic colour", "LOW END / Engine weight", "MOVEMENT / Modulation", "EDGE / Musical instability",
                "AMBIENCE / Depth", "MIX / Full personality" },
              { "TIMBRE / Superfície harmônica", "GRAVES / Peso do som", "MOVIMENTO / Modulação", "ATAQUE / Instabilidade musical",
                "AMBIÊNCIA / Profundidade", "MIX / Personalidade completa" } },
            { "engine", sized (engine),
              { "TEQUILA / Organic heat", "AI MENTOR / Clean control", "JOKER / Controlled chaos",
                "FUTURE ADVISER / Modern expansion", "N.I.N.A. / Adaptive profile" },
              { "TEQUILA / Calor orgânico", "AI MENTOR / Controle limpo", "JOKER / Caos controlado",
                "FUTURE ADVISER / Expansão moderna", "N.I.N.A. / Perfil adaptativo" } },
            { "module", sized (module),
              { "OCTAVER / Tracked module", "DRIVE / Tracked module", "FILTER / Tracked module", "CHORUS / Tracked module",
                "SYNTH / Tracked module", "SPACE / Tracked module" },
              { "OCTAVER / Módulo rastreado", "DRIVE / Saturação segura para graves", "FILTER / Wah dinâmico",
                "CHORUS / Movimento seguro para graves", "SYNTH / Camada rastreada", "SPACE / Ambiência segura para graves" } },
            { "moduleMix", sized (moduleMix),
              { "OCTAVER MIX / Participation", "DRIVE MIX / Participation", "FILTER MIX / Participation",
                "CHORUS MIX / Participation", "SYNTH MIX / Participation", "SPACE MIX / Participation" },
              { "OCTAVER MIX / Participação", "DRIVE MIX / Participação", "FILTER MIX / Participação",
                "CHORUS MIX / Participação", "SYNTH MIX / Participação", "SPACE MIX / Participação" },
              true },
            { "dnaMaterial", [] (int i) { return dnaMaterial (i); },
              { "DNA / TUBE", "DNA / TAPE", "DNA / GERMANIUM", "DNA / SILICON", "DNA / ANALOG", "DNA / DIGITAL",
                "DNA / BROKEN", "DNA / CRYSTAL", "DNA / NEURAL", "DNA / ORGANIC" },
              { "DNA / Tube", "DNA / Tape", "DNA / Germanium", "DNA / Silicon", "DNA / Analog", "DNA / Digital",
                "DNA / Broken", "DNA / Crystal", "DNA / Neural", "DNA / Organic" } },
            { "raw", sized (raw),
              { "INPUT / Pre-gain", "GATE / Threshold", "GRIT / Input saturation", "SOUL / MIDI synth colour",
                "POWER / Pre-Engine force", "TRACKING / Fast to stable", "ATTACK KEEP / Original signal", "OUTPUT / Final gain" },
              { "INPUT / Pré-ganho", "GATE / Limiar", "GRIT / Saturação de entrada", "SOUL / Cor do synth MIDI",
                "POWER / Força pré-Engine", "TRACKING / De rápido a estável", "ATTACK KEEP / Sinal original", "OUTPUT / Ganho final" } },
            { "eq", sized (eq),
              { "EQ WEIGHT / 55 Hz", "EQ PUNCH / 120 Hz", "EQ WOOD / 350 Hz", "EQ CLARITY / 1.2 kHz", "EQ AIR / 4.5 kHz" },
              {} },
            { "quickSnapshot", sized (quickSnapshot),
              { "SNAPSHOT A / Quick recall", "SNAPSHOT B / Quick recall", "SNAPSHOT C / Quick recall", "SNAPSHOT D / Quick recall" },
              { "SNAPSHOT A / Recuperação rápida", "SNAPSHOT B / Recuperação rápida", "SNAPSHOT C / Recuperação rápida",
                "SNAPSHOT D / Recuperação rápida" },
              true },
            { "bassBand", sized (bassBand),
              { "SUB / 25-80 Hz", "BODY / 80-180 Hz", "LOW MID / 180-600 Hz", "PRESENCE / 600 Hz-2.5 kHz", "AIR / 2.5-8 kHz" },
              {} },
            { "profileMetric", sized (profileMetric),
              { "INPUT LEVEL / Measured level", "DYNAMIC RANGE / Peak minus average", "NOISE FLOOR / Noise estimate",
                "TRACKING STABILITY / Confidence", "DETECTED NOTE / Note and frequency" },
              { "INPUT LEVEL / Nível medido", "DYNAMIC RANGE / Pico menos média", "NOISE FLOOR / Estimativa de ruído",
                "TRACKING STABILITY / Confiança", "DETECTED NOTE / Nota e frequência" } },
        };
    }

    struct Language
    {
        int value;
        const char* name;
        std::vector<juce::String> headers;
    };

    std::vector<Language> languages()
    {
        return { { zvvell::locale::English, "English", { "WHAT IT IS: ", "IN THE SOUND: ", "HOW TO USE: " } },
                 { zvvell::locale::Portuguese, "Portuguese", { u8 ("O QUE É: "), "NO SOM: ", "COMO USAR: " } } };
    }

    // Cuts a text at its line breaks. A complete tooltip gives four pieces; a line break inside a
    // sentence gives a fifth and fails the size checks in the tests.
    juce::StringArray splitLines (const juce::String& text)
    {
        juce::StringArray lines;
        lines.addTokens (text, "\n", {});
        return lines;
    }

    // Looks for small letters in the ASCII and Latin-1 ranges, which hold those used in the
    // Portuguese titles. It examines decoded characters rather than bytes, so ã is seen as 0xe3.
    bool hasLowerCaseLetter (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            // 0xf7 is the division sign, which sits among the small accented letters but has no
            // case.
            if ((c >= 'a' && c <= 'z') || (c >= 0xe0 && c <= 0xfe && c != 0xf7 && c != 0xdf))
                return true;
        }

        return false;
    }

    /** The case-insensitive comparison of a title with the table's, letter by letter (the table
        gives the titles in mixed case, the tooltip shows them in capitals). */
    bool sameTitleIgnoringCase (const juce::String& shown, const juce::String& expected)
    {
        // Only the expected title is converted. The shown one is compared as it is, so a title
        // left in mixed case fails here: "TONE / Harmonic colour" does not equal "TONE / HARMONIC
        // COLOUR".
        return zvvell::locale::toUpperCase (expected) == shown;
    }

    /** Every row of every family, one past the end included, in both languages. */
    template <typename Fn>
    void forEveryText (Fn&& check)
    {
        for (const auto& family : families())
        {
            const auto rows = (int) family.englishTitles.size();

            for (const auto& language : languages())
            {
                LanguageScope scope (language.value);

                // The last pass asks for one index too many and expects the last row again: macro
                // has 6 rows, so index 6 is checked against row min (6, 5) = 5.
                for (int index = 0; index <= rows; ++index)
                    check (family, language, index, std::min (index, rows - 1), family.build (index));
            }
        }
    }
}

TEST (TooltipFamilies, EveryRowHasItsTitleAndTheThreeHeadersOfItsLanguage)
{
    forEveryText ([] (const Family& family, const Language& language, int index, int row, const juce::String& text)
    {
        SCOPED_TRACE (std::string (family.name) + " " + std::to_string (index) + " " + language.name);

        const auto lines = splitLines (text);
        // A failed ASSERT leaves just this lambda, so later texts are still checked. It also
        // protects the line indexes 0 to 3 used below.
        ASSERT_EQ (lines.size(), 4) << text;

        // Without Portuguese titles the English ones stand for both languages, as for EQ PUNCH /
        // 120 Hz. The headers still follow the language.
        const bool portuguese = language.value == zvvell::locale::Portuguese && ! family.portugueseTitles.empty();
        const auto expectedTitle = u8 (portuguese ? family.portugueseTitles[(size_t) row] : family.englishTitles[(size_t) row]);
        EXPECT_TRUE (sameTitleIgnoringCase (lines[0], expectedTitle)) << lines[0] << " / " << expectedTitle;
        // Catches a small letter that toUpperCase itself might leave alone, which could slip past
        // the comparison above because both sides would agree.
        EXPECT_FALSE (hasLowerCaseLetter (lines[0])) << lines[0];

        for (int i = 0; i < 3; ++i)
        {
            const auto& header = language.headers[(size_t) i];
            const auto& line = lines[i + 1];
            EXPECT_TRUE (line.startsWith (header)) << line;

            const auto sentence = line.substring (header.length());
            // The emptiness test comes first so that sentence[0] is read from real text.
            // Whitespace here means a doubled space, as the header already brought one.
            EXPECT_TRUE (sentence.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (sentence[0])) << line;
            EXPECT_TRUE (sentence.endsWithChar ('.')) << line;
            EXPECT_FALSE (sentence.containsChar ('\r'));
        }
    });
}

TEST (TooltipFamilies, EnglishIsPlainAsciiAndPortugueseIsCleanUtf8)
{
    forEveryText ([] (const Family& family, const Language& language, int index, int, const juce::String& text)
    {
        SCOPED_TRACE (std::string (family.name) + " " + std::to_string (index) + " " + language.name);

        const std::string raw = text.toStdString();

        if (language.value == zvvell::locale::English)
        {
            // char may be signed, and then byte 0xC3 reads as -61 and would pass as less than
            // 0x80; the cast makes it 195.
            for (char byte : raw)
                ASSERT_LT (static_cast<unsigned char> (byte), 0x80) << raw;

            return;
        }

        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (raw.c_str(), (int) raw.size()));

        // Text read twice as UTF-8 (or read as Latin-1) shows as "Ã" or "Â" followed by a character
        // of the U+0080..U+00BF block, or as C1 control characters and replacement characters.
        juce::juce_wchar previous = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            EXPECT_FALSE (c >= 0x80 && c <= 0x9f) << raw;
            EXPECT_NE (c, (juce::juce_wchar) 0xfffd) << raw;
            // A twice-read é (bytes C3 A9) shows as U+00C3 then U+00A9. The second is above 0x9f,
            // so the control-character test misses it and this pair test is what finds it.
            EXPECT_FALSE ((previous == 0xc3 || previous == 0xc2) && c >= 0x80 && c <= 0xbf) << raw;
            previous = c;
        }
    });
}

TEST (TooltipFamilies, LanguagesDifferAndRowsHaveTheirOwnSentences)
{
    for (const auto& family : families())
    {
        SCOPED_TRACE (family.name);
        // New sets for each family, so two families may share a sentence but two rows of one
        // family may not, unless sharedSentences is set.
        std::set<juce::String> englishLines, portugueseLines;

        // Stops at the last row, unlike forEveryText: the index past the end repeats that row and
        // would be reported as a duplicate.
        for (int index = 0; index < (int) family.englishTitles.size(); ++index)
        {
            juce::StringArray english, portuguese;

            {
                // Each scope sits in its own block, so the English one has ended before the
                // Portuguese one begins.
                LanguageScope scope (zvvell::locale::English);
                english = splitLines (family.build (index));
            }
            {
                LanguageScope scope (zvvell::locale::Portuguese);
                portuguese = splitLines (family.build (index));
            }

            ASSERT_EQ (english.size(), 4);
            ASSERT_EQ (portuguese.size(), 4);

            for (int line = 1; line < 4; ++line)
            {
                // The header is cut off because headers differ between the languages and would
                // make the comparison below pass even for an untranslated sentence. The cut is at
                // the first colon, so colons inside the sentence stay.
                const auto englishSentence = english[line].fromFirstOccurrenceOf (": ", false, false);
                const auto portugueseSentence = portuguese[line].fromFirstOccurrenceOf (": ", false, false);
                EXPECT_NE (englishSentence, portugueseSentence) << englishSentence;

                // A row left as a copy of another shows as a repeated sentence.
                if (! family.sharedSentences)
                {
                    // insert reports false when the line is already in the set. The line goes in
                    // with its header, so a sentence counts as repeated only under the same
                    // header.
                    EXPECT_TRUE (englishLines.insert (english[line]).second) << english[line];
                    EXPECT_TRUE (portugueseLines.insert (portuguese[line]).second) << portuguese[line];
                }
            }
        }
    }
}

TEST (TooltipFamilies, IndexesPastTheEndGiveTheLastRow)
{
    using namespace zvvell::tooltips;

    // build asks for the odd index and last for the row it should equal. Both are functions, not
    // strings, so they run inside the loop below under the language being tested.
    struct Case { const char* name; std::function<juce::String()> build, last; };
    // (size_t) -1 is the largest index there is. For dnaMaterial, which is given signed values, a
    // negative index also counts as past the end: -1 must give row 9, not row 0.
    const Case cases[] {
        { "macro 7", [] { return macro (7); }, [] { return macro (5); } },
        { "engine 9", [] { return engine (9); }, [] { return engine (4); } },
        { "module huge", [] { return module ((size_t) -1); }, [] { return module (5); } },
        { "moduleMix 6", [] { return moduleMix (6); }, [] { return moduleMix (5); } },
        { "dnaMaterial 12", [] { return dnaMaterial (12); }, [] { return dnaMaterial (9); } },
        { "dnaMaterial -1", [] { return dnaMaterial (-1); }, [] { return dnaMaterial (9); } },
        { "dnaMaterial min", [] { return dnaMaterial (std::numeric_limits<int>::min()); }, [] { return dnaMaterial (9); } },
        { "raw 8", [] { return raw (8); }, [] { return raw (7); } },
        { "eq 100", [] { return eq (100); }, [] { return eq (4); } },
        { "quickSnapshot 4", [] { return quickSnapshot (4); }, [] { return quickSnapshot (3); } },
        { "quickSnapshot huge", [] { return quickSnapshot ((size_t) -1); }, [] { return quickSnapshot (3); } },
        { "bassBand 5", [] { return bassBand (5); }, [] { return bassBand (4); } },
        { "profileMetric huge", [] { return profileMetric ((size_t) -1); }, [] { return profileMetric (4); } },
    };

    for (int language : { 0, 1 })
    {
        LanguageScope scope (language);

        for (const auto& c : cases)
            EXPECT_EQ (c.build(), c.last()) << c.name << " language " << language;
    }
}

TEST (TooltipFamilies, GivenRowsMatchWordForWord)
{
    using namespace zvvell::tooltips;

    // One complete expected text in its four parts. They are kept without headers or line breaks,
    // which the loop at the end adds for the row's language.
    struct Case
    {
        int language;
        std::function<juce::String()> build;
        const char* title;   // as shown, in capitals
        const char* what;
        const char* sound;
        const char* use;
    };

    // Shared by the English moduleMix cases. In Portuguese the first sentence is written out for
    // each row because it names that module's own percentage, such as 42% for OCTAVER and 25% for
    // SPACE; the other two sentences are shared.
    const char* const mixWhat = "Scales the amount proposed by the Engine. The factory point preserves the personality recipe.";
    const char* const mixSound = "Below neutral it reduces the module to dry; above neutral it pushes toward maximum effect.";
    const char* const mixUse = "Use 0% or the toggle to silence the module; the default is not simply half effect.";
    const char* const mixSoundPt = "Abaixo do ponto de fábrica, reduz o módulo até 0%; acima dele, conduz progressivamente o resultado para mais efeito, atingindo o máximo em 100%.";
    const char* const mixUsePt = "Não interprete o padrão como metade do efeito: ele é o ponto neutro da personalidade. Use 0% ou a chave para silenciar este módulo.";
    const char* const snapWhat = "Recalls the complete scene stored in this A-D slot.";
    const char* const snapSound = "Mode, Engine, DNA, macros, modules, EQ and internal controls can all change at once.";
    const char* const snapUse = "Click to recall. Use CAPTURE to save the current sound into this slot.";
    const char* const snapWhatPt = "Recupera do slot uma cena completa: modo, Engine, DNA, macros, módulos, EQ e controles internos.";
    const char* const snapSoundPt = "A mudança é instantânea e pode alterar radicalmente a personalidade; o nome abaixo da letra identifica a cena atual.";
    const char* const snapUsePt = "Clique para recuperar. Para salvar o estado atual neste slot, selecione-o e pressione CAPTURE duas vezes.";

    // A sample of rows, not the full set: each family has at least one row in both languages, and
    // moduleMix has all six in Portuguese. Units in titles are capitals too, so 55 Hz is expected
    // as 55 HZ.
    const Case cases[] {
        { 0, [] { return macro (5); }, "MIX / FULL PERSONALITY",
          "Mixes dry conditioned bass with the complete VELL chain.",
          "At zero the Engine is dry; at 100% the full recipe is heard.",
          "Compare at matched volume so loudness is not mistaken for quality." },
        { 1, [] { return macro (5); }, "MIX / PERSONALIDADE COMPLETA",
          "Mistura o baixo anterior ao Engine com toda a cadeia VELL: personalidade, octaver, drive, filtro, chorus, synth e space.",
          "Em 0%, o Engine fica sem processamento, mas o condicionamento inicial, o EQ de cinco bandas e o OUTPUT permanecem ativos. Em 100%, você ouve a receita completa.",
          "Use para decidir quanto do ZV. VELL entra no seu som. Compare em volumes semelhantes para não confundir mais alto com melhor." },
        { 0, [] { return engine (2); }, "JOKER / CONTROLLED CHAOS",
          "A note-reactive personality with musical BITE, DROP, SQUAWK and FRACTURE gestures.",
          "Combines fuzz, filter, sub and harmonic fragments with controlled variation.",
          "Raise CHAOS and play separate notes to hear each gesture." },
        { 1, [] { return engine (2); }, "JOKER / CAOS CONTROLADO",
          "Uma personalidade reativa. Novas notas podem disparar os gestos musicais BITE, DROP, SQUAWK ou FRACTURE, conduzidos pelo ataque e pela sequência tocada.",
          "Combina fuzz, pulso de subgrave, filtro e fragmentos harmônicos. O resultado varia, mas não é uma animação aleatória desconectada do áudio.",
          "Use quando quiser identidade agressiva e surpresa controlada. CHAOS aumenta a instabilidade; toque notas separadas para perceber cada gesto." },
        { 0, [] { return module (0); }, "OCTAVER / TRACKED MODULE",
          "Tracks the detected note and generates -2, -1 or +1 octave.",
          "Adds foundation or tuned brightness.",
          "Enable, choose SUB OCTAVE and set MIX." },
        { 1, [] { return module (0); }, "OCTAVER / MÓDULO RASTREADO",
          "Gera -2, -1 ou +1 oitava a partir da nota detectada no baixo em LIVE ou HYBRID. Requer rastreamento válido.",
          "Acrescenta base ou brilho afinado; notas extremamente graves em -2 podem desaparecer se caírem abaixo da faixa segura.",
          "Ligue aqui, escolha SUB OCTAVE e ajuste MIX. Para bypass real, desligue o módulo ou deixe MIX em 0%." },
        { 0, [] { return dnaMaterial (0); }, "DNA / TUBE",
          "Adds drive gain and reduces fuzz or synthetic morph.",
          "Warm, rounded tube harmonics.",
          "Choose for body and progressive saturation." },
        { 1, [] { return dnaMaterial (0); }, "DNA / TUBE",
          "Colore qualquer Engine com mais ganho de drive e menos fuzz ou morph sintético.",
          "Entrega calor, arredondamento e harmônicos de válvula sem alterar a arquitetura.",
          "Use quando quiser corpo e saturação progressiva." },
        { 0, [] { return raw (1); }, "GATE / THRESHOLD",
          "Soft attenuation threshold for the real-bass path.",
          "Cleans noise but can shorten sustain.",
          "Start near -62 dB and raise only until noise recedes." },
        { 1, [] { return raw (1); }, "GATE / LIMIAR",
          "Define, entre -80 e -30 dBFS, quando o caminho do baixo real é atenuado. Abaixo do limiar, cerca de 12% ainda passa: é um gate suave.",
          "Valores mais altos eliminam ruído, mas podem encurtar o sustain. Não afeta o MIDI nem a análise, que ocorre antes.",
          "Comece em -62 dB e aumente apenas até o ruído recuar. -80 dB é o ajuste mais próximo de deixar o gate inativo." },
        { 0, [] { return eq (0); }, "EQ WEIGHT / 55 HZ",
          "Wide peak band at 55 Hz after the chain.",
          "Controls sub-bass and headroom.",
          "Make small moves with the kick." },
        { 1, [] { return eq (0); }, "EQ WEIGHT / 55 HZ",
          "Banda de pico larga de +/-12 dB em 55 Hz, processada após todos os Engines e módulos.",
          "Controla o subgrave físico e o headroom. É diferente do macro WEIGHT, que conduz várias camadas do Engine.",
          "Faça pequenos movimentos junto com o bumbo. Um clique duplo redefine para 0 dB." },
        { 0, [] { return bassBand (0); }, "SUB / 25-80 HZ",
          "Deep fundamentals and physical displacement.",
          "Too much masks the kick and consumes headroom.",
          "Check it with the kick." },
        { 1, [] { return bassBand (0); }, "SUB / 25-80 HZ",
          "A região mais profunda: fundamental das notas graves, deslocamento de ar e sensação física.",
          "Pouco SUB deixa o baixo leve; em excesso, consome headroom e pode mascarar o bumbo mesmo sem soar muito alto.",
          "Avalie com o bumbo tocando. Se chegar a HOT, tente reduzir WEIGHT ou fazer um pequeno corte em 55 Hz no EQ." },
        { 0, [] { return profileMetric (2); }, "NOISE FLOOR / NOISE ESTIMATE",
          "Estimated noise while the input is quiet.",
          "Noise can open Gate and destabilise tracking.",
          "Stop playing briefly to refresh the estimate." },
        { 1, [] { return profileMetric (2); }, "NOISE FLOOR / ESTIMATIVA DE RUÍDO",
          "Estimativa do ruído quando a entrada está abaixo de -42 dBFS. Valores mais negativos indicam um sistema mais silencioso.",
          "Ruído elevado pode abrir o Gate, desestabilizar o rastreamento e ser realçado por fuzz, AIR ou compressão.",
          "Pare de tocar por alguns segundos para atualizar a leitura. Verifique cabos, aterramento e ganho antes de recorrer ao Gate." },
        { 0, [] { return moduleMix (0); }, "OCTAVER MIX / PARTICIPATION", mixWhat, mixSound, mixUse },
        { 0, [] { return moduleMix (5); }, "SPACE MIX / PARTICIPATION", mixWhat, mixSound, mixUse },
        { 1, [] { return moduleMix (0); }, "OCTAVER MIX / PARTICIPAÇÃO",
          "Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, 42%, mantém intacta a receita original.", mixSoundPt, mixUsePt },
        { 1, [] { return moduleMix (1); }, "DRIVE MIX / PARTICIPAÇÃO",
          "Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, 52%, mantém intacta a receita original.", mixSoundPt, mixUsePt },
        { 1, [] { return moduleMix (2); }, "FILTER MIX / PARTICIPAÇÃO",
          "Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, 38%, mantém intacta a receita original.", mixSoundPt, mixUsePt },
        { 1, [] { return moduleMix (3); }, "CHORUS MIX / PARTICIPAÇÃO",
          "Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, 34%, mantém intacta a receita original.", mixSoundPt, mixUsePt },
        { 1, [] { return moduleMix (4); }, "SYNTH MIX / PARTICIPAÇÃO",
          "Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, 34%, mantém intacta a receita original.", mixSoundPt, mixUsePt },
        { 1, [] { return moduleMix (5); }, "SPACE MIX / PARTICIPAÇÃO",
          "Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, 25%, mantém intacta a receita original.", mixSoundPt, mixUsePt },
        { 0, [] { return quickSnapshot (0); }, "SNAPSHOT A / QUICK RECALL", snapWhat, snapSound, snapUse },
        { 0, [] { return quickSnapshot (2); }, "SNAPSHOT C / QUICK RECALL", snapWhat, snapSound, snapUse },
        { 1, [] { return quickSnapshot (2); }, "SNAPSHOT C / RECUPERAÇÃO RÁPIDA", snapWhatPt, snapSoundPt, snapUsePt },
        { 1, [] { return quickSnapshot (3); }, "SNAPSHOT D / RECUPERAÇÃO RÁPIDA", snapWhatPt, snapSoundPt, snapUsePt },
    };

    for (const auto& c : cases)
    {
        LanguageScope scope (c.language);
        // The title is turned into a std::string first so that the pieces after it are joined as
        // text; + between two char pointers would not compile. The expected text ends without a
        // line break.
        const auto expected = c.language == 1
            ? std::string (c.title) + "\nO QUE É: " + c.what + "\nNO SOM: " + c.sound + "\nCOMO USAR: " + c.use
            : std::string (c.title) + "\nWHAT IT IS: " + c.what + "\nIN THE SOUND: " + c.sound + "\nHOW TO USE: " + c.use;

        // Compares the UTF-8 of the whole text, so a changed space, accent or full stop is enough
        // to fail.
        EXPECT_EQ (c.build().toStdString(), expected);
    }
}

TEST (TooltipFamilies, EnglishMixTextsStateNoPercentage)
{
    LanguageScope scope (zvvell::locale::English);

    // Covers the six modules; the Portuguese texts do state their percentages, so the English
    // scope above matters.
    for (size_t i = 0; i < 6; ++i)
    {
        const auto what = splitLines (zvvell::tooltips::moduleMix (i))[1];
        EXPECT_FALSE (what.containsAnyOf ("0123456789")) << what;
    }
}

TEST (TooltipFamilies, EachCallFollowsTheLanguageOfTheMoment)
{
    // Returns the title in the language in force at the call, so under the Portuguese scope it
    // gives the Portuguese one. It asks for a new text each time; a text kept from an earlier call
    // would hide a change of language.
    const auto englishTitle = [] { return splitLines (zvvell::tooltips::macro (0))[0]; };

    LanguageScope english (zvvell::locale::English);
    const auto first = englishTitle();
    {
        LanguageScope portuguese (zvvell::locale::Portuguese);
        EXPECT_EQ (englishTitle().toStdString(), "TIMBRE / SUPERFÍCIE HARMÔNICA");
    }
    // A text remembered from the Portuguese call would fail here, as would a scope that did not
    // give English back.
    EXPECT_EQ (englishTitle(), first);
    EXPECT_EQ (first, juce::String ("TONE / HARMONIC COLOUR"));
}
