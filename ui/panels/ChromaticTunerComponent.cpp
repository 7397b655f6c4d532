/*
 * Shows a tracked pitch as a note name, a frequency and a dot on a cents meter, beside a switch
 * that hides the reading. Level and pitch are loaded from the processor's atomics and pass through
 * one gate, trackedPitch, from which shownFor makes a cheap comparison key and readingFor makes
 * the texts. A timer tick calls syncPowerState, which compares keys and asks for a repaint only on
 * a change; paint then loads the values again and draws. The switch lives both in the button's
 * toggle and in the processor's state, and the stored value wins at each tick.
 */
#include "ui/panels/ChromaticTunerComponent.h"

#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/NoteName.h"
#include "ui/panels/PanelValues.h"
#include "ui/panels/PanelTooltip.h"
#include "ui/text/Language.h"

#include <cmath>

namespace
{
using namespace zvvell::visual;

// This name is the key in the saved state. Under another name an already saved choice would no
// longer be found, and the display would start switched on.
const juce::Identifier displayEnabledId { "uiTunerDisplayEnabled" };

juce::String powerButtonTooltip()
{
    return zvvell::panels::explainInCurrentLanguage (
        { "TUNER DISPLAY / On-Off",
          "Shows or hides the tuner reading.",
          "Pitch tracking, octaver and analysis continue when it is off.",
          "Leave on while tuning; turn off for a calmer performance view." },
        { "TUNER DISPLAY / Liga-desliga",
          "Mostra ou oculta a leitura visual do afinador para reduzir distrações.",
          "Não desliga o detector de altura: octaver, camadas rastreadas e análise continuam funcionando.",
          "Deixe ligado para afinar; desligue durante a apresentação se preferir uma interface mais tranquila." });
}

// The texts quote the meter's range, the reference pitch and, in Portuguese, the 5 cent tolerance,
// so they have to change together with isInTune and the scale drawn in paint.
juce::String tunerTooltip()
{
    return zvvell::panels::explainInCurrentLanguage (
        { "CHROMATIC TUNER / A = 440 Hz",
          "Compares detected pitch with the nearest note and shows cents from -50 to +50.",
          "The centre is in tune; magenta shows flat or sharp.",
          "Play one string and let it sustain. The power button hides only the display." },
        { "CHROMATIC TUNER / Lá = 440 Hz",
          "Compara a frequência detectada com a nota cromática mais próxima e mostra o desvio de -50 a +50 cents.",
          "O centro em ciano, dentro de aproximadamente 5 cents, indica que a nota está afinada. O magenta mostra se a nota está abaixo ou acima da afinação.",
          "Toque uma corda de cada vez e deixe a nota sustentar. O botão liga/desliga apaga apenas o visor, não o rastreamento usado pelo processamento." });
}

// The stored display switch; `fallback` when the state does not hold it.
bool storedDisplayEnabled (const ZVVellAudioProcessor& processor, bool fallback)
{
    const auto value = processor.getStateProperty (displayEnabledId);
    // A void value means the property was never set, which differs from a stored false: only the
    // first takes the fallback.
    return value.isVoid() ? fallback : static_cast<bool> (value);
}

// The level and pitch as the display reads them: a NaN level counts as silence, a NaN or negative
// pitch as nothing tracked, and below the -72 dBFS gate no pitch is shown. The note and the cents
// come from one rounding, so they always agree.
struct TrackedPitch
{
    bool live = false;
    float pitchHz = 0.0f;
    zvvell::panels::NoteReading note;
};

// Within 5 cents of the nearest note: the note, the dot and the readout turn cyan.
bool isInTune (float cents) noexcept
{
    // The limit is exclusive and works on the unrounded value: 4.99 is in tune, 5.0 and -5.0 are
    // not.
    return std::abs (cents) < 5.0f;
}

TrackedPitch trackedPitch (float inputLevelDb, float detectedPitchHz) noexcept
{
    using namespace zvvell::panels;

    TrackedPitch tracked;
    // The gate is exclusive as well, so a level of exactly -72 dB is not live. At -80 dB with 440
    // Hz detected, live is false and the pitch becomes 0, which keeps a leftover pitch off the
    // display once the string has faded.
    tracked.live = saneValue (inputLevelDb, lowestDb, highestDb, silentDb) > -72.0f;
    tracked.pitchHz = tracked.live ? saneValue (detectedPitchHz, 0.0f, highestPitchHz, 0.0f) : 0.0f;
    tracked.note = readNote (tracked.pitchHz);
    return tracked;
}
} // namespace

