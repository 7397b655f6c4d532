/*
 * Builds the tooltip text for the controls, presets and meters of the editor, one lookup per
 * family, from a zero-based index. Each public function first checks the interface language: in
 * English it hands the work to its counterpart in the english namespace, or, for the snapshot
 * slots, to the English formatter. In Portuguese it picks a title and three sentences, decodes
 * them from UTF-8 and lets explain lay them out as four lines. The shared state they read is
 * locale::current, so they belong on the message thread, and a string already returned does not
 * follow a later language change. An index past the end of a Portuguese family gives the text of
 * its last entry, so a lookup there never comes back empty.
 */
#include "Tooltips.h"

#include <algorithm>
#include <iterator>

// Family builders. The Portuguese texts are written inline, one group of four per row; the
// English ones live in the tables of TooltipsEnglish.cpp.

namespace zvvell::tooltips
{
    namespace
    {
        // Reads the language afresh on every call instead of caching it, so the next tooltip built
        // after a switch is already in the new language. Tooltips handed out earlier have to be
        // requested again.
        bool portuguese()
        {
            // Exact comparison with 1: an unexpected value such as 2 or -1 falls to English, the
            // same rule locale::tr follows.
            return locale::current == locale::Portuguese;
        }

        // Takes raw UTF-8 literals, not text that has already been decoded. Text assembled at run
        // time, as in moduleMix and quickSnapshot, goes to explain directly because it is already
        // a juce::String.
        juce::String pt (const char* title, const char* what, const char* sound, const char* use)
        {
            // Decoding has to come before explain upper-cases the title: "Superfície" can only
            // become "SUPERFÍCIE" once its accented letter is one character rather than two bytes.
            // The labels of the three sentences are added by explain, so the literals below must
            // not contain them.
            return explain (locale::utf8 (title), locale::utf8 (what), locale::utf8 (sound), locale::utf8 (use));
        }
    }

    // The order of the cases is the order of the macros: 0 TIMBRE, 1 GRAVES, 2 MOVIMENTO, 3
    // ATAQUE, 4 AMBIÊNCIA, 5 MIX. Other Portuguese tooltips name these macros in their advice, so
    // renaming one here means searching the engine, module and DNA texts too.
    juce::String macro (size_t index)
    {
        // The language test comes before any range handling, so the English function receives the
        // index exactly as the caller gave it and must cope with large values by itself.
        if (! portuguese())
            return english::macro (index);

        // The last real entry sits under default, which also gives the function a return value for
        // every index: 5 shows MIX, and so does 6 or 600. A new macro therefore needs its own case
        // above default, otherwise it silently shows the MIX text.
        switch (index)
        {
            // The figures and behaviour described in these texts are plain literals with no link
            // to the audio code. When a range, a frequency or a macro's targets change there, the
            // sentence has to be edited here by hand, along with its English counterpart.
            case 0:
                return pt ("TIMBRE / Superfície harmônica",
                           "Define quanta cor harmônica o Engine acrescenta: quantidade e ganho do drive, saturação da personalidade e brilho da camada de synth.",
                           "Valores baixos mantêm o baixo redondo e limpo; valores altos trazem aspereza, harmônicos superiores e um synth mais brilhante.",
                           "Comece perto do meio e aumente até as notas ganharem definição sem perder a fundamental.");
            case 1:
                return pt ("GRAVES / Peso do som",
                           "Define o peso do Engine: a quantidade de octaver, a da camada de synth na maioria dos Engines e quanto o estágio de personalidade reforça os graves.",
                           "Mais peso dá uma base mais cheia e profunda; em excesso, disputa espaço com o bumbo e consome headroom.",
                           "Aumente em instrumentos de som magro e reduza em mixagens com muitos graves. Avalie sempre junto com o bumbo.");
            case 2:
                return pt ("MOVIMENTO / Modulação",
                           "Conduz a modulação do Engine: quantidade de filtro de envelope e de chorus, velocidade do chorus e, na maioria dos Engines, a largura estéreo.",
                           "Valores baixos ficam estáveis; valores altos trazem um wah em movimento, um chorus mais rápido e uma imagem mais larga.",
                           "Mantenha baixo em grooves precisos e aumente em linhas lentas e sustentadas, que têm espaço para se mover.");
            case 3:
                return pt ("ATAQUE / Instabilidade musical",
                           "Define a instabilidade musical: a dureza do drive, a ressonância do filtro do synth MIDI e, no JOKER, a profundidade dos gestos disparados pelas notas.",
                           "Valores baixos mantêm o timbre comportado; valores altos trazem mordida, clipping mais duro e reações menos previsíveis.",
                           "Aumente aos poucos enquanto toca. No JOKER, toque notas separadas para ouvir cada gesto crescer.");
            // The 145 Hz limit of the repeats is quoted again in the SPACE entry of module; keep
            // the two in step.
            case 4:
                return pt ("AMBIÊNCIA / Profundidade",
                           "Define a profundidade do Engine: a quantidade e o tempo do delay estéreo curto e, na maioria dos Engines, a largura estéreo.",
                           "Valores baixos mantêm o baixo próximo e seco; valores altos trazem profundidade, ecos mais longos (de cerca de 50 a 340 ms, conforme o Engine) e uma imagem mais larga.",
                           "Mantenha baixo para graves firmes ao vivo. As repetições são cortadas abaixo de 145 Hz, então os graves continuam sólidos.");
            // Tells the user that 0% is not a full bypass: the input conditioning, the five-band
            // EQ and OUTPUT stay in the path. Keep that distinction when rewording, since the
            // module tooltips do promise a real bypass at 0%.
            default:
                return pt ("MIX / Personalidade completa",
                           "Mistura o baixo anterior ao Engine com toda a cadeia VELL: personalidade, octaver, drive, filtro, chorus, synth e space.",
                           "Em 0%, o Engine fica sem processamento, mas o condicionamento inicial, o EQ de cinco bandas e o OUTPUT permanecem ativos. Em 100%, você ouve a receita completa.",
                           "Use para decidir quanto do ZV. VELL entra no seu som. Compare em volumes semelhantes para não confundir mais alto com melhor.");
        }
    }

