#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "engine/state/StateProperties.h"

#include "ui/editor/EditorTexts.h"
#include "ui/editor/XEventWake.h"

#include <cmath>

using zvvell::visual::Palette;

void ZVVellAudioProcessorEditor::timerCallback()
{
    if (! windowVisibility.isViewable())
    {
        keepInStepWhileHidden();
    }
    else
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (windowVisibility.isHoldingPaints())
            showAgain (now);

        tick (now, samplePointer());
        windowVisibility.noteTick();
    }

    // The pointer sample (and JUCE's own questions since the last tick) may have read X events
    // that the message loop will not look at on its own: a key pressed while the window rests.
    zvvell::editor::wakeLoopForWaitingXEvents (*this);
}

// Hidden, minimised or on another workspace: no panel advances and nothing paints. What the tick
// keeps up is cheap state that a control shows, so the first paint when the window comes back
// (the X server's, before the next tick) already has it: the TIPS preference, the mode buttons'
// colours and the LEARN text. A tooltip card shown when the window went away goes with it.
void ZVVellAudioProcessorEditor::keepInStepWhileHidden()
{
    if (getPeer() != nullptr && ! windowVisibility.isHoldingPaints())
    {
        windowVisibility.holdPaints (true);
        hideTooltipCard();
        forgetHover();
    }

    followTooltipPreference();
    updateModeButtons();
    updateLearnButton();
}

// The TIPS switch follows the state tree (a preset load, a host's state) without storing anything.
void ZVVellAudioProcessorEditor::followTooltipPreference()
{
    const bool wanted = zvvell::state::readSwitch (processorRef.getStateProperty (zvvell::state::uiTooltipsEnabled), tipsEnabled);
    if (wanted != tipsEnabled)
        setTooltipHelpEnabled (wanted, false);
}

// Back on the screen: the whole window repaints, and the first tick advances the animation by one
// interval, not by the time the window was away.
void ZVVellAudioProcessorEditor::showAgain (double nowMs)
{
    windowVisibility.holdPaints (false);
    lastTickMs = nowMs - zvvell::editor::tickIntervalMs;
}

zvvell::editor::PointerSample ZVVellAudioProcessorEditor::samplePointer()
{
    zvvell::editor::PointerSample pointer;
    pointer.screenPosition = juce::Desktop::getMousePosition();
    pointer.ms = juce::Time::getApproximateMillisecondCounter();
    pointer.touch = juce::Desktop::getInstance().getMainMouseSource().isTouch();
    pointer.buttonDown = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    pointer.frontComponent = juce::Desktop::getInstance().findComponentAt (pointer.screenPosition);
    pointer.editorWindowOnTop = [this] { return windowVisibility.isTopMostUnderPointer(); };
    return pointer;
}

void ZVVellAudioProcessorEditor::tick (double nowMs, const zvvell::editor::PointerSample& pointer)
{
    const double elapsed = (nowMs - lastTickMs) / 1000.0;
    const float dt = elapsed < 0.0 ? 0.0f : (float) juce::jmin (elapsed, 0.1);
    lastTickMs = nowMs;

    followTooltipPreference();

    if (tipsEnabled)
        updateHoverTooltip (pointer);

    footerStatus.refresh();
    topNavigation.refresh();

    if (advancedVisible)
    {
        dnaLab.refresh();
    }
    else
    {
        bassVision.advanceMeters();
        vellifyCore.advanceAnimation (dt);
        instrumentProfile.refresh();
        tuner.syncPowerState();
        engineSelector.refresh();
        snapshotPanel.refresh();

        const float level = processorRef.inputLevelDb.load (std::memory_order_relaxed);
        const float glow = std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, (level + 60.0f) / 60.0f) : 0.0f;

        vellLookAndFeel.inputGlow = glow;
        repaintKnobsWhenTheGlowShows (glow);
    }

    updateModeButtons();
    updateLearnButton();
}

namespace
{
constexpr float glowRingThreshold = 0.03f;
} // namespace

void ZVVellAudioProcessorEditor::repaintKnobsWhenTheGlowShows (float glow)
{
    // The knobs draw the glow in steps (ZVVellLookAndFeel::drawnGlow): a change within a step
    // shows nothing, so they are repainted only for a new step or when the rings come or go.
    const bool ringsChange = (glow > glowRingThreshold) != (knobGlowShown > glowRingThreshold);

    if (! ringsChange && ZVVellLookAndFeel::drawnGlow (glow) == ZVVellLookAndFeel::drawnGlow (knobGlowShown))
        return;

    knobGlowShown = glow;

    // Only the knob itself glows, not its value box.
    for (auto& knob : macroKnobs)
        knob.repaint (0, 0, knob.getWidth(), juce::jmax (0, knob.getHeight() - knob.getTextBoxHeight()));
}

