/*
 * Builds the explanatory tooltips of the editor's single controls and panels, each from one
 * English and one Portuguese set of four texts. The public functions hand both sets to build(),
 * which picks one by the language current at that moment and passes it to the matching explain().
 * Nothing is cached here, so a string already handed out keeps its language until its function is
 * called again.
 */
#include "ui/editor/OneOffTooltips.h"

#include "ui/text/Language.h"

namespace zvvell::editor::tooltips
{
namespace
{
// Title, what it is, in the sound, how to use: English in ASCII, Portuguese in UTF-8.
struct Texts
{
    // The order matters: the functions below fill these fields by position and all four have the
    // same type, so swapped texts still compile. A comma lost between two literals would join
    // them, shift the rest up and leave `use` null.
    const char* title;
    const char* what;
    const char* sound;
    const char* use;
};

juce::String build (const Texts& english, const Texts& portuguese)
{
    // Any language other than Portuguese falls through to English. The Portuguese literals hold
    // accented letters, so their bytes go through utf8() first; juce::String reads a plain char
    // pointer as ASCII.
    if (zvvell::locale::current == zvvell::locale::Portuguese)
        return zvvell::tooltips::explain (zvvell::locale::utf8 (portuguese.title), zvvell::locale::utf8 (portuguese.what),
                                          zvvell::locale::utf8 (portuguese.sound), zvvell::locale::utf8 (portuguese.use));

    // These go in as plain pointers, so the English texts must stay ASCII: no accents, curly
    // quotes or long dashes.
    return zvvell::tooltips::english::explain (english.title, english.what, english.sound, english.use);
}
} // namespace

juce::String header()
{
    // The two sets need not match sentence by sentence: the Portuguese one also names the modules,
    // the EQ and the number of macros.
    return build ({ "ZV. VELL / Overview",
                    "A hybrid processor for real bass and MIDI that measures spectrum, dynamics and tuning before building the chain.",
                    "The mode selects the source, the Engine selects the personality, macros shape it and DNA changes its material.",
                    "Start in LIVE, play a phrase, run LEARN TONE, choose an Engine and press VELLIFY." },
                  { "ZV. VELL / Visão geral",
                    "Um processador híbrido para baixo real e MIDI. Ele mede espectro, dinâmica e afinação e, então, combina Engine, DNA, módulos e EQ.",
                    "O modo seleciona a fonte. O Engine define a personalidade. Os seis macros conduzem essa personalidade, e o DNA modifica o material sonoro.",
                    "Comece em LIVE, toque algumas frases, execute LEARN TONE, escolha um Engine e clique no núcleo VELLIFY. Depois, refine o resultado com os macros." });
}

juce::String footer()
{
    // The Portuguese text quotes about -72 dBFS, the limit inputIsActive() compares against; a
    // change there has to be repeated here by hand.
    return build ({ "AUDIO STATUS / Diagnostics",
                    "Shows sample rate and whether the input crosses the minimum signal threshold.",
                    "AUDIO IN ACTIVE confirms activity; WAITING means silence or a very low input.",
                    "If it stays waiting, check Scarlett channel, gain, cable and host setup." },
                  { "AUDIO STATUS / Diagnóstico rápido",
                    "Mostra a taxa de amostragem atual e se a entrada ultrapassou o limiar mínimo de sinal do ZV. VELL.",
                    "AUDIO IN ACTIVE confirma atividade; WAITING significa silêncio ou uma entrada abaixo de aproximadamente -72 dBFS.",
                    "Se permanecer em WAITING enquanto você toca, verifique o canal da Scarlett, o ganho, o cabo, o INPUT e a configuração de áudio do host." });
}

juce::String capture()
{
    // The 2.5 seconds (2,5 in Portuguese) are plain text tied to no constant: keep them equal to
    // the time the confirmation really allows.
    return build ({ "CAPTURE / Save snapshot",
                    "Stores the current sound into the selected snapshot slot.",
                    "Every parameter is kept, so recalling the slot brings the sound back exactly.",
                    "Select a slot, click CAPTURE, then click again within 2.5 seconds to confirm." },
                  { "CAPTURE / Salvar snapshot",
                    "Guarda o som atual no slot de snapshot selecionado.",
                    "Todos os parâmetros são guardados: ao recuperar o slot, o som volta exatamente como estava.",
                    "Selecione um slot, clique em CAPTURE e clique de novo em até 2,5 segundos para confirmar." });
}

juce::String advanced()
{
    // Esc and Ctrl+D are named here and again in close(), in both languages, so a changed shortcut
    // means four texts to edit.
    return build ({ "ADVANCED / DNA Lab",
                    "Opens the DNA Lab with the expert controls.",
                    "Reaches the material, the six modules, the core parameters and the five-band EQ.",
                    "Click to open; CLOSE, Esc or Ctrl+D return to the main panel." },
                  { "ADVANCED / Laboratório de DNA",
                    "Abre o Laboratório de DNA com os controles avançados.",
                    "Dá acesso ao material, aos seis módulos, aos parâmetros principais e ao EQ de cinco bandas.",
                    "Clique para abrir; CLOSE, Esc ou Ctrl+D voltam ao painel principal." });
}

juce::String close()
{
    return build ({ "CLOSE / Main panel",
                    "Closes the DNA Lab and returns to the main panel.",
                    "Changes nothing: every setting made here stays as it is.",
                    "Click, or press Esc or Ctrl+D." },
                  { "CLOSE / Voltar ao painel principal",
                    "Fecha o Laboratório de DNA e volta ao painel principal.",
                    "Não altera o som: todos os ajustes feitos aqui permanecem.",
                    "Clique, ou pressione Esc ou Ctrl+D." });
}

juce::String subOctave()
{
    // Each language lists all three intervals twice and names -2 once more in its last text, so a
    // change to the choices touches several strings.
    return build ({ "SUB OCTAVE / Tracked interval",
                    "Chooses the interval the octaver adds to the detected note: -2, -1 or +1 octave.",
                    "-1 adds weight, -2 a deep sub, +1 a tuned brightness.",
                    "Switch OCTAVE on and set its MIX; -2 on very low notes may fall below the safe range." },
                  { "SUB OCTAVE / Intervalo rastreado",
                    "Escolhe o intervalo que o octaver acrescenta à nota detectada: -2, -1 ou +1 oitava.",
                    "-1 acrescenta peso, -2 um subgrave profundo e +1 um brilho afinado.",
                    "Ligue o OCTAVE e ajuste o MIX; em notas muito graves, -2 pode cair abaixo da faixa segura." });
}
} // namespace zvvell::editor::tooltips