    // Same scheme as macro, with N.I.N.A. as the last entry and the fallback. The hints refer to
    // macros by their Portuguese titles, which must match the ones in macro.
    juce::String engine (size_t index)
    {
        if (! portuguese())
            return english::engine (index);

        switch (index)
        {
            case 0:
                return pt ("TEQUILA / Calor orgânico",
                           "Uma personalidade quente: saturação assimétrica, no estilo de válvula, cujo timbre acompanha a força com que você toca.",
                           "Graves redondos, compressão suave e um drive delicado, com ambiência curta e imagem estreita.",
                           "Escolha para timbres clássicos e orgânicos. TIMBRE define o calor e GRAVES, o corpo.");
            case 1:
                return pt ("AI MENTOR / Controle limpo",
                           "Um nivelador sensível aos transientes, que equilibra ataques fortes e mantém os agudos claros.",
                           "Limpo, controlado e uniforme, com pouco drive e apenas uma ambiência leve e estreita.",
                           "Escolha para dedilhado, slap ou qualquer parte que peça notas uniformes. Toque com dinâmica e deixe o Engine nivelar.");
            // The four gesture names are kept untranslated in the Portuguese sentence. The ATAQUE
            // macro, the FILTER module and the DETECTED NOTE metric also describe JOKER behaviour,
            // so a change to this engine touches those texts as well.
            case 2:
                return pt ("JOKER / Caos controlado",
                           "Uma personalidade reativa. Novas notas podem disparar os gestos musicais BITE, DROP, SQUAWK ou FRACTURE, conduzidos pelo ataque e pela sequência tocada.",
                           "Combina fuzz, pulso de subgrave, filtro e fragmentos harmônicos. O resultado varia, mas não é uma animação aleatória desconectada do áudio.",
                           "Use quando quiser identidade agressiva e surpresa controlada. CHAOS aumenta a instabilidade; toque notas separadas para perceber cada gesto.");
            case 3:
                return pt ("FUTURE ADVISER / Expansão moderna",
                           "Um realçador harmônico que acrescenta harmônicos superiores e espalha uma cópia atrasada dos agudos pelo campo estéreo.",
                           "Largo, brilhante e moderno, com os graves abaixo de cerca de 220 Hz mantidos em mono e uma camada de synth mais presente.",
                           "Escolha para estilos modernos e eletrônicos. MOVIMENTO e AMBIÊNCIA alargam ainda mais a imagem.");
            // The 45% applies while no tone profile has been learned: by this text, an octaver
            // amount of 0.60 would work as 0.60 x 0.45 = 0.27. That is why the hint puts LEARN
            // TONE first.
            default:
                return pt ("N.I.N.A. / Perfil adaptativo",
                           "Uma inclinação adaptativa que conduz o timbre ao equilíbrio, usando as bandas ao vivo e o perfil salvo pelo LEARN TONE.",
                           "Escurece um baixo áspero e clareia um baixo opaco; o octaver e a camada de synth se adaptam aos graves ao vivo e à confiança do rastreamento.",
                           "Execute o LEARN TONE primeiro: sem perfil, o octaver e a camada de synth trabalham com 45% da intensidade.");
        }
    }

