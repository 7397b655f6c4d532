/*
 * Shows four snapshot slots with a capture and an advanced button, and keeps them in step with the
 * processor. A slot click recalls through the processor, runs the callback if one is set and calls
 * refresh, which reads back the active snapshot, the names and the language. Capturing takes two
 * clicks: the first arms the selected slot and starts the timer, the second stores. The timer, a
 * slot click or an advanced click disarms it. Both paths share the selected slot, which refresh
 * also moves when the active snapshot changes elsewhere.
 */
#include "ui/editor/CognitiveSnapshotComponent.h"

#include "engine/state/CognitiveSnapshotNames.h"
#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/EditorPanelScale.h"
#include "ui/editor/OneOffTooltips.h"
#include "ui/look/PanelDrawing.h"
#include "ui/text/Language.h"
#include "ui/text/ShortenedText.h"
#include "ui/text/Tooltips.h"

namespace zvvell::editor
{
SnapshotSlotsLayout snapshotSlotsLayout (int width, int height, float s)
{
    const auto P = scaled (12.0f, s);
    const auto G = std::max (2, scaled (5.0f, s));
    const auto H = scaled (4.0f * s + 42.0f * s, 1.0f);
    const auto B = scaled (38.0f, s);
    const auto F = scaled (6.0f, s);

    const auto W = std::max (0, width - 2 * P);
    const auto C = std::max (0, height - 2 * P);
    // When height is short, the header is served first, then the bottom buttons, then the gap, and
    // the slots get the rest. With 100 available, a header of 46, buttons of 38 and a gap of 6
    // leave slots 10 high.
    const auto h0 = std::min (H, C);
    const auto hb = std::min (B, C - h0);
    const auto bottomTop = height - P - hb;
    const auto slotsY = P + h0;
    const auto hs = (C - h0 - hb) - std::min (F, C - h0 - hb);

    SnapshotSlotsLayout layout;
    const auto slotWidth = std::max (0, (W - 3 * G) / 4);
    int x = P;
    int rem = W;

    for (std::size_t i = 0; i < 3; ++i)
    {
        // Each width and gap is capped by what remains, so the row never runs past the inner
        // width. With an inner width of 376 and gaps of 5, three slots take 90 each and the fourth
        // takes the last 91.
        const auto w = std::min (rem, slotWidth);
        layout.slots[i] = { x, slotsY, w, hs };
        x += w;
        rem -= w;
        const auto gap = std::min (G, rem);
        x += gap;
        rem -= gap;
    }

    layout.slots[3] = { x, slotsY, rem, hs };

    const auto wc = std::max (0, std::min (W, (W - G) / 2));
    const auto gap = std::min (G, W - wc);
    layout.capture = { P, bottomTop, wc, hb };
    layout.advanced = { P + wc + gap, bottomTop, W - wc - gap, hb };
    return layout;
}

juce::String slotButtonText (int slot, const juce::String& storedName)
{
    // The order matches the slot index. The text is not plain ASCII, so it goes through utf8
    // before it joins a juce::String.
    static const char* const portugueseNames[] = { "SESSÃO DE ESTÚDIO", "ARENA AO VIVO", "VINTAGE 74", "METAL MODERNO" };
    const auto index = juce::jlimit (0, 3, slot);
    const auto letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index));

    if (zvvell::locale::current == zvvell::locale::Portuguese)
        return letter + "\n" + zvvell::locale::utf8 (portugueseNames[index]);

    // replaceCharacters pairs the two sets by position, so the second needs as many spaces as the
    // first has characters. Without it a stored line break would add a third line to the button.
    return letter + "\n" + zvvell::text::shortened (storedName).replaceCharacters ("\r\n\t", "   ").trim();
}
} // namespace zvvell::editor

namespace
{
using zvvell::visual::Palette;
using zvvell::locale::tr;

juce::String captureText()
{
    return tr ("CAPTURE", "CAPTURAR");
}
} // namespace

CognitiveSnapshotComponent::CognitiveSnapshotComponent (ZVVellAudioProcessor& processor)
    : processorRef (processor)
{
    for (int i = 0; i < 4; ++i)
    {
        auto& button = slotButtons[static_cast<std::size_t> (i)];
        button.setTooltip (zvvell::tooltips::quickSnapshot (static_cast<std::size_t> (i)));
        // The lit state comes from refresh alone, so a click cannot light a slot that the
        // processor has not made active.
        button.setClickingTogglesState (false);
        button.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
        button.setColour (juce::TextButton::textColourOffId, Palette::secondaryText);
        button.onClick = [this, i] { slotClicked (i); };
        addAndMakeVisible (button);
    }

    captureButton.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
    captureButton.setColour (juce::TextButton::textColourOffId, Palette::magenta);
    captureButton.setTooltip (zvvell::editor::tooltips::capture());
    captureButton.onClick = [this] { captureClicked(); };
    addAndMakeVisible (captureButton);

    advancedButton.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
    advancedButton.setColour (juce::TextButton::textColourOffId, Palette::cyan);
    advancedButton.setTooltip (zvvell::editor::tooltips::advanced());
    advancedButton.onClick = [this] { advancedClicked(); };
    addAndMakeVisible (advancedButton);

    selectedSlot = std::min (processorRef.getActiveCognitiveSnapshot(), 3);
    refresh();
}

CognitiveSnapshotComponent::~CognitiveSnapshotComponent()
{
    // The Timer base outlives the members during destruction, so the timer is stopped while the
    // buttons still exist.
    stopTimer();
}

