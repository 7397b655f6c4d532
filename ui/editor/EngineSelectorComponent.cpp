/*
 * Shows the five engine buttons and ties them to the "engine" parameter in both directions. A
 * click selects an item in a combo box that is not on screen, and its attachment writes the
 * parameter. The highlight then comes from reading the parameter back, so a change made elsewhere
 * lights its button by the same path. The tick's refresh recolours only when what it reads differs
 * from what is shown. Names, buttons, combo items and parameter values share one order, and an
 * item's id is its engine index plus one.
 */
#include "ui/editor/EngineSelectorComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/EditorPanelScale.h"
#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <cmath>

namespace zvvell::editor
{
int litEngine (const std::atomic<float>* rawEngine) noexcept
{
    if (rawEngine == nullptr)
        return 0;

    const auto value = rawEngine->load (std::memory_order_relaxed);

    // The negated test also catches a value that is not a number, since every comparison with it
    // is false; value < 0 would let it through to the cast.
    if (! (value >= 0.0f))
        return 0;

    // The limit comes before the cast because converting a float too large for int is undefined.
    // 2.7 gives 2; 4.0 and infinity give 4.
    return value >= 4.0f ? 4 : static_cast<int> (value);
}

bool isJokerEngine (const std::atomic<float>* rawEngine) noexcept
{
    if (rawEngine == nullptr)
        return false;

    const auto value = rawEngine->load (std::memory_order_relaxed);
    // This is the range that litEngine truncates to 2, so the magenta accent appears exactly when
    // the third button is lit.
    return value >= 2.0f && value < 3.0f;
}

std::array<juce::Rectangle<int>, 5> engineButtonBounds (int width, int height, float s)
{
    const auto gap = std::max (2, scaled (4.0f, s));
    const auto strip = scaled (12.0f, s);
    const auto aw = std::max (0, width - 14);
    const auto ah = std::max (0, height - 8);
    const auto titleStrip = std::min (strip, ah);

    const auto y = 4 + titleStrip;
    const auto h = ah - titleStrip;
    // Whole-pixel division can leave up to four pixels over. With aw 500 and a gap of 4, bw is 484
    // / 5 = 96.
    const auto bw = (aw - 4 * gap) / 5;

    std::array<juce::Rectangle<int>, 5> bounds;
    int x = 7;
    int rem = aw;

    for (std::size_t i = 0; i < 4; ++i)
    {
        // In a very narrow row bw is negative; the limits keep each width at 0 or more and rem
        // from going below 0.
        const auto w = std::max (0, std::min (bw, rem));
        bounds[i] = { x, y, w, h };
        x += w;
        rem -= w;
        const auto g = std::min (gap, rem);
        x += g;
        rem -= g;
    }

    // The last button takes the remainder, so the row ends exactly at the right inset: in the
    // example above, 500 - 4 * (96 + 4) = 100 pixels.
    bounds[4] = { x, y, rem, h };
    return bounds;
}
} // namespace zvvell::editor

namespace
{
using zvvell::visual::Palette;

const std::array<const char*, 5>& engineNames()
{
    static const std::array<const char*, 5> names { "TEQUILA", "AI MENTOR", "JOKER", "FUTURE ADVISER", "N.I.N.A." };
    return names;
}

juce::Colour accentFor (bool joker)
{
    return joker ? Palette::magenta : Palette::cyan;
}
} // namespace

EngineSelectorComponent::EngineSelectorComponent (ZVVellAudioProcessor& processor)
    : processorRef (processor)
{
    const auto& names = engineNames();

    for (int i = 0; i < 5; ++i)
        engineBox.addItem (names[static_cast<std::size_t> (i)], i + 1);

    // The items must exist by now: the attachment selects one for the parameter's current value as
    // it is built.
    engineAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processorRef.parameters, "engine", engineBox);

    for (int i = 0; i < 5; ++i)
    {
        auto& button = engineButtons[static_cast<std::size_t> (i)];
        button.setButtonText (names[static_cast<std::size_t> (i)]);
        button.setTooltip (zvvell::tooltips::engine (static_cast<std::size_t> (i)));
        button.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
        button.setColour (juce::TextButton::textColourOffId, Palette::mutedText);
        // A click must not flip the toggle state itself; refresh sets it from the parameter.
        button.setClickingTogglesState (false);
        button.onClick = [this, i] { engineClicked (i); };
        addAndMakeVisible (button);
    }

    refresh();
}

EngineSelectorComponent::~EngineSelectorComponent()
{
    // The attachment listens to the chooser: it goes first.
    engineAttachment.reset();
}