    // Index order is shared with the names table in moduleMix: 0 OCTAVER, 1 DRIVE, 2 FILTER, 3
    // CHORUS, 4 SYNTH, 5 SPACE. Reordering or inserting a module has to be done in both functions,
    // or the switch and the MIX knob of one module will describe different effects.
    juce::String module (size_t index)
    {
        if (! portuguese())
            return english::module (index);

        switch (index)
        {
            // The shifts double or halve the tracked frequency: a note at 82 Hz gives 164 Hz at
            // +1, 41 Hz at -1 and 20.5 Hz at -2. A low E near 41 Hz lands at about 10 Hz at -2,
            // which is the case the warning about vanishing notes covers.
            case 0:
                return pt ("OCTAVER / Módulo rastreado",
                           "Gera -2, -1 ou +1 oitava a partir da nota detectada no baixo em LIVE ou HYBRID. Requer rastreamento válido.",
                           "Acrescenta base ou brilho afinado; notas extremamente graves em -2 podem desaparecer se caírem abaixo da faixa segura.",
                           "Ligue aqui, escolha SUB OCTAVE e ajuste MIX. Para bypass real, desligue o módulo ou deixe MIX em 0%.");
            // The module texts quote separate low-frequency limits, 135 Hz here, 155 Hz for CHORUS
            // and 145 Hz for SPACE. They are different figures for different effects, not variants
            // of one constant, so do not unify them.
            case 1:
                return pt ("DRIVE / Saturação segura para graves",
                           "Saturação em dois estágios cuja dureza acompanha o macro ATAQUE. A maioria dos Engines mantém limpos os graves abaixo de 135 Hz.",
                           "Acrescenta aspereza e harmônicos na região de cima enquanto a fundamental continua firme.",
                           "Ligue aqui e ajuste MIX; aumente TIMBRE para mais ganho. Para bypass real, desligue o módulo ou deixe MIX em 0%.");
            // The sweep quoted here spans a little over five octaves (3200 / 85 is about 38, and 2
            // to the power 5 is 32). Portuguese sentences write decimals with a comma, as in "3,2
            // kHz".
            case 2:
                return pt ("FILTER / Wah dinâmico",
                           "Um filtro de envelope: um passa-banda varrido entre 85 Hz e 3,2 kHz conforme a força com que você toca.",
                           "Acrescenta um wah vocal e funkeado, que abre no ataque e fecha conforme a nota decai; no JOKER, a varredura pode descer.",
                           "Ligue aqui e ajuste MIX. MOVIMENTO define quanto o Engine usa o filtro.");
            case 3:
                return pt ("CHORUS / Movimento seguro para graves",
                           "Um chorus aplicado apenas aos agudos: o sinal é dividido em 155 Hz e os graves não são modulados.",
                           "Acrescenta largura e brilho sem borrar os graves, que se aproximam do mono conforme a quantidade aumenta.",
                           "Ligue aqui e ajuste MIX. MOVIMENTO define a velocidade e a quantidade.");
            case 4:
                return pt ("SYNTH / Camada rastreada",
                           "Um oscilador rastreado, de senoide a dente de serra, que segue a nota detectada e a dinâmica da sua execução. Requer rastreamento válido.",
                           "Acrescenta uma camada sintética junto ao baixo; o Engine e o DNA definem a forma de onda, os harmônicos e o brilho.",
                           "Ligue aqui e ajuste MIX. Toque notas isoladas e limpas para manter o rastreamento estável.");
            default:
                return pt ("SPACE / Ambiência segura para graves",
                           "Um delay estéreo curto, com quatro taps e realimentação amortecida; as repetições são cortadas abaixo de 145 Hz.",
                           "Acrescenta profundidade e largura enquanto os graves permanecem secos e focados.",
                           "Ligue aqui e ajuste MIX. AMBIÊNCIA define o tempo e a quantidade.");
        }
    }

