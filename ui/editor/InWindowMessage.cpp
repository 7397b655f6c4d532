#include "ui/editor/InWindowMessage.h"

InWindowMessage::InWindowMessage (juce::Component& ownerToShowIn)
    : owner (ownerToShowIn)
{
}

InWindowMessage::~InWindowMessage()
{
    cancelPendingUpdate();
    dismiss();
    closing.reset();
}

void InWindowMessage::show (const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer)
{
    dismiss();

    // JUCE lays the box out against the screen before it joins the owner; with no screen at all
    // (no display to connect to) there is nowhere to show it.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    // The owner's look and feel builds the box as it builds JUCE's own message boxes: the same
    // size, buttons and keys (Return and Escape on the buttons that answer them).
    std::unique_ptr<juce::AlertWindow> alert (owner.getLookAndFeel().createAlertWindow (options.getTitle(), options.getMessage(),
                                                                                        options.getButtonText (0),
                                                                                        options.getButtonText (1),
                                                                                        options.getButtonText (2),
                                                                                        options.getIconType(),
                                                                                        options.getNumButtons(),
                                                                                        &owner));
    if (alert == nullptr)
        return;

    // The box's buttons end a modal state, which this never enters: they answer here instead.
    // Each one's command is the number JUCE's message boxes report for it.
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->onClick = [this, number = button->getCommandID()] { answer (number); };

    // Made a child, it leaves the desktop (JUCE built it as a window of its own, not yet shown)
    // and is drawn in the owner's window with the owner's look and feel; it is made visible only
    // then, so no window of its own ever appears. Its rounded box lets the owner show through the
    // corners, and it casts no shadow of its own.
    owner.addChildComponent (*alert);
    alert->setDropShadowEnabled (false);
    alert->setOpaque (false);
    alert->setAlwaysOnTop (true);
    alert->setVisible (true);

    shown = std::move (alert);
    answerHandler = std::move (onAnswer);
    placeInOwner();

    if (owner.isShowing())
        shown->grabKeyboardFocus();
}

void InWindowMessage::dismiss()
{
    answerHandler = nullptr;

    if (shown != nullptr)
    {
        owner.removeChildComponent (shown.get());
        shown.reset();
    }
}

void InWindowMessage::placeInOwner()
{
    if (shown == nullptr)
        return;

    const auto area = owner.getLocalBounds();
    shown->setBounds (shown->getBounds().withCentre (area.getCentre()).constrainedWithin (area));
    shown->toFront (false);
}

void InWindowMessage::answer (int buttonNumber)
{
    auto handler = std::move (answerHandler);
    answerHandler = nullptr;

    // The click that answers is still running inside the box: it leaves the owner now and is
    // deleted once the click has returned.
    closing = std::move (shown);
    owner.removeChildComponent (closing.get());
    triggerAsyncUpdate();

    if (owner.isShowing())
        owner.grabKeyboardFocus();

    if (handler != nullptr)
        handler (buttonNumber);
}

void InWindowMessage::handleAsyncUpdate()
{
    closing.reset();
}