void ZVVellAudioProcessorEditor::updateModeButtons()
{
    const auto* raw = processorRef.parameters.getRawParameterValue ("mode");
    const float value = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    const int mode = std::isfinite (value) ? (int) value : -1;

    for (size_t i = 0; i < modeButtons.size(); ++i)
    {
        const bool lit = zvvell::editor::modeOfButton[i] == mode;
        modeButtons[i].setColour (juce::TextButton::buttonColourId, lit ? Palette::cyan.withAlpha (0.16f) : Palette::panelMid);
        modeButtons[i].setColour (juce::TextButton::textColourOffId, lit ? Palette::cyan : Palette::mutedText);
    }
}

void ZVVellAudioProcessorEditor::updateLearnButton()
{
    const bool learning = processorRef.learning.load (std::memory_order_relaxed);
    learnButton.setButtonText (zvvell::editor::learnButtonText (learning,
                                                                processorRef.learnProgress.load (std::memory_order_relaxed),
                                                                processorRef.learnedProfileReady.load (std::memory_order_relaxed)));
    learnButton.setColour (juce::TextButton::textColourOffId, learning ? Palette::magenta : Palette::cyan);
}

void ZVVellAudioProcessorEditor::updateHoverTooltip (const zvvell::editor::PointerSample& pointer)
{
    using namespace zvvell::editor;

    const auto pScreen = pointer.screenPosition.toFloat();
    const auto pLocal = getLocalPoint (nullptr, pointer.screenPosition);

    // The nearest component under the pointer that carries a tooltip, where the user sees the
    // editor: not where another window lies over it.
    juce::Component* candidate = nullptr;
    juce::String candidateText;
    const auto* front = pointer.frontComponent;
    const bool editorInFront = front != nullptr && (front == this || isParentOf (front));

    if (! pointer.touch && editorInFront && getLocalBounds().contains (pLocal))
    {
        for (auto* c = getComponentAt (pLocal); c != nullptr; c = c->getParentComponent())
        {
            if (c == &tooltipOverlay || (c != this && ! isParentOf (c)))
                break;

            if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
            {
                auto text = client->getTooltip();
                if (text.isNotEmpty())
                {
                    candidate = c;
                    candidateText = std::move (text);
                    break;
                }
            }

            if (c == this)
                break;
        }
    }

    HoverInput in;
    in.hasCandidate = candidate != nullptr;
    in.changed = candidate != hoverComponent.get() || candidateText != hoverText;
    in.buttonDown = pointer.buttonDown;
    in.overlayVisible = tooltipOverlay.isVisible();
    in.distance = pScreen.getDistanceFrom (hoverPosition);
    in.ms = pointer.ms;
    in.startMs = hoverStartMs;

    auto action = decideHover (in);

    // Another application's window over the editor at the pointer: the control beneath gets no
    // card, and a shown one goes. Asked of the X server only when a card would show or stay.
    const bool cardWouldShow = action == HoverAction::show || action == HoverAction::keepShown;
    if (cardWouldShow && pointer.editorWindowOnTop != nullptr && ! pointer.editorWindowOnTop())
        action = HoverAction::forget;

    switch (action)
    {
        case HoverAction::hideAndRestart:
            hideTooltipCard();
            hoverPosition = pScreen;
            hoverStartMs = pointer.ms;
            break;

        case HoverAction::follow:
            if (tooltipOverlay.isVisible())
                hideTooltipCard();
            hoverComponent = candidate;
            hoverText = candidateText;
            hoverPosition = pScreen;
            hoverStartMs = pointer.ms;
            break;

        case HoverAction::restartDwell:
            hoverPosition = pScreen;
            hoverStartMs = pointer.ms;
            break;

        case HoverAction::show:
            if (tooltipOverlay.getParentComponent() != nullptr)
            {
                tooltipOverlay.text = hoverText;
                tooltipOverlay.setBounds (vellLookAndFeel.getTooltipBounds (hoverText, pLocal, getLocalBounds()));
                tooltipOverlay.setVisible (true);
                tooltipOverlay.toFront (false);
                tooltipOverlay.repaint();
            }
            break;

        case HoverAction::forget:
            if (tooltipOverlay.isVisible())
                hideTooltipCard();
            forgetHover();
            hoverPosition = pScreen;
            hoverStartMs = pointer.ms;
            break;

        case HoverAction::keepShown:
        case HoverAction::wait:
            break;
    }
}