    // Unlike its neighbours, this family shares one wording for all modules and fills in only the
    // name and the factory percentage, so an edit to a sentence reaches every module at once.
    juce::String moduleMix (size_t index)
    {
        // Plain ASCII names, which is why they may be turned into a juce::String below without
        // utf8. A name with an accent would need decoding there.
        static const char* const names[] { "OCTAVER", "DRIVE", "FILTER", "CHORUS", "SYNTH", "SPACE" };
        // Factory MIX percentages, matched to names by position, so both tables must have the same
        // length. They are only printed: changing a number here alters the wording, not the sound,
        // and it has to agree with the real default of that module.
        static const int neutral[] { 42, 52, 38, 34, 34, 25 };

        if (! portuguese())
            return english::moduleMix (index);

        // Clamps to the last row, so index 9 becomes row 5 and reads SPACE and 25, the same
        // fallback as in module. The bound comes from names alone, and a shorter neutral table
        // would be read past its end.
        const auto row = std::min (index, std::size (names) - 1);

        // Each piece with accents is decoded on its own before joining, because the number in the
        // middle is made at run time. For index 1 the sentence reads "... O ponto de fábrica, 52%,
        // mantém intacta ...". The neutral point is rarely the centre of the knob: DRIVE has 52
        // points below it and 48 above, SPACE 25 below and 75 above, hence the warning not to read
        // the default as half the effect.
        return explain (juce::String (names[row]) + locale::utf8 (" MIX / Participação"),
                        locale::utf8 ("Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, ")
                            + juce::String (neutral[row])
                            + locale::utf8 ("%, mantém intacta a receita original."),
                        locale::utf8 ("Abaixo do ponto de fábrica, reduz o módulo até 0%; acima dele, conduz progressivamente o resultado para mais efeito, atingindo o máximo em 100%."),
                        locale::utf8 ("Não interprete o padrão como metade do efeito: ele é o ponto neutro da personalidade. Use 0% ou a chave para silenciar este módulo."));
    }

