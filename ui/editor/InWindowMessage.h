#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A message or a question shown inside one component (the editor), as one of its children: never
// a window of its own on the desktop and never modal, so it cannot hide behind the host's window,
// outlive the editor or hold back clicks anywhere, this editor and any later one included. It is
// drawn by the owner's look and feel as JUCE's alert box, with the buttons the options give.
// At most one shows at a time: showing another, dismissing it or destroying this closes the one
// shown without calling its answer handler. Message thread only.
//
// The keyboard: the message takes the focus when it shows, and again whenever the keyboard focus
// comes back into the owner's window from elsewhere while it shows. Its keys (Return, Escape and
// the buttons' letters, as JUCE's message boxes give them) answer it only while the focus is in
// it; a key typed anywhere else in the window goes where the focus is.
// Each message is answered once: a click or key that reaches it after its first answer (queued
// while the message thread was busy) is ignored, and never touches a message shown since.
class InWindowMessage : private juce::AsyncUpdater,
                        private juce::KeyListener,
                        private juce::FocusChangeListener
{
public:
    explicit InWindowMessage (juce::Component& ownerToShowIn);
    ~InWindowMessage() override;

    // Shows the title, message, icon and buttons of `options` centred in the owner, in front of
    // its other children, and gives it the keyboard focus. A button (or its key) closes it and
    // then calls `onAnswer` with the button's number as JUCE's message boxes give it (the first
    // of two buttons 1, the other 0; a single button 0). The associated component of `options` is
    // not used: the message always belongs to the owner. Without any display nothing is shown.
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer = nullptr);

    // Closes the message shown, if any, without an answer.
    void dismiss();

    // The message shown, or nullptr.
    juce::AlertWindow* getShown() const noexcept { return shown.get(); }

    // Centres the message in the owner again (after the owner was resized) and keeps it in front.
    void placeInOwner();

private:
    struct KeyAnswer
    {
        juce::KeyPress key;
        int buttonNumber;
    };

    void answer (juce::AlertWindow& from, int buttonNumber);
    void takeKeyboardFocus();
    void followFocus();
    bool focusIsInOwnersWindow() const;

    void handleAsyncUpdate() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void globalFocusChanged (juce::Component*) override;

    juce::Component& owner;
    std::unique_ptr<juce::AlertWindow> shown;
    std::function<void (int)> answerHandler;
    std::vector<KeyAnswer> keyAnswers;   // the keys of the message shown

    // Where the keyboard focus was when last looked at, while a message shows: inside the owner's
    // window, and in the message; the mouse clicks and the keys passed on by the message until
    // then. The focus coming into the window, or leaving the message without the player, goes
    // back to the message.
    bool focusWasInWindow = false;
    bool messageHeldFocus = false;
    int clicksWhileHeld = 0;
    int keysPassedOn = 0;
    int keysPassedOnWhileHeld = 0;

    // A message closed by one of its own buttons: it is deleted once that button's click has
    // returned, never while the click is still running inside it.
    std::unique_ptr<juce::AlertWindow> closing;

    JUCE_DECLARE_NON_COPYABLE (InWindowMessage)
};