const std::atomic<float>* EngineSelectorComponent::rawEngine() const
{
    return processorRef.parameters.getRawParameterValue ("engine");
}

// The synchronous notification writes the parameter before refresh reads it. With a later one,
// refresh would still find the old engine and set the chooser back.
void EngineSelectorComponent::engineClicked (int index)
{
    // The attachment turns a changed selection into one complete host gesture; selecting the
    // item that is already selected sends nothing.
    engineBox.setSelectedId (index + 1, juce::sendNotificationSync);
    refresh();
}

void EngineSelectorComponent::refresh()
{
    const auto* raw = rawEngine();
    const auto lit = zvvell::editor::litEngine (raw);
    const auto joker = zvvell::editor::isJokerEngine (raw);

    // Done before the early return, so the selection comes back even after refreshLanguage emptied
    // the chooser. It is silent because following the parameter must not write to it.
    engineBox.setSelectedId (lit + 1, juce::dontSendNotification);

    if (lit == shownEngine && joker == shownJoker && zvvell::locale::current == shownLanguage)
        return;

    const auto accent = accentFor (joker);

    for (int i = 0; i < 5; ++i)
    {
        auto& button = engineButtons[static_cast<std::size_t> (i)];
        const auto on = i == lit;
        // The cast picks the byte overload of withAlpha: 0x24 is 36 of 255, about 14 % opaque.
        button.setColour (juce::TextButton::buttonColourId, on ? accent.withAlpha (static_cast<juce::uint8> (0x24)) : Palette::panelMid);
        button.setColour (juce::TextButton::textColourOffId, on ? accent : Palette::mutedText);
        button.setToggleState (on, juce::dontSendNotification);
    }

    // The plate's accent and the title follow the engine and the language.
    if (joker != shownJoker || zvvell::locale::current != shownLanguage)
        repaint();

    shownEngine = lit;
    shownJoker = joker;
    shownLanguage = zvvell::locale::current;
}

void EngineSelectorComponent::refreshLanguage()
{
    const auto& names = engineNames();
    // Cleared without a notification, so the attachment does not take the empty selection for a
    // choice of engine.
    engineBox.clear (juce::dontSendNotification);

    for (int i = 0; i < 5; ++i)
    {
        engineBox.addItem (names[static_cast<std::size_t> (i)], i + 1);
        engineButtons[static_cast<std::size_t> (i)].setButtonText (names[static_cast<std::size_t> (i)]);
    }
}

void EngineSelectorComponent::paint (juce::Graphics& g)
{
    using zvvell::locale::tr;

    const auto metrics = zvvell::editor::panelMetrics (*this);
    const auto s = metrics.scale;
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    const auto joker = zvvell::editor::isJokerEngine (rawEngine());
    const auto accent = accentFor (joker);

    // The plate and its title change only with the engine's accent, the size and the language.
    plate.drawFor (*this, g, zvvell::editor::plateKey (s, zvvell::locale::current, accent), [&] (juce::Graphics& pg)
    {
        zvvell::visual::drawPremiumPanel (pg, { 0.0f, 0.0f, W, H }, metrics, accent, true, 0.22f);

        const auto tw = std::max (0.0f, W - 20.0f * s);
        const auto th = std::min (std::max (0.0f, H - 6.0f * s), 12.0f * s);
        pg.setColour (Palette::mutedText.withAlpha (0.84f));
        pg.setFont (zvvell::visual::makeFont (7.4f * s, true));
        pg.drawText (joker ? tr ("JOKER / GESTURE ENGINE", "JOKER / MOTOR DE GESTOS") : tr ("VELL ENGINE MATRIX", "MATRIZ DOS MOTORES VELL"),
                     juce::Rectangle<float> (10.0f * s, 3.0f * s, tw, th), juce::Justification::centredLeft, true);

        // A short rule fills the last 58 units of the title strip at half its height. At scale 1
        // and width 514 it runs from x = 446 to 504.
        const auto ruleY = 3.0f * s + th / 2.0f;
        pg.setColour (accent.withAlpha (0.34f));
        pg.drawLine (10.0f * s + tw - 58.0f * s, ruleY, 10.0f * s + tw, ruleY, std::max (0.6f, 0.8f * s));
    });
}

void EngineSelectorComponent::resized()
{
    const auto bounds = zvvell::editor::engineButtonBounds (getWidth(), getHeight(), zvvell::editor::panelScale (*this));

    for (std::size_t i = 0; i < bounds.size(); ++i)
        engineButtons[i].setBounds (bounds[i]);
}