    // Takes a signed index, unlike the other families. Negative values reach default in the same
    // way as values above 8, so -1 shows the Organic text in Portuguese, while the English
    // function gets the -1 itself.
    juce::String dnaMaterial (int index)
    {
        if (! portuguese())
            return english::dnaMaterial (index);

        switch (index)
        {
            // The material names stay in English in both the title and the choice the user sees
            // there; explain upper-cases them, so "DNA / Tube" is shown as "DNA / TUBE".
            case 0:
                return pt ("DNA / Tube",
                           "Colore qualquer Engine com mais ganho de drive e menos fuzz ou morph sintético.",
                           "Entrega calor, arredondamento e harmônicos de válvula sem alterar a arquitetura.",
                           "Use quando quiser corpo e saturação progressiva.");
            case 1:
                return pt ("DNA / Tape",
                           "Colore qualquer Engine com um pouco menos de ganho de drive, graves fora do drive e um toque de chorus.",
                           "Entrega a cor suave e levemente borrada da fita, sobre uma base limpa.",
                           "Use quando quiser calor vintage com um movimento discreto.");
            case 2:
                return pt ("DNA / Germanium",
                           "Colore qualquer Engine com mais ganho de drive e uma dureza mínima que cresce com TIMBRE.",
                           "Entrega um fuzz grosso e arredondado, de caráter vintage.",
                           "Use para timbres de fuzz vintage; aumente TIMBRE para mais dureza.");
            // This text makes a claim about the whole family, the highest drive gain, and compares
            // its minimum hardness with that of Germanium. Retuning another material can make it
            // untrue without this entry being touched.
            case 3:
                return pt ("DNA / Silicon",
                           "Colore qualquer Engine com o maior ganho de drive e uma dureza mínima mais alta, que cresce com TIMBRE.",
                           "Entrega uma saturação firme, agressiva e brilhante.",
                           "Use para rock moderno e metal; controle o volume com TIMBRE alto.");
            case 4:
                return pt ("DNA / Analog",
                           "Colore qualquer Engine com mais chorus e uma forma de onda mais próxima da senoide na camada de synth.",
                           "Entrega uma cor analógica suave e levemente animada.",
                           "Use quando quiser modulação quente e camadas de synth mais redondas.");
            // Analog, Digital and Neural describe positions on one scale for the synth layer, from
            // sine to sawtooth: nearer the sine, nearer the sawtooth, and halfway. Reword them
            // together so that they stay comparable.
            case 5:
                return pt ("DNA / Digital",
                           "Abre o filtro passa-baixa da camada de synth em 35% e deixa sua forma de onda mais próxima da onda dente de serra.",
                           "Entrega um timbre brilhante, preciso e sintético.",
                           "Use em partes eletrônicas em que a camada de synth precisa se destacar.");
            case 6:
                return pt ("DNA / Broken",
                           "Força uma saturação dura no drive e um filtro de envelope muito ressonante.",
                           "Entrega um som rasgado, instável e agressivo.",
                           "Use em partes ruidosas e de efeito; reduza o MIX de DRIVE e FILTER para domar o resultado.");
            case 7:
                return pt ("DNA / Crystal",
                           "Colore qualquer Engine com mais chorus, mais space e um segundo harmônico forte na camada de synth.",
                           "Entrega um som cintilante, cristalino e aberto.",
                           "Use em partes limpas e ambientes e em melodias de notas isoladas na região aguda.");
            case 8:
                return pt ("DNA / Neural",
                           "Mantém os graves fora do drive e coloca a camada de synth no meio do caminho entre senoide e dente de serra.",
                           "Entrega um híbrido equilibrado entre baixo e síntese.",
                           "Use quando quiser que a camada de synth se misture por igual ao baixo.");
            default:
                return pt ("DNA / Organic",
                           "Colore qualquer Engine com menos ganho e dureza de drive e menos realimentação no space.",
                           "Entrega um som natural, aberto e pouco colorido.",
                           "Use quando quiser que o próprio instrumento conduza o timbre.");
        }
    }

