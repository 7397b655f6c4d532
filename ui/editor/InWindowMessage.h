#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A message or a question shown inside one component (the editor), as one of its children: never
// a window of its own on the desktop and never modal, so it cannot hide behind the host's window,
// outlive the editor or hold back clicks anywhere, this editor and any later one included. It is
// drawn by the owner's look and feel as JUCE's alert box, with the buttons the options give.
// At most one shows at a time: showing another, dismissing it or destroying this closes the one
// shown without calling its answer handler. Message thread only.
class InWindowMessage : private juce::AsyncUpdater
{
public:
    explicit InWindowMessage (juce::Component& ownerToShowIn);
    ~InWindowMessage() override;

    // Shows the title, message, icon and buttons of `options` centred in the owner, in front of
    // its other children; the keyboard focus goes to it when the owner is showing. A button
    // closes it and then calls `onAnswer` with the button's number as JUCE's message boxes give
    // it (the first of two buttons 1, the other 0; a single button 0). The associated component
    // of `options` is not used: the message always belongs to the owner. Without any display
    // nothing is shown.
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer = nullptr);

    // Closes the message shown, if any, without an answer.
    void dismiss();

    // The message shown, or nullptr.
    juce::AlertWindow* getShown() const noexcept { return shown.get(); }

    // Centres the message in the owner again (after the owner was resized) and keeps it in front.
    void placeInOwner();

private:
    void answer (int buttonNumber);
    void handleAsyncUpdate() override;

    juce::Component& owner;
    std::unique_ptr<juce::AlertWindow> shown;
    std::function<void (int)> answerHandler;

    // A message closed by one of its own buttons: it is deleted once that button's click has
    // returned, never while the click is still running inside it.
    std::unique_ptr<juce::AlertWindow> closing;

    JUCE_DECLARE_NON_COPYABLE (InWindowMessage)
};