//==============================================================================
TunerPowerButton::TunerPowerButton() : juce::Button ("Tuner display power") {}

// Paints from the back forwards: glow, shadow, face, ring, symbol, rim. Every size derives from
// the disc's diameter, so the button scales with its bounds.
void TunerPowerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto on = getToggleState();
    // The largest centred square, less 2 pixels on each side: a 22 x 22 button gets an 18 pixel
    // disc at (2, 2). The margin leaves room for the shadow below, which ends at 21.5.
    const auto d = static_cast<float> (juce::jmin (getWidth(), getHeight()));
    const auto dia = juce::jmax (d - 4.0f, 0.0f);
    const auto x = (static_cast<float> (getWidth()) - d) / 2.0f + 2.0f;
    const auto y = (static_cast<float> (getHeight()) - d) / 2.0f + 2.0f;
    const auto accent = on ? Palette::cyan : Palette::mutedText;

    if (on)
        for (int n = 4; n >= 1; --n)
        {
            // The widest ellipse comes first and is the faintest (6.8 pixels out at alpha 0.02,
            // down to 1.7 pixels at 0.08). They overlap, so the glow builds up towards the disc.
            const auto grow = 1.7f * static_cast<float> (n);
            g.setColour (accent.withAlpha (static_cast<float> (5 - n) * 0.02f));
            g.fillEllipse (x - grow, y - grow, dia + 2.0f * grow, dia + 2.0f * grow);
        }

    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.fillEllipse (x, y + 1.5f, dia, dia);

    juce::ColourGradient face (juce::Colour (highlighted ? 0xff58636du : 0xff39434cu), x, y,
                               juce::Colour (0xff070a0eu), x + dia, y + dia, false);
    face.addColour (0.44, juce::Colour (0xff1a2128u));
    g.setGradientFill (face);
    g.fillEllipse (x, y, dia, dia);

    // Inset by 0.7 on each side, so that the 1.1 pixel stroke stays within the disc's edge; a
    // press is shown by the thicker stroke alone.
    const auto ring = juce::jmax (dia - 1.4f, 0.0f);
    g.setColour (accent.withAlpha (on ? 0.66f : 0.2f));
    g.drawEllipse (x + 0.7f, y + 0.7f, ring, ring, down ? 1.8f : 1.1f);

    const auto q = 0.25f * dia;
    const auto cx = x + dia / 2.0f;
    const auto cy = y + dia / 2.0f + 1.0f;
    const auto radius = 0.24f * dia;

    juce::Path arc;
    // Angles are radians clockwise from twelve o'clock. Running from 0.72 to 5.56 leaves a gap of
    // about 1.44 radians centred on the top, where the stem passes through.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, 0.72f, 5.56f, true);
    const juce::PathStrokeType round (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 1.0f));

    const auto symbol = accent.withAlpha (on ? 0.96f : 0.5f);
    g.setColour (symbol);
    g.strokePath (arc, round);
    // The stem starts above the arc and ends at its centre: for an 18 pixel disc at y = 2 it runs
    // from 5.5 to 12, while the arc's circle tops out near 7.7.
    g.drawLine (cx, y + q - 1.0f, cx, cy, 1.8f);

    const auto outer = juce::jmax (dia - 4.0f, 0.0f);
    g.setColour (Palette::coldWhite.withAlpha (highlighted ? 0.22f : 0.11f));
    g.drawEllipse (x + 2.0f, y + 2.0f, outer, outer, 0.7f);
}

