/*
 * Builds the English tooltip texts for the interface's control families. Each public function
 * holds parallel string tables, turns the caller's index into a valid row and passes that row's
 * title and three explanatory strings to explain, whose juce::String it returns. The anonymous
 * namespace holds the shared index clamping and the module names that two of the builders use.
 * Nothing here changes after start-up, so calls do not depend on each other or on their order. The
 * rule that holds it together is row alignment: within a function, the same row in every table
 * describes the same control.
 */
#include "Tooltips.h"

#include <algorithm>
#include <iterator>

// English tooltip tables: one entry per row, ASCII only.

namespace zvvell::tooltips::english
{
    namespace
    {
        // Taking the table by reference keeps its array type, so std::size can count the rows at
        // compile time. A plain pointer would not compile here, which prevents clamping against an
        // unknown length.
        template <typename Table>
        size_t lastRowClamped (size_t index, const Table& table)
        {
            // A C++ array has at least one row, so the subtraction cannot wrap. With six rows,
            // index 2 stays 2, while 6 or 400 becomes 5. Only the table passed in is measured: its
            // sibling tables need at least as many rows, or the same row number reads past their
            // end.
            return std::min (index, std::size (table) - 1);
        }

        // Signed counterpart of lastRowClamped, for callers whose index may be negative. With ten
        // rows, -1 gives 9, 3 gives 3 and 12 gives 9. The sign is tested before the cast, so the
        // result does not lean on a negative int wrapping to a huge size_t.
        template <typename Table>
        size_t rowOf (int index, const Table& table)
        {
            // Negative indexes give the last row, as indexes past the end do.
            return index < 0 ? std::size (table) - 1 : lastRowClamped ((size_t) index, table);
        }

        // Shared by module and moduleMix, so a module's tooltip and its mix knob's tooltip carry
        // the same name. Both functions also clamp against this table, which makes its length the
        // row limit for each. A new module needs a row here and in the three tables of module.
        const char* const moduleNames[] { "OCTAVER", "DRIVE", "FILTER", "CHORUS", "SYNTH", "SPACE" };
    }

    // Picks one row and assembles the text from four tables of equal length. An index of 6 or more
    // yields the MIX text.
    juce::String macro (size_t index)
    {
        // Row order is the index contract published in the header, so moving a row changes which
        // knob shows which text. The part before the slash is also quoted inside other texts:
        // module and dnaMaterial mention TONE, and the engine advice mentions TONE, LOW END,
        // MOVEMENT and AMBIENCE. A renamed macro has to be followed there too.
        static const char* const titles[] {
            "TONE / Harmonic colour",
            "LOW END / Engine weight",
            "MOVEMENT / Modulation",
            "EDGE / Musical instability",
            "AMBIENCE / Depth",
            "MIX / Full personality"
        };
        static const char* const what[] {
            "Sets how much harmonic colour the Engine adds: drive amount and gain, personality saturation and synth layer brightness.",
            "Sets the weight of the Engine: the octaver amount, the synth layer amount on most Engines and how strongly the personality stage reinforces the lows.",
            "Drives the modulation of the Engine: envelope filter and chorus amounts, chorus rate and, on most Engines, stereo width.",
            "Sets the musical instability: how hard the drive clips, the resonance of the MIDI synth filter and, on JOKER, the depth of its note gestures.",
            "Sets the space of the Engine: the amount and time of the short stereo delay and, on most Engines, the stereo width.",
            "Mixes dry conditioned bass with the complete VELL chain."
        };
        // The echo range of 50 to 340 ms is plain text, not computed from the delay settings, so
        // it has to be edited by hand if those times change.
        static const char* const sound[] {
            "Low settings keep the bass round and clean; high settings add grit, upper harmonics and a brighter synth layer.",
            "More weight gives a fuller, deeper foundation; too much crowds the kick and uses up headroom.",
            "Low values stay steady; higher values add a moving wah, a faster chorus and a wider image.",
            "Low values keep the tone polite; high values add bite, harder clipping and less predictable reactions.",
            "Low values keep the bass close and dry; higher values add depth, longer echoes (about 50 to 340 ms, depending on the Engine) and a wider image.",
            "At zero the Engine is dry; at 100% the full recipe is heard."
        };
        // The 145 Hz figure in the AMBIENCE row appears again in the SPACE row of module; the two
        // must agree.
        static const char* const use[] {
            "Start near the middle and raise it until the notes gain edge without losing their fundamental.",
            "Raise it for a thin instrument, lower it in a busy low-end mix; check it against the kick.",
            "Keep it low for tight grooves and raise it for slow, sustained lines that have room to move.",
            "Raise it slowly while playing; with JOKER, play separate notes to hear each gesture grow.",
            "Keep it low for a firm live low end; the echoes are cut below 145 Hz, so the lows stay solid.",
            "Compare at matched volume so loudness is not mistaken for quality."
        };

        // Clamping against titles alone is enough because the other three tables also have six
        // rows.
        const auto row = lastRowClamped (index, titles);
        // All four arguments have the same type, so swapping two of them would still compile and
        // only show up as a scrambled tooltip. The order is title, what it does, how it sounds,
        // how to use it, and every builder here keeps it.
        return explain (titles[row], what[row], sound[row], use[row]);
    }

