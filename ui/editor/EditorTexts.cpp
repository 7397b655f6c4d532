/*
 * Supplies the editor's wording in English and Portuguese and converts between stored or typed
 * text and values. The functions hold no state of their own; most choose by the shared current
 * language at the moment of the call, so text already handed to a control changes only when it is
 * set again. Indexed texts follow the order of the editor's scenes, macros and mode buttons, and
 * an index past the end yields the last entry.
 */
#include "ui/editor/EditorTexts.h"

#include "ui/text/Tooltips.h"

#include <cmath>

namespace zvvell::editor
{
using zvvell::locale::tr;

// A missing or non-string value counts as English. Only the first two letters matter, in either
// case, so "pt-BR", "PT" and "pt" all give Portuguese.
zvvell::locale::Language languageFromState (const juce::var& stored)
{
    if (stored.isString() && stored.toString().startsWithIgnoreCase ("pt"))
        return zvvell::locale::Portuguese;

    return zvvell::locale::English;
}

// The values written here must stay readable by languageFromState: "pt-BR" starts with "pt" and
// "en" does not.
juce::String languageStateValue (zvvell::locale::Language language)
{
    return language == zvvell::locale::Portuguese ? "pt-BR" : "en";
}

juce::String macroCaption (size_t index)
{
    // The two lists run in parallel and share the index of macroKnobs, so a macro must have the
    // same place in both.
    static const std::array<const char*, 6> macroNames { "TONE", "LOW END", "MOVEMENT", "EDGE", "AMBIENCE", "MIX" };
    static const std::array<const char*, 6> macroPortuguese { "TIMBRE", "GRAVES", "MOVIMENTO", "ATAQUE", "AMBI\xc3\x8a" "NCIA", "MIX" };
    // Index 9 becomes 5 and reads MIX, so a bad index never reads past the array.
    index = juce::jmin (index, macroNames.size() - 1);
    return tr (macroNames[index], macroPortuguese[index]);
}

juce::String sceneName (size_t index)
{
    // refillSnapshotBox asks for exactly ten names and uses the index as the scene number, so
    // reordering this list would put names on the wrong scenes.
    static const std::array<const char*, 10> english { "STUDIO SESSION", "LIVE ARENA", "VINTAGE 74", "MODERN METAL",
                                                       "DREAM AMBIENT", "PROGRESSIVE", "CYBER BASS", "FRETLESS EMOTION",
                                                       "FINGER SOUL", "SLAP MASTER" };
    // Accented letters are written as UTF-8 bytes. The break before DIO keeps the D, a hex digit,
    // from being read as part of the escape.
    static const std::array<const char*, 10> portuguese { "SESS\xc3\x83O DE EST\xc3\x9a" "DIO", "ARENA AO VIVO", "VINTAGE 74",
                                                          "METAL MODERNO", "AMBIENTE ON\xc3\x8dRICO", "PROGRESSIVO",
                                                          "BAIXO CYBER", "EMO\xc3\x87\xc3\x83O FRETLESS", "SOUL DOS DEDOS",
                                                          "MESTRE DO SLAP" };
    index = juce::jmin (index, english.size() - 1);
    return tr (english[index], portuguese[index]);
}

juce::String modeButtonText (size_t index)
{
    // The line break in each text separates the mode's name from its description. Any index from 2
    // upwards gives the SYNTH text.
    switch (index)
    {
        case 0:  return tr ("LIVE\nREAL BASS", "AO VIVO\nBAIXO REAL");
        case 1:  return tr ("HYBRID\nBASS + NEURAL", "H\xc3\x8d" "BRIDO\nBAIXO + NEURAL");
        default: return tr ("SYNTH\nNEURAL INSTRUMENT", "SYNTH\nINSTRUMENTO NEURAL");
    }
}

juce::String learnButtonText (bool learning, float progress, bool profileReady)
{
    if (learning)
    {
        // Progress runs from 0 to 1 over 30 seconds, so 0.5 leaves 15. A progress that is not a
        // finite number shows the full 30.
        const float left = std::isfinite (progress) ? (1.0f - progress) * 30.0f : 30.0f;
        // The limit comes before the rounding so that an extreme value cannot overflow the
        // integer; a progress of 1.2 gives -6, is limited to -1 and shows as 0.
        const int seconds = juce::jmax (0, juce::roundToInt (juce::jlimit (-1.0f, 31.0f, left)));
        return tr ("LEARNING / ", "APRENDENDO / ") + juce::String (seconds) + "s";
    }

    // Outside learning the progress is ignored and only the presence of a profile decides.
    return profileReady ? "PROFILE CAPTURED" : "START LEARN / 30 SECONDS";
}

// Shows whole percents only, so 0.374 reads 37% while the knob keeps its exact value.
juce::String percentText (double value)
{
    return juce::String (juce::roundToInt (value * 100.0)) + "%";
}

// The inverse of percentText: the percent sign and other characters are dropped, so "37%" gives
// 0.37. Text without any digit gives 0.
double percentFromText (const juce::String& text)
{
    return text.retainCharacters ("0123456789.-").getDoubleValue() / 100.0;
}

namespace
{
    // Builds a card from four parts per language, always in the order title, what it does, how it
    // sounds, how to use it. Only the Portuguese parts go through utf8, because they hold bytes
    // beyond ASCII; an accented letter in an English part would need the same treatment.
    juce::String oneOff (const char* titleEn, const char* whatEn, const char* soundEn, const char* useEn,
                         const char* titlePt, const char* whatPt, const char* soundPt, const char* usePt)
    {
        if (zvvell::locale::current == zvvell::locale::Portuguese)
            return zvvell::tooltips::explain (zvvell::locale::utf8 (titlePt), zvvell::locale::utf8 (whatPt),
                                              zvvell::locale::utf8 (soundPt), zvvell::locale::utf8 (usePt));

        return zvvell::tooltips::english::explain (titleEn, whatEn, soundEn, useEn);
    }
}

juce::String snapshotChooserTooltip()
{
    // The number of scenes is spelled out in both languages and has to follow the lists in
    // sceneName if their length changes.
    return oneOff ("Cognitive Snapshot / Full preset",
                   "Recalls one of ten complete scenes: every parameter at once.",
                   "The whole chain changes together: engine, macros, modules and EQ.",
                   "Pick a scene as a starting point, then refine it with the macros.",
                   "Cognitive Snapshot / Preset completo",
                   "Recupera uma das dez cenas completas: todos os par\xc3\xa2metros de uma vez.",
                   "A cadeia inteira muda junto: Engine, macros, m\xc3\xb3" "dulos e EQ.",
                   "Escolha uma cena como ponto de partida e depois refine o som com os macros.");
}

juce::String tipsTooltip()
{
    // The break inside the Portuguese word before "es" is needed because e is a hex digit and
    // would otherwise join the escape.
    return oneOff ("TIPS / Contextual help",
                   "Switches these explanation cards on or off.",
                   "It changes nothing in the sound.",
                   "Rest the pointer on a control for a moment to read its card; turn TIPS off once you know the controls.",
                   "TIPS / Ajuda contextual",
                   "Liga ou desliga estes cart\xc3\xb5" "es de explica\xc3\xa7\xc3\xa3o.",
                   "N\xc3\xa3o altera nada no som.",
                   "Deixe o cursor parado sobre um controle por um instante para ler o cart\xc3\xa3o; desligue TIPS quando j\xc3\xa1 conhecer os controles.");
}

juce::String modeTooltip (size_t index)
{
    // The cases follow the same button order as modeButtonText, so caption and card describe the
    // same mode; the last one also takes any higher index.
    switch (index)
    {
        case 0:
            return oneOff ("LIVE / Real bass",
                           "Processes the bass you play; MIDI does not sound.",
                           "The conditioned bass goes through the whole chain.",
                           "Start here with your instrument plugged in.",
                           "LIVE / Baixo real",
                           "Processa o baixo que voc\xc3\xaa toca; o MIDI n\xc3\xa3o soa.",
                           "O baixo condicionado passa por toda a cadeia.",
                           "Comece aqui com o instrumento conectado.");
        case 1:
            return oneOff ("HYBRID / Bass + neural",
                           "Plays the real bass and the MIDI synthesiser together.",
                           "The synthesiser joins the bass ahead of the chain.",
                           "Use it to layer a synth voice under your playing.",
                           "HYBRID / Baixo + Neural",
                           "Toca o baixo real e o sintetizador MIDI juntos.",
                           "O sintetizador se junta ao baixo antes da cadeia.",
                           "Use para somar uma voz de synth ao que voc\xc3\xaa toca.");
        default:
            return oneOff ("SYNTH / Neural instrument",
                           "Plays only the MIDI synthesiser; the bass itself is not passed on.",
                           "Only the synthesiser goes through the chain.",
                           "Choose it from the host or a scene when you play from a keyboard.",
                           "SYNTH / Instrumento Neural",
                           "Toca apenas o sintetizador MIDI; o baixo em si n\xc3\xa3o passa.",
                           "Somente o sintetizador percorre a cadeia.",
                           "Escolha pelo host ou por uma cena quando tocar de um teclado.");
    }
}

juce::String learnTooltip()
{
    // The 30 seconds named here match the countdown in learnButtonText and the caption set by
    // setLanguage, so these must change together.
    return oneOff ("LEARN TONE / Instrument profile",
                   "Listens to 30 seconds of playing and stores a profile of your instrument.",
                   "The profile guides how the engines respond to your bass.",
                   "Set INPUT first, click, then play normally for the whole 30 seconds.",
                   "LEARN TONE / Perfil do instrumento",
                   "Ouve 30 segundos de execu\xc3\xa7\xc3\xa3o e guarda um perfil do seu instrumento.",
                   "O perfil orienta como os Engines respondem ao seu baixo.",
                   "Ajuste INPUT primeiro, clique e toque normalmente durante os 30 segundos.");
}
} // namespace zvvell::editor