//==============================================================================
ChromaticTunerComponent::ChromaticTunerComponent (ZVVellAudioProcessor& p) : processor (p)
{
    powerButton.setClickingTogglesState (true);
    powerButton.setWantsKeyboardFocus (false);
    powerButton.setTooltip (powerButtonTooltip());
    setOpaque (false);
    setTooltip (tunerTooltip());
    // Loaded without notification, so that opening the panel does not count as a click and write
    // the state back. With nothing stored the display starts on.
    powerButton.setToggleState (storedDisplayEnabled (processor, true), juce::dontSendNotification);
    powerButton.onClick = [this] { powerClicked(); };
    addAndMakeVisible (powerButton);
}

void ChromaticTunerComponent::powerClicked()
{
    // The button toggles itself before onClick runs, so its state here is already the new one.
    processor.setStateProperty (displayEnabledId, powerButton.getToggleState());
    // The switch is not a parameter, so the host is told separately that the saved state has
    // changed.
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true));
    // The whole component, not just readingArea, because the plate's accent also depends on the
    // switch.
    repaint();
}

void ChromaticTunerComponent::syncPowerState()
{
    const auto current = powerButton.getToggleState();
    // The current toggle is the fallback here, so a state without the property leaves the switch
    // as it is instead of forcing it on.
    const auto stored = storedDisplayEnabled (processor, current);

    // No notification: onClick would store the value again and report a change to the host in
    // answer to one that came from outside.
    if (stored != current)
        powerButton.setToggleState (stored, juce::dontSendNotification);

    const auto shown = shownFor (powerButton.getToggleState(), processor.inputLevelDb.load (std::memory_order_relaxed),
                                 processor.detectedPitchHz.load (std::memory_order_relaxed));

    // `current` still holds the toggle from before the update above, so a switch changed from
    // outside repaints everything, as does the first tick. A new reading alone repaints only its
    // own area.
    if (! shownOnce || stored != current)
        repaint();
    else if (shown != lastShown)
        repaint (readingArea());

    lastShown = shown;
    shownOnce = true;
}

juce::Rectangle<int> ChromaticTunerComponent::readingArea() const
{
    // The note and meter columns end where the power button's corner begins (see paint); the
    // plate and the button do not change with the reading.
    const auto s = metricsFor (*this).scale;
    // The same arithmetic as the columns in paint; change both together or parts of an old reading
    // stay on screen. At scale 1 and width 300, contentW is 276 and the right edge 254, widened by
    // 2 pixels to 256 for soft edges.
    const auto contentW = juce::jmax (static_cast<float> (getWidth()) - 24.0f * s, 0.0f);
    const auto right = 12.0f * s + contentW - juce::jmin (contentW, 34.0f * s);
    return getLocalBounds().withRight (juce::jmin (getWidth(), static_cast<int> (std::ceil (right)) + 2));
}

ChromaticTunerComponent::Shown ChromaticTunerComponent::shownFor (bool displayOn, float inputLevelDb, float detectedPitchHz) noexcept
{
    using namespace zvvell::panels;

    // All keys are equal while the display is off, so a moving pitch causes no repaints then.
    if (! displayOn)
        return {};

    // The same reading as readingFor, without its texts.
    const auto tracked = trackedPitch (inputLevelDb, detectedPitchHz);
    const auto& note = tracked.note;
    // Rounds to the one decimal that is displayed: 440.04 Hz gives 4400 and 440.06 gives 4401, so
    // jitter below that step does not repaint.
    const auto tenths = [] (float v) { return static_cast<int> (std::lround (static_cast<double> (v) * 10.0)); };

    Shown shown;
    shown.on = true;
    shown.live = tracked.live;
    shown.pitchTenths = tracked.pitchHz > 20.0f ? tenths (tracked.pitchHz) : -1;
    shown.midiNote = note.valid ? note.midiNote : -1;
    shown.centsTenths = note.valid ? tenths (note.cents) : 0;
    // Kept apart from centsTenths because the colour follows the exact value: 4.96 and 5.04 cents
    // both round to 50 tenths, yet only the first is in tune.
    shown.inTune = note.valid && isInTune (note.cents);
    return shown;
}