    // Follows the same pattern as macro with five rows, so index 5 and above give the N.I.N.A.
    // text.
    juce::String engine (size_t index)
    {
        // These names are repeated as literals in other tables: JOKER in macro, module and
        // profileMetric, AI MENTOR and N.I.N.A. in profileMetric. Renaming an Engine here does not
        // update those sentences.
        static const char* const titles[] {
            "TEQUILA / Organic heat",
            "AI MENTOR / Clean control",
            "JOKER / Controlled chaos",
            "FUTURE ADVISER / Modern expansion",
            "N.I.N.A. / Adaptive profile"
        };
        static const char* const what[] {
            "A warm personality: biased, tube-like saturation whose tone follows how hard you play.",
            "A transient-aware leveller that evens out loud attacks and keeps the highs clear.",
            "A note-reactive personality with musical BITE, DROP, SQUAWK and FRACTURE gestures.",
            "A harmonic enhancer that adds upper harmonics and spreads a delayed copy of the highs across the stereo field.",
            "An adaptive tilt that steers the tone toward balance, using the live bands and the profile stored by LEARN TONE."
        };
        static const char* const sound[] {
            "Round lows, soft compression and a gentle drive, with a short space and a narrow image.",
            "Clean, controlled and even, with little drive and only a light, narrow space.",
            "Combines fuzz, filter, sub and harmonic fragments with controlled variation.",
            "Wide, bright and modern, with the lows kept mono below about 220 Hz and a stronger synth layer.",
            "Darkens a harsh bass and brightens a dull one; octaver and synth layer adapt to the live low end and the tracking confidence."
        };
        // The 45% in the last row is a written figure tied to how the Engine behaves without a
        // stored profile; no code here derives it.
        static const char* const use[] {
            "Choose it for classic, organic tones; TONE sets the heat and LOW END the body.",
            "Choose it for fingerstyle, slap or any part that needs even notes; play dynamically and let it level.",
            "Raise CHAOS and play separate notes to hear each gesture.",
            "Choose it for modern and electronic styles; MOVEMENT and AMBIENCE widen the image further.",
            "Run LEARN TONE first: without a profile the octaver and synth layer work at 45% of their strength."
        };

        const auto row = lastRowClamped (index, titles);
        return explain (titles[row], what[row], sound[row], use[row]);
    }

    // Unlike macro, it has no title table: the heading is joined from the shared module name and a
    // fixed suffix. Index 1 gives "DRIVE / Tracked module".
    juce::String module (size_t index)
    {
        // Three nearby but distinct split frequencies are quoted: 135 Hz for DRIVE, 155 Hz for
        // CHORUS and 145 Hz for SPACE. They belong to separate stages, so they should not be
        // merged into one value when editing.
        static const char* const what[] {
            "Tracks the detected note and generates -2, -1 or +1 octave.",
            "Two-stage saturation whose hardness follows EDGE; most Engines keep the lows below 135 Hz clean.",
            "An envelope filter: a band-pass swept between 85 Hz and 3.2 kHz by how hard you play.",
            "A chorus on the highs only: the signal is split at 155 Hz and the lows stay unmodulated.",
            "A pitch-tracked oscillator, from sine to saw, that follows the detected note and your dynamics.",
            "A short stereo delay with four taps and damped feedback; its echoes are cut below 145 Hz."
        };
        static const char* const sound[] {
            "Adds foundation or tuned brightness.",
            "Adds grit and harmonics on top while the fundamental stays solid.",
            "Adds a vocal, funky wah that opens on the attack and closes as the note decays; on JOKER about half the notes sweep downward instead.",
            "Adds width and shimmer without blurring the low end, which folds toward mono as the amount rises.",
            "Adds a synthetic layer alongside the bass; the Engine and DNA set its wave, harmonics and brightness.",
            "Adds depth and width while the low end stays dry and focused."
        };
        // Each row points to the control that shapes that module, so this table depends on the
        // macro names as well as on the MIX knobs described by moduleMix.
        static const char* const use[] {
            "Enable, choose SUB OCTAVE and set MIX.",
            "Enable and set MIX; raise TONE for more gain.",
            "Enable and set MIX; MOVEMENT sets how much the Engine uses it.",
            "Enable and set MIX; MOVEMENT sets its rate and amount.",
            "Enable and set MIX; play clean single notes so the tracking stays locked.",
            "Enable and set MIX; AMBIENCE sets its time and amount."
        };

        // The limit comes from moduleNames, which lives outside this function. Adding a name there
        // without adding rows to these three tables would let the new index read beyond them.
        const auto row = lastRowClamped (index, moduleNames);
        // The first operand has to be a juce::String, because two plain char pointers cannot be
        // added. The result is kept in a named variable for the call below.
        const auto title = juce::String (moduleNames[row]) + " / Tracked module";
        // toRawUTF8 returns a pointer into title's own storage, valid only while title exists and
        // is unchanged. The local outlives the call, so the pointer holds while explain builds its
        // text.
        return explain (title.toRawUTF8(), what[row], sound[row], use[row]);
    }