    // Covers the internal controls rather than the macros. The texts rely on the signal order they
    // describe: INPUT comes before the analysis, the gate acts after it, the input saturator feeds
    // the Engine, and OUTPUT follows the EQ. If that order changes, several entries need editing,
    // not one.
    juce::String raw (size_t index)
    {
        if (! portuguese())
            return english::raw (index);

        switch (index)
        {
            // In linear terms the range runs from about 0.06x to 8x. The -18 dB target is repeated
            // in the INPUT LEVEL entry of profileMetric and must match it. The advice to set INPUT
            // before LEARN TONE follows from the gain being applied ahead of the analysis, so
            // moving it later would shift the profile readings.
            case 0:
                return pt ("INPUT / Pré-ganho",
                           "Ganho de -24 a +18 dB aplicado antes da análise, do rastreamento e de toda a cadeia.",
                           "Define com que força o baixo alimenta o gate, o saturador de entrada e o Engine; também muda as leituras do perfil.",
                           "Toque forte e ajuste até a leitura NÍVEL DE ENTRADA do perfil do instrumento chegar a cerca de -18 dB. Faça isso antes de usar o LEARN TONE.");
            // Passing 12% means about 18 dB of attenuation, not silence: noise at -70 dBFS would
            // come out near -88 dBFS. The wording "gate suave" prepares the user for that
            // remainder.
            case 1:
                return pt ("GATE / Limiar",
                           "Define, entre -80 e -30 dBFS, quando o caminho do baixo real é atenuado. Abaixo do limiar, cerca de 12% ainda passa: é um gate suave.",
                           "Valores mais altos eliminam ruído, mas podem encurtar o sustain. Não afeta o MIDI nem a análise, que ocorre antes.",
                           "Comece em -62 dB e aumente apenas até o ruído recuar. -80 dB é o ajuste mais próximo de deixar o gate inativo.");
            // The top of the quoted drive range, 4.5x, is about +13 dB.
            case 2:
                return pt ("GRIT / Saturação de entrada",
                           "Define o drive do saturador de entrada, de 1x a 4,5x, e a saturação do synth MIDI.",
                           "Acrescenta densidade e clipping suave antes do Engine. No baixo real, atua em LIVE e HYBRID.",
                           "Aumente para uma entrada mais densa e comprimida; reduza para manter a dinâmica limpa.");
            case 3:
                return pt ("SOUL / Cor do synth MIDI",
                           "Define a quantidade de dente de serra na voz do synth MIDI.",
                           "Valores mais altos deixam o synth mais brilhante e encorpado; o sinal do baixo não é alterado.",
                           "Use no modo HYBRID, tocando notas MIDI.");
            // The compensation range of 0.82x to 1.1x is only about -1.7 to +0.8 dB, so the text
            // speaks of more force going into the Engine rather than of a volume control.
            case 4:
                return pt ("POWER / Força pré-Engine",
                           "Ganho de compensação do saturador de entrada (de 0,82x a 1,1x) e o subgrave e o nível do synth MIDI.",
                           "Empurra mais nível e peso para dentro do Engine.",
                           "Aumente para mais força; reduza se o Engine saturar demais.");
            // The tracker range of 28 to 420 Hz also appears under DETECTED NOTE in profileMetric;
            // change both together.
            case 5:
                return pt ("TRACKING / De rápido a estável",
                           "Equilibra o rastreador de altura (28 a 420 Hz) entre resposta rápida e leituras estáveis.",
                           "Valores baixos acompanham frases rápidas mais cedo; valores altos seguram as notas com mais firmeza e travam melhor o octaver e a camada de synth.",
                           "Aumente se o octaver oscilar; reduza para passagens rápidas.");
            case 6:
                return pt ("ATTACK KEEP / Sinal original",
                           "Define quanto do sinal original, sem o saturador de entrada, é mantido junto ao sinal moldado.",
                           "Valores altos preservam o ataque natural de palheta e dedos; valores baixos deixam o saturador dominar.",
                           "Aumente para estilos percussivos; reduza para uma entrada mais suave e densa.");
            default:
                return pt ("OUTPUT / Ganho final",
                           "Ganho final de -24 a +6 dB, aplicado depois do EQ.",
                           "Altera apenas o nível, não o timbre.",
                           "Iguale o volume ao do baixo sem processamento para comparar com justiça.");
        }
    }