juce::Rectangle<int> ChromaticTunerComponent::powerButtonBounds (int tunerWidth, int topLevelWidth)
{
    // The button follows the top-level component's width, not the tuner's. Below 0.55 of the
    // reference width the fixed small layout applies.
    const auto r = static_cast<float> (topLevelWidth) / referenceWidth;
    int margin = 5, top = 4, size = 22;

    if (r >= 0.55f)
    {
        const auto c = juce::jmin (r, 2.0f);
        margin = juce::roundToInt (9.0f * c);
        top = juce::roundToInt (8.0f * c);
        // Between 22 and 28 pixels. At ratio 1 the size is 25 with margin 9, so a tuner 300 wide
        // has its button at x = 266; at 0.8 the computed 20 is raised to 22; at 2 the size stops
        // at 28 while the margin grows to 18.
        size = 25.0f * c < 22.0f ? 22 : juce::roundToInt (juce::jmin (25.0f * c, 28.0f));
    }

    return { tunerWidth - size - margin, top, size, size };
}

void ChromaticTunerComponent::resized()
{
    powerButton.setBounds (powerButtonBounds (getWidth(), juce::roundToInt (topLevelWidthIn (*this))));
}

ChromaticTunerComponent::Reading ChromaticTunerComponent::readingFor (bool displayOn, float inputLevelDb,
                                                                     float detectedPitchHz)
{
    using namespace zvvell::panels;
    using zvvell::locale::tr;

    Reading reading;

    if (! displayOn)
    {
        // hasPitch and inTune keep their false defaults on this path, which is what stops paint
        // from drawing the dot.
        reading.note = "OFF";
        reading.frequency = tr ("DISPLAY", "VISOR");
        reading.readout = tr ("TRACKING REMAINS ACTIVE", "RASTREAMENTO CONTINUA ATIVO");
        return reading;
    }

    const auto tracked = trackedPitch (inputLevelDb, detectedPitchHz);
    const auto& note = tracked.note;
    reading.live = tracked.live;
    reading.pitchHz = tracked.pitchHz;
    reading.hasPitch = note.valid;
    reading.cents = note.valid ? note.cents : 0.0f;
    // At 445 Hz the nearest note is A, about 19.6 cents below the pitch: a valid note, but not in
    // tune.
    reading.inTune = note.valid && isInTune (reading.cents);

    reading.note = noteName (reading.pitchHz);
    reading.frequency = reading.pitchHz > 20.0f ? oneDecimal (reading.pitchHz) + " Hz" : tr ("NO SIGNAL", "SEM SINAL");
    reading.readout = reading.hasPitch ? oneDecimal (reading.cents) + " cents" : tr ("PLAY A NOTE", "TOQUE UMA NOTA");
    return reading;
}