    // Only the title depends on the index; the three explanatory strings are the same for all six
    // knobs. Index 2 gives "FILTER MIX / Participation", and 9 falls back to "SPACE MIX /
    // Participation".
    juce::String moduleMix (size_t index)
    {
        const auto row = lastRowClamped (index, moduleNames);
        const auto title = juce::String (moduleNames[row]) + " MIX / Participation";
        // The neutral point mentioned here is the knob's factory position, which is why the text
        // warns against reading the default as half effect. Any wording that fits just one module
        // would need its own table, as in module.
        return explain (title.toRawUTF8(),
                        "Scales the amount proposed by the Engine. The factory point preserves the personality recipe.",
                        "Below neutral it reduces the module to dry; above neutral it pushes toward maximum effect.",
                        "Use 0% or the toggle to silence the module; the default is not simply half effect.");
    }

    // The only builder with a signed index, hence rowOf instead of lastRowClamped.
    juce::String dnaMaterial (int index)
    {
        // Bare names without a subtitle, because the heading is completed with a prefix further
        // down. The three tables that follow need the same ten rows in this order.
        static const char* const names[] {
            "TUBE", "TAPE", "GERMANIUM", "SILICON", "ANALOG", "DIGITAL", "BROKEN", "CRYSTAL", "NEURAL", "ORGANIC"
        };
        // The 35% in the DIGITAL row is a literal that describes processing code elsewhere and
        // must be kept in step with it by hand.
        static const char* const what[] {
            "Adds drive gain and reduces fuzz or synthetic morph.",
            "Lowers drive gain slightly, keeps the lows out of the drive and adds a touch of chorus.",
            "Adds drive gain and sets a minimum drive hardness that grows with TONE.",
            "Adds the most drive gain and a higher minimum hardness that grows with TONE.",
            "Adds chorus and moves the synth layer waveform toward the sine.",
            "Opens the synth layer low-pass by 35% and pushes its waveform toward the saw.",
            "Forces a hard drive edge and a highly resonant envelope filter.",
            "Adds chorus, space and a strong second harmonic to the synth layer.",
            "Keeps the lows out of the drive and sets the synth layer halfway between sine and saw.",
            "Lowers the drive gain, the drive hardness and the space feedback."
        };
        static const char* const sound[] {
            "Warm, rounded tube harmonics.",
            "Soft, slightly smeared tape colour over a clean foundation.",
            "Thick, rounded fuzz with a vintage character.",
            "Tight, aggressive and bright saturation.",
            "Smooth, slightly animated analog colour.",
            "Bright, precise and synthetic.",
            "Torn, unstable and aggressive.",
            "Shimmering, glassy and open.",
            "A balanced hybrid of bass and synthesis.",
            "Natural, open and lightly coloured."
        };
        // The BROKEN row refers to the DRIVE and FILTER MIX knobs, whose titles moduleMix builds
        // from moduleNames.
        static const char* const use[] {
            "Choose for body and progressive saturation.",
            "Choose for vintage warmth with gentle movement.",
            "Choose for vintage fuzz tones; raise TONE for more hardness.",
            "Choose for modern rock and metal; watch the level with a high TONE.",
            "Choose for warm modulation and rounder synth layers.",
            "Choose for electronic parts where the synth layer must cut through.",
            "Choose for noise and effect parts; lower the DRIVE and FILTER MIX knobs to tame it.",
            "Choose for clean ambient parts and single-note melodies in the upper register.",
            "Choose when the synth layer should blend evenly with the bass.",
            "Choose when the instrument itself should lead."
        };

        // A negative index lands on ORGANIC, row 9, the same row that 10 and above reach.
        const auto row = rowOf (index, names);
        // Index 3 gives "DNA / SILICON". The prefix is wrapped in juce::String so that the
        // addition joins text.
        const auto title = juce::String ("DNA / ") + names[row];
        return explain (title.toRawUTF8(), what[row], sound[row], use[row]);
    }

