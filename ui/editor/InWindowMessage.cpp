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
    // size, buttons and keys (Return and Escape on the buttons that answer them, and each
    // button's first letter).
    std::unique_ptr<juce::AlertWindow> alert (owner.getLookAndFeel().createAlertWindow (options.getTitle(), options.getMessage(),
                                                                                        options.getButtonText (0),
                                                                                        options.getButtonText (1),
                                                                                        options.getButtonText (2),
                                                                                        options.getIconType(),
                                                                                        options.getNumButtons(),
                                                                                        &owner));
    if (alert == nullptr)
        return;

    juce::Array<juce::TextButton*> buttons;
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button);

    juce::Array<juce::KeyPress> candidateKeys { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey) };
    for (auto* button : buttons)
        if (button->getButtonText().isNotEmpty())
            candidateKeys.addIfNotAlreadyThere (juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (button->getButtonText()[0]), 0, 0));

    // A button's shortcut keys are heard by the whole top-level window (JUCE listens for them
    // there, and clicks the button when such a key is released, wherever the focus is): the
    // buttons keep none, and the box answers its keys itself, only while the focus is in it.
    // The box's buttons end a modal state, which this never enters: they answer here instead,
    // each with the number JUCE's message boxes report for it, and only for this box.
    std::vector<KeyAnswer> keys;
    for (auto* button : buttons)
    {
        const auto number = button->getCommandID();

        for (const auto& key : candidateKeys)
            if (button->isRegisteredForShortcut (key))
                keys.push_back ({ key, number });

        button->clearShortcuts();
        button->onClick = [this, box = alert.get(), number] { answer (*box, number); };
    }

    alert->addKeyListener (this);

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
    keyAnswers = std::move (keys);
    placeInOwner();

    focusWasInWindow = false;
    messageHeldFocus = false;
    juce::Desktop::getInstance().addFocusChangeListener (this);
    takeKeyboardFocus();
    followFocus();
}

void InWindowMessage::dismiss()
{
    answerHandler = nullptr;
    keyAnswers.clear();
    juce::Desktop::getInstance().removeFocusChangeListener (this);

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

void InWindowMessage::answer (juce::AlertWindow& from, int buttonNumber)
{
    // A click queued behind the first answer (the message thread was busy), or one for a box
    // already dismissed: that box has had its answer, and the message shown now is another's.
    if (&from != shown.get())
        return;

    auto handler = std::move (answerHandler);
    answerHandler = nullptr;
    keyAnswers.clear();
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // The click that answers is still running inside the box: it leaves the owner now and is
    // deleted once the click has returned. The keyboard stays in the window, where the player
    // had it: on the owner if it was in the box.
    const bool hadFocus = shown->hasKeyboardFocus (true);
    closing = std::move (shown);
    owner.removeChildComponent (closing.get());
    triggerAsyncUpdate();

    if (hadFocus && owner.isShowing())
        owner.grabKeyboardFocus();

    if (handler != nullptr)
        handler (buttonNumber);
}

void InWindowMessage::takeKeyboardFocus()
{
    if (shown == nullptr || ! owner.isShowing())
        return;

    shown->grabKeyboardFocus();

    // A window that did not hold the keyboard gets it from this grab, and JUCE, when it hears
    // so from the X server a moment later, gives the focus to the component that held it when
    // the window lost it (SAVE, before the file dialog opened), away from the message. The
    // window is told now that the message holds it, so the focus comes back to the message.
    if (auto* peer = owner.getPeer(); peer != nullptr && shown->hasKeyboardFocus (true))
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}

bool InWindowMessage::focusIsInOwnersWindow() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* window = owner.getTopLevelComponent();
    return focused != nullptr && (focused == window || window->isParentOf (focused));
}

void InWindowMessage::handleAsyncUpdate()
{
    closing.reset();
}

// Keys reach this only while the focus is in the box (on it or on one of its buttons).
bool InWindowMessage::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin != shown.get())
        return false;

    for (const auto& keyAnswer : keyAnswers)
        if (keyAnswer.key == key)
        {
            answer (*shown, keyAnswer.buttonNumber);
            return true;
        }

    // Any other key goes on to the owner (Ctrl+D opens the DNA Lab): where it moves the focus,
    // the player moved it.
    ++keysPassedOn;
    return false;
}

void InWindowMessage::globalFocusChanged (juce::Component*)
{
    followFocus();
}

// The message takes the keyboard when it shows, and whenever the focus comes into the owner's
// window from elsewhere (another window, the host) while it shows. Inside the window the player
// moves the focus with a click or with a key the message passes on, and it stays where it went;
// the message takes it back only when the focus left it without either: a window getting the
// keyboard back hands it to the component that held it before the window lost it, which may
// be from before the message showed. A window that does not take the keyboard yet (a file
// dialog closing hands it back a moment later) is tried again at the next change of focus.
void InWindowMessage::followFocus()
{
    if (shown == nullptr)
        return;

    const auto clicks = juce::Desktop::getInstance().getMouseButtonClickCounter();
    const bool inWindow = focusIsInOwnersWindow();
    const bool playerMovedIt = clicks != clicksWhileHeld || keysPassedOn != keysPassedOnWhileHeld;

    if (inWindow && ! shown->hasKeyboardFocus (true) && (! focusWasInWindow || (messageHeldFocus && ! playerMovedIt)))
    {
        takeKeyboardFocus();

        if (shown == nullptr || ! shown->hasKeyboardFocus (true))
        {
            focusWasInWindow = false;
            return;
        }
    }

    focusWasInWindow = inWindow;
    messageHeldFocus = shown->hasKeyboardFocus (true);

    if (messageHeldFocus)
    {
        clicksWhileHeld = clicks;
        keysPassedOnWhileHeld = keysPassedOn;
    }
}