    // Bands run from low to high and line up with the regions of bassBand by index: 55, 120, 350,
    // 1200 and 4500 Hz each fall inside the region with the same number. Keep the two orders
    // equal, since the bassBand hints send the user to these bands by name and frequency.
    juce::String eq (size_t index)
    {
        if (! portuguese())
            return english::eq (index);

        switch (index)
        {
            // A boost of 12 dB is close to four times the amplitude, which is why the text ties
            // this band to headroom. It also separates the EQ band from the macro with a similar
            // name, because the two act at different places in the chain.
            case 0:
                return pt ("EQ WEIGHT / 55 Hz",
                           "Banda de pico larga de +/-12 dB em 55 Hz, processada após todos os Engines e módulos.",
                           "Controla o subgrave físico e o headroom. É diferente do macro WEIGHT, que conduz várias camadas do Engine.",
                           "Faça pequenos movimentos junto com o bumbo. Um clique duplo redefine para 0 dB.");
            case 1:
                return pt ("EQ PUNCH / 120 Hz",
                           "Banda de pico de +/-12 dB em 120 Hz, processada após todos os Engines e módulos.",
                           "Controla o punch e o corpo das notas.",
                           "Reforce para mais punch; corte se o baixo embolar. Um clique duplo redefine para 0 dB.");
            case 2:
                return pt ("EQ WOOD / 350 Hz",
                           "Banda de pico de +/-12 dB em 350 Hz, processada após todos os Engines e módulos.",
                           "Controla o caráter amadeirado dos médios-graves; em excesso, o som fica fechado, como dentro de uma caixa.",
                           "Corte um pouco para limpar um timbre embolado. Um clique duplo redefine para 0 dB.");
            // The title keeps the decimal point, "1.2 kHz", while the sentences use the Portuguese
            // comma, "1,2 kHz". Titles follow the labels and sentences follow the language, here
            // as well as in bassBand.
            case 3:
                return pt ("EQ CLARITY / 1.2 kHz",
                           "Banda de pico de +/-12 dB em 1,2 kHz, processada após todos os Engines e módulos.",
                           "Controla a definição das notas e os detalhes de dedos e palheta.",
                           "Reforce para o baixo se destacar em uma mixagem densa. Um clique duplo redefine para 0 dB.");
            default:
                return pt ("EQ AIR / 4.5 kHz",
                           "Banda de pico larga de +/-12 dB em 4,5 kHz, processada após todos os Engines e módulos.",
                           "Controla o ruído das cordas, o clique do ataque e o brilho.",
                           "Reforce com cuidado para slap e palheta; corte para esconder ruído de trastes. Um clique duplo redefine para 0 dB.");
        }
    }

    // The only family that writes its English wording here instead of delegating, because the
    // title is assembled from the slot letter.
    juce::String quickSnapshot (size_t index)
    {
        static const char* const letters[] { "A", "B", "C", "D" };

        // Computed before the language test because both branches use it, so the English title is
        // clamped as well: index 7 becomes row 3 and names slot D in either language.
        const auto row = std::min (index, std::size (letters) - 1);

        if (! portuguese())
        {
            // Derives the letter by arithmetic, so row 2 gives 'A' + 2 = 'C'. This agrees with the
            // letters table only while the slots are consecutive letters starting at A.
            const auto title = juce::String ("SNAPSHOT ") + juce::String::charToString ((juce::juce_wchar) ('A' + row))
                             + " / Quick recall";
            // english::explain takes const char*, and toRawUTF8 points into the storage of title.
            // Keeping title as a named local holds that storage until the call has returned. The
            // title must stay ASCII, as that function expects.
            return english::explain (title.toRawUTF8(),
                                     "Recalls the complete scene stored in this A-D slot.",
                                     "Mode, Engine, DNA, macros, modules, EQ and internal controls can all change at once.",
                                     "Click to recall. Use CAPTURE to save the current sound into this slot.");
        }

        // The concatenation has to begin with a juce::String: two bare char pointers cannot be
        // added. Only the suffix carries accents, so only that part goes through utf8.
        return explain (juce::String ("SNAPSHOT ") + letters[row] + locale::utf8 (" / Recuperação rápida"),
                        locale::utf8 ("Recupera do slot uma cena completa: modo, Engine, DNA, macros, módulos, EQ e controles internos."),
                        locale::utf8 ("A mudança é instantânea e pode alterar radicalmente a personalidade; o nome abaixo da letra identifica a cena atual."),
                        locale::utf8 ("Clique para recuperar. Para salvar o estado atual neste slot, selecione-o e pressione CAPTURE duas vezes."));
    }