    // Eight rows, from INPUT to OUTPUT; an index of 8 or more gives OUTPUT.
    juce::String raw (size_t index)
    {
        // Here the table holds complete titles, so a row goes to explain without any joining.
        // INPUT and TRACKING are also named in the advice of profileMetric.
        static const char* const names[] {
            "INPUT / Pre-gain",
            "GATE / Threshold",
            "GRIT / Input saturation",
            "SOUL / MIDI synth colour",
            "POWER / Pre-Engine force",
            "TRACKING / Fast to stable",
            "ATTACK KEEP / Original signal",
            "OUTPUT / Final gain"
        };
        // Ranges such as -24 to +18 dB, 1x to 4.5x and 0.82x to 1.1x are typed in, so a changed
        // parameter range needs a matching edit here. The 28 to 420 Hz tracker range is stated
        // again in the DETECTED NOTE row of profileMetric.
        static const char* const what[] {
            "Gain from -24 to +18 dB before the analysis, the tracking and the whole chain.",
            "Soft attenuation threshold for the real-bass path.",
            "Drive of the input shaper, from 1x to 4.5x, and the saturation of the MIDI synth.",
            "Amount of sawtooth in the MIDI synth voice.",
            "Make-up gain of the input shaper (0.82x to 1.1x) and the sub and level of the MIDI synth.",
            "Balances the pitch tracker (28 to 420 Hz) between fast response and stable readings.",
            "Share of the unshaped signal kept beside the input shaper.",
            "Final gain from -24 to +6 dB, after the EQ."
        };
        static const char* const sound[] {
            "Sets how hard the bass drives the gate, the shaper and the Engine.",
            "Cleans noise but can shorten sustain.",
            "Adds density and soft clipping before the Engine.",
            "Higher values give a brighter, richer synth; the bass signal is not affected.",
            "Pushes more level and weight into the Engine.",
            "Low values follow quick lines sooner; high values hold notes steadier and lock the octaver and synth layer more firmly.",
            "High values keep the natural pick and finger attack; low values let the shaper dominate.",
            "Changes only the level, not the tone."
        };
        // The -18 dB target in the first row is the same one profileMetric gives for INPUT LEVEL,
        // so the two tooltips send the player to one goal. Change both together.
        static const char* const use[] {
            "Play hard and set it so the INPUT LEVEL reading of the instrument profile reaches about -18 dB.",
            "Start near -62 dB and raise only until noise recedes.",
            "Raise it for a thicker, compressed input; lower it for a clean, dynamic one.",
            "Use it in HYBRID mode with MIDI notes.",
            "Raise it for more force; lower it when the Engine clips too much.",
            "Raise it if the octaver warbles; lower it for fast passages.",
            "Raise it for percussive styles; lower it for a smoother, denser input.",
            "Match the level of the unprocessed bass so comparisons stay fair."
        };

        const auto row = lastRowClamped (index, names);
        return explain (names[row], what[row], sound[row], use[row]);
    }

    // Five rows in rising frequency, in the same order as bassBand, which lets the two families be
    // read side by side.
    juce::String eq (size_t index)
    {
        // Each centre frequency lies inside the bassBand range of the same row: 55 Hz in 25-80,
        // 120 Hz in 80-180, 350 Hz in 180-600, 1.2 kHz in 600 Hz-2.5 kHz and 4.5 kHz in 2.5-8 kHz.
        // The frequencies are written both here and in the next table.
        static const char* const names[] {
            "EQ WEIGHT / 55 Hz",
            "EQ PUNCH / 120 Hz",
            "EQ WOOD / 350 Hz",
            "EQ CLARITY / 1.2 kHz",
            "EQ AIR / 4.5 kHz"
        };
        static const char* const what[] {
            "Wide peak band at 55 Hz after the chain.",
            "Peak band of +/-12 dB at 120 Hz after the chain.",
            "Peak band of +/-12 dB at 350 Hz after the chain.",
            "Peak band of +/-12 dB at 1.2 kHz after the chain.",
            "Wide peak band of +/-12 dB at 4.5 kHz after the chain."
        };
        static const char* const sound[] {
            "Controls sub-bass and headroom.",
            "Controls the punch and body of the notes.",
            "Controls the woody low-mid character; too much sounds boxy.",
            "Controls note definition and finger and pick detail.",
            "Controls string noise, attack click and brightness."
        };
        static const char* const use[] {
            "Make small moves with the kick.",
            "Boost for punch; cut if the bass booms.",
            "Cut a little to clean up a muddy tone.",
            "Boost to help the bass cut through a dense mix.",
            "Boost gently for slap and pick; cut to hide fret noise."
        };

        const auto row = lastRowClamped (index, names);
        return explain (names[row], what[row], sound[row], use[row]);
    }