void ChromaticTunerComponent::paint (juce::Graphics& g)
{
    const auto metrics = metricsFor (*this);
    const auto s = metrics.scale;
    const auto on = powerButton.getToggleState();
    const auto reading = readingFor (on, processor.inputLevelDb.load (std::memory_order_relaxed),
                                     processor.detectedPitchHz.load (std::memory_order_relaxed));

    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    // The drawing is cached under this key, so whatever else the lambda comes to depend on must
    // enter the key too. The language is passed as 0 because the plate carries no text.
    plate.draw (*this, g, zvvell::panels::layerKey (s, 0, on ? 1 : 0), [&] (juce::Graphics& lg)
    {
        drawPremiumPanel (lg, { 0.0f, 0.0f, W, H }, metrics, on ? Palette::cyan : Palette::mutedText, on, 0.25f);
    });

    // Note column at the left, meter column in the middle, the power button's corner kept free.
    const auto edge = 12.0f * s;
    // The width is clamped at zero here and again for the button's corner, so a tiny panel gives
    // empty columns, not negative ones. At scale 1 and width 300, cw is 242: 72.6 for the note and
    // 169.4 for the meter.
    const auto contentW = juce::jmax (W - 24.0f * s, 0.0f);
    const auto ih = juce::jmax (H - 24.0f * s, 0.0f);
    const auto cw = contentW - juce::jmin (contentW, 34.0f * s);
    const auto noteW = 0.3f * cw;
    const auto mx = edge + noteW;
    const auto mw = 0.7f * cw;

    const auto noteColour = ! on ? Palette::mutedText : (reading.inTune ? Palette::cyan : Palette::coldWhite);
    g.setColour (noteColour);
    g.setFont (makeFont (24.0f * s, true));
    // The note sits on the bottom of the upper 63 percent and the frequency hangs from the top of
    // the rest, so the two stay together at any height.
    g.drawText (reading.note, juce::Rectangle<float> (edge, edge, noteW, 0.63f * ih), juce::Justification::centredBottom, true);

    g.setColour (Palette::mutedText);
    g.setFont (makeFont (7.2f * s, true));
    g.drawFittedText (reading.frequency, juce::Rectangle<float> (edge, edge + 0.63f * ih, noteW, 0.37f * ih).toNearestInt(),
                      juce::Justification::centredTop, 1, 0.78f);

    // Scale labels above the meter.
    g.setColour (Palette::mutedText.withMultipliedAlpha (on ? 1.0f : 0.42f));
    g.setFont (makeFont (6.4f * s, true));
    const juce::Rectangle<float> labels (mx + 5.0f * s, edge + 5.0f * s, juce::jmax (mw - 10.0f * s, 0.0f),
                                         juce::jmin (juce::jmax (ih - 10.0f * s, 0.0f), 10.0f * s));
    g.drawText ("-50", labels, juce::Justification::topLeft, false);
    g.drawText ("A = 440 Hz", labels, juce::Justification::centredTop, false);
    g.drawText ("+50", labels, juce::Justification::topRight, false);

    // The meter: a baseline, ticks every 25 cents and the dot.
    const auto lx = mx + 5.0f * s;
    const auto lw = juce::jmax (mw - 10.0f * s, 0.0f);
    const auto a = juce::jmax (ih - 10.0f * s, 0.0f);
    // Starts 8 scaled pixels lower than the labels' box, to clear the label row. With a height of
    // 80 at scale 1, top is 25, lh is 38 and the baseline's cy is 44.
    const auto top = edge + 5.0f * s + juce::jmin (a, 8.0f * s);
    const auto lh = a - juce::jmin (a, 8.0f * s);
    const auto cy = top + lh / 2.0f;

    if (lw > 0.0f)
    {
        g.setColour (Palette::edgeLight.withAlpha (on ? 0.34f : 0.12f));
        g.fillRect (juce::Rectangle<float> (lx, std::trunc (cy), lw, 1.0f));
    }

    for (const auto tick : { -50, -25, 0, 25, 50 })
    {
        // Maps -50..50 onto the meter's width, then drops the fraction so that the one pixel line
        // starts on a whole coordinate. With lx = 89.6 and lw = 159.4, the -25 tick lands at 129.
        const auto x = std::trunc (static_cast<float> (tick + 50) * lw / 100.0f + lx);
        const auto k = (tick == 0 ? 11.0f : 5.0f) * s;

        if (on)
            g.setColour (tick == 0 ? Palette::cyan : Palette::mutedText.withAlpha (0.45f));
        else
            g.setColour (Palette::mutedText.withAlpha (0.16f));

        g.fillRect (juce::Rectangle<float> (x, cy - k, 1.0f, 2.0f * k));
    }

    if (reading.hasPitch)
    {
        const auto c = reading.cents;
        // The same mapping as the ticks, limited to the meter's ends but not truncated, so the dot
        // glides: +10 cents gives x = 185.24 with the widths above.
        const auto x = c < -50.0f ? lx : lx + (juce::jmin (c, 50.0f) + 50.0f) * lw / 100.0f;
        const auto dia = 6.0f * s;
        g.setColour (reading.inTune ? Palette::cyan : Palette::magenta);
        g.fillEllipse (x - dia / 2.0f, cy - dia / 2.0f, dia, dia);
    }

    // The same colour choice as the dot, with muted text when there is no pitch or the display is
    // off.
    g.setColour (reading.inTune ? Palette::cyan : (reading.hasPitch ? Palette::magenta : Palette::mutedText));
    g.setFont (makeFont (7.2f * s, true));
    g.drawFittedText (reading.readout, juce::Rectangle<float> (lx, top, lw, lh).toNearestInt(), juce::Justification::centredBottom, 1, 0.7f);
}