    // The regions are adjacent, each starting where the previous one ends: 25, 80, 180, 600 and
    // 2500 Hz, up to 8 kHz. Moving one edge means editing two titles, and checking that the EQ
    // frequency named in each hint still lies inside its region.
    juce::String bassBand (size_t index)
    {
        if (! portuguese())
            return english::bassBand (index);

        switch (index)
        {
            // HOT is quoted as the user sees it on the meter, so it stays untranslated here.
            case 0:
                return pt ("SUB / 25-80 Hz",
                           "A região mais profunda: fundamental das notas graves, deslocamento de ar e sensação física.",
                           "Pouco SUB deixa o baixo leve; em excesso, consome headroom e pode mascarar o bumbo mesmo sem soar muito alto.",
                           "Avalie com o bumbo tocando. Se chegar a HOT, tente reduzir WEIGHT ou fazer um pequeno corte em 55 Hz no EQ.");
            case 1:
                return pt ("BODY / 80-180 Hz",
                           "O corpo das notas: o calor logo acima das fundamentais.",
                           "Pouco BODY deixa o baixo magro; em excesso, o som fica embolado e sem definição.",
                           "Equilibre com o EQ PUNCH em 120 Hz.");
            case 2:
                return pt ("LOW MID / 180-600 Hz",
                           "A madeira e o rosnado do instrumento.",
                           "Dá caráter e presença; em excesso, o som fica fechado ou embolado.",
                           "Molde com o EQ WOOD em 350 Hz.");
            case 3:
                return pt ("PRESENCE / 600 Hz-2.5 kHz",
                           "A definição e o ataque de cada nota.",
                           "Faz o baixo ser ouvido em alto-falantes pequenos; em excesso, o som fica anasalado.",
                           "Molde com o EQ CLARITY em 1,2 kHz.");
            default:
                return pt ("AIR / 2.5-8 kHz",
                           "Ruído das cordas, ataque de palheta e dedos e detalhes dos trastes.",
                           "Acrescenta brilho e clareza; em excesso, revela ruído.",
                           "Molde com o EQ AIR em 4,5 kHz e observe o piso de ruído.");
        }
    }

    // Describes readings rather than controls, so the hints say how to obtain a good value and
    // which control to change. Every threshold quoted is text only and has to follow the analysis
    // code.
    juce::String profileMetric (size_t index)
    {
        if (! portuguese())
            return english::profileMetric (index);

        switch (index)
        {
            case 0:
                return pt ("INPUT LEVEL / Nível medido",
                           "Nível RMS da entrada depois do INPUT, em dBFS.",
                           "Abaixo de -66 dBFS o rastreamento não é considerado confiável; níveis altos fazem o saturador de entrada trabalhar mais.",
                           "Toque forte e ajuste INPUT até a leitura chegar a cerca de -18 dB.");
            // A difference of two levels in dB, independent of the input gain as long as nothing
            // clips: a peak of -6 dB over an average of -18 dB gives 12 dB, and 6 dB more gain
            // leaves it at 12.
            case 1:
                return pt ("DYNAMIC RANGE / Pico menos média",
                           "Diferença entre o pico e o nível médio da entrada, de 0 a 30 dB.",
                           "Valores altos indicam ataques fortes, que o AI MENTOR equilibra e a N.I.N.A. interpreta como intensidade.",
                           "Compare estilos de execução; um valor baixo indica que o sinal já chega comprimido.");
            // The estimate is tied to input below -42 dBFS, so it does not refresh while loud
            // notes sound. That is the reason for the advice to stop playing for a few seconds
            // before reading it.
            case 2:
                return pt ("NOISE FLOOR / Estimativa de ruído",
                           "Estimativa do ruído quando a entrada está abaixo de -42 dBFS. Valores mais negativos indicam um sistema mais silencioso.",
                           "Ruído elevado pode abrir o Gate, desestabilizar o rastreamento e ser realçado por fuzz, AIR ou compressão.",
                           "Pare de tocar por alguns segundos para atualizar a leitura. Verifique cabos, aterramento e ganho antes de recorrer ao Gate.");
            case 3:
                return pt ("TRACKING STABILITY / Confiança",
                           "Confiança do rastreador de altura, de 0 a 100%.",
                           "Quanto maior a confiança, mais firme o octaver e a camada de synth seguem a nota.",
                           "Toque notas isoladas e limpas; aumente TRACKING se a leitura oscilar.");
            // Last metric and fallback for larger indices. The quoted AGUARDANDO must match the
            // placeholder the interface shows when no note is available.
            default:
                return pt ("DETECTED NOTE / Nota e frequência",
                           "A nota e a frequência encontradas pelo rastreador, de 28 a 420 Hz.",
                           "O octaver, a camada de synth e os gestos do JOKER seguem esta nota.",
                           "Se aparecer AGUARDANDO ou uma nota errada, toque notas mais limpas e verifique o INPUT.");
        }
    }
}