    // Describes measured ranges of the bass rather than controls, so its advice sends the reader
    // to the EQ bands that act on them.
    juce::String bassBand (size_t index)
    {
        // The ranges meet edge to edge, each starting where the previous one ends, from 25 Hz up
        // to 8 kHz. Moving one limit means editing two neighbouring rows.
        static const char* const titles[] {
            "SUB / 25-80 Hz",
            "BODY / 80-180 Hz",
            "LOW MID / 180-600 Hz",
            "PRESENCE / 600 Hz-2.5 kHz",
            "AIR / 2.5-8 kHz"
        };
        static const char* const what[] {
            "Deep fundamentals and physical displacement.",
            "The body of the notes: the warmth just above the fundamentals.",
            "Wood and growl of the instrument.",
            "Definition and the attack of each note.",
            "String noise, pick and finger attack and fret detail."
        };
        static const char* const sound[] {
            "Too much masks the kick and consumes headroom.",
            "Too little sounds thin; too much sounds boomy.",
            "Gives character; too much sounds boxy or muddy.",
            "Lets the bass be heard on small speakers; too much sounds nasal.",
            "Adds sparkle and clarity; too much exposes noise."
        };
        // Rows 1 to 4 quote the name and frequency of the eq band with the same index, so a
        // retuned or renamed band must be changed here as well.
        static const char* const use[] {
            "Check it with the kick.",
            "Balance it with EQ PUNCH at 120 Hz.",
            "Shape it with EQ WOOD at 350 Hz.",
            "Shape it with EQ CLARITY at 1.2 kHz.",
            "Shape it with EQ AIR at 4.5 kHz and watch the noise floor."
        };

        const auto row = lastRowClamped (index, titles);
        return explain (titles[row], what[row], sound[row], use[row]);
    }

    // Covers readings rather than knobs, so the last table tells the player how to obtain a good
    // value instead of how to set one. Indexes past 4 give the DETECTED NOTE text.
    juce::String profileMetric (size_t index)
    {
        static const char* const titles[] {
            "INPUT LEVEL / Measured level",
            "DYNAMIC RANGE / Peak minus average",
            "NOISE FLOOR / Noise estimate",
            "TRACKING STABILITY / Confidence",
            "DETECTED NOTE / Note and frequency"
        };
        // The first row says the level is taken after INPUT, which is why the advice for that
        // reading is to adjust INPUT.
        static const char* const what[] {
            "RMS level of the input after INPUT, in dBFS.",
            "Peak minus average level of the input, from 0 to 30 dB.",
            "Estimated noise while the input is quiet.",
            "Confidence of the pitch tracker, from 0 to 100%.",
            "The note and frequency found by the tracker, from 28 to 420 Hz."
        };
        // Names two Engines in the range row and JOKER in the note row; these mentions must follow
        // the titles in engine.
        static const char* const sound[] {
            "Below -66 dBFS the tracking is not trusted; hot levels push the input shaper harder.",
            "High values mean strong attacks, which AI MENTOR evens out and N.I.N.A. reads as intensity.",
            "Noise can open Gate and destabilise tracking.",
            "Higher confidence gives the octaver and synth layer a firmer lock.",
            "The octaver, the synth layer and the JOKER gestures follow this note."
        };
        // WAITING quotes a word the note display can show, so it has to match that display's
        // wording.
        static const char* const use[] {
            "Play hard and set INPUT so the reading reaches about -18 dB.",
            "Compare playing styles; a low value means the signal is already compressed.",
            "Stop playing briefly to refresh the estimate.",
            "Play clean single notes; raise TRACKING if the reading jumps.",
            "If it shows WAITING or a wrong note, play cleaner notes and check INPUT."
        };

        // All four tables have five rows, so the limit taken from titles also fits the other
        // three.
        const auto row = lastRowClamped (index, titles);
        return explain (titles[row], what[row], sound[row], use[row]);
    }
}