void CognitiveSnapshotComponent::refresh()
{
    const auto active = processorRef.getActiveCognitiveSnapshot();

    // An active snapshot outside the four lights no slot and leaves the selection, and with it the
    // target of a capture, where it was.
    if (active >= 0 && active <= 3)
        selectedSlot = active;

    // The setters below repaint a button only when the value really changes.
    for (int i = 0; i < 4; ++i)
    {
        auto& button = slotButtons[static_cast<std::size_t> (i)];
        const auto on = i == active;

        // The stored name may be of any length: a tick that reads the very string it read before
        // looks no further, and otherwise only what the slot can show is compared.
        auto stored = cognitiveSnapshotName (processorRef, i);
        auto& read = readNames[static_cast<std::size_t> (i)];

        // juce::String shares its buffer between copies, so an equal pointer means equal text. The
        // copy held in readNames keeps that buffer alive, so its address cannot be reused for
        // another name in the meantime.
        if (shownLanguage != zvvell::locale::current || stored.getCharPointer() != read.getCharPointer())
        {
            auto name = zvvell::text::shortened (stored);

            if (shownLanguage != zvvell::locale::current || name != shownNames[static_cast<std::size_t> (i)])
            {
                button.setButtonText (zvvell::editor::slotButtonText (i, name));
                shownNames[static_cast<std::size_t> (i)] = std::move (name);
            }

            // Stored even when the shortened name came out the same, so that the next tick can
            // stop at the pointer test.
            read = std::move (stored);
        }

        button.setColour (juce::TextButton::buttonColourId, on ? Palette::cyan.withAlpha (0.12f) : Palette::panelMid);
        button.setColour (juce::TextButton::textColourOffId, on ? Palette::cyan : Palette::secondaryText);
        // A notification here would run the button's onClick and recall the snapshot again from
        // inside a refresh.
        button.setToggleState (on, juce::dontSendNotification);
    }

    // An armed button keeps its confirmation text through a language change; disarming then writes
    // the caption in the new language.
    if (! captureArmed && shownLanguage != zvvell::locale::current)
        captureButton.setButtonText (captureText());

    // Set only after the slot loop and the capture caption have compared against it, or they would
    // miss the change of language.
    shownLanguage = zvvell::locale::current;

    // The panel's own drawing is its plate and title: only the language changes it.
    if (paintedLanguage != zvvell::locale::current)
        repaint();
}

void CognitiveSnapshotComponent::cancelCaptureConfirmation()
{
    // juce::Timer repeats until stopped, so this also makes the arming time fire just once.
    // Calling it with nothing armed does no harm to the state: it sets the idle values again.
    stopTimer();
    captureArmed = false;
    armedSlot = -1;
    captureButton.setButtonText (captureText());
    captureButton.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
}

void CognitiveSnapshotComponent::timerCallback()
{
    cancelCaptureConfirmation();
}

void CognitiveSnapshotComponent::slotClicked (int slot)
{
    // Disarming comes before the selection moves, so a confirmation begun for one slot does not
    // carry over to another.
    cancelCaptureConfirmation();
    selectedSlot = juce::jlimit (0, 3, slot);
    processorRef.recallCognitiveSnapshot (selectedSlot);

    if (onSlotRecalled)
        onSlotRecalled (selectedSlot);

    refresh();
}

void CognitiveSnapshotComponent::captureClicked()
{
    // Comparing the slots matters because refresh can move the selection while a capture is armed.
    // If B was armed and C has since become active, this click stores nothing and arms C instead,
    // with a fresh waiting time.
    if (captureArmed && selectedSlot == armedSlot)
    {
        processorRef.captureCognitiveSnapshot (selectedSlot);

        if (onSlotCaptured)
            onSlotCaptured (selectedSlot);

        cancelCaptureConfirmation();
        refresh();
        return;
    }

    armedSlot = selectedSlot;
    captureArmed = true;
    captureButton.setButtonText (tr ("CONFIRM / ", "CONFIRMAR / ")
                                 + juce::String::charToString (static_cast<juce::juce_wchar> ('A' + selectedSlot)));
    captureButton.setColour (juce::TextButton::buttonColourId, Palette::magenta.withAlpha (0.15f));
    startTimer (armingMilliseconds);
}

void CognitiveSnapshotComponent::advancedClicked()
{
    // Leaving for the advanced panel drops a pending confirmation even when no callback is set.
    cancelCaptureConfirmation();

    if (onOpenAdvanced)
        onOpenAdvanced();
}

void CognitiveSnapshotComponent::resized()
{
    const auto layout = zvvell::editor::snapshotSlotsLayout (getWidth(), getHeight(), zvvell::editor::panelScale (*this));

    for (std::size_t i = 0; i < 4; ++i)
        slotButtons[i].setBounds (layout.slots[i]);

    captureButton.setBounds (layout.capture);
    advancedButton.setBounds (layout.advanced);
}

void CognitiveSnapshotComponent::paint (juce::Graphics& g)
{
    const auto metrics = zvvell::editor::panelMetrics (*this);
    const auto bounds = getLocalBounds().toFloat();

    // The title changes only with the language, so the key needs no title of its own. The drawing
    // function runs only when the cached plate is out of date, and before drawFor returns, so
    // capturing locals by reference holds.
    plate.drawFor (*this, g, zvvell::editor::plateKey (metrics.scale, zvvell::locale::current, Palette::magenta),
                [&] (juce::Graphics& pg)
    {
        zvvell::visual::drawPremiumPanel (pg, bounds, metrics, Palette::magenta, true, 0.28f);
        zvvell::visual::drawTechnicalHeader (pg, bounds, tr ("COGNITIVE SNAPSHOTS / QUICK RECALL", "SNAPSHOTS COGNITIVOS / RECUPERAÇÃO RÁPIDA"),
                                             metrics, Palette::magenta);
    });
    // Recorded on every paint, including one that only copies the plate; until then refresh keeps
    // asking for a repaint.
    paintedLanguage = zvvell::locale::current;
}
