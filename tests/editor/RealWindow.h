#pragma once

#include "editor/EditorProbe.h"
#include "editor/XTraffic.h"
#include "support/MessagePump.h"
#include "support/ScratchFolder.h"
#include "ui/editor/XEventWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>

// The editor in a real top-level window on the X display (run under Xvfb), driven the way a user
// drives it: X key events sent to its window with xdotool, and the message loop pumped until what
// is awaited happens or a generous time runs out, never for a fixed time.
namespace zvvell::test
{
inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// The tests run as a console program, which keeps Xlib's default error handler: it ends the
// process at the first X error (a window property that the display has no atom for, without a
// window manager). A JUCE application and a host install handlers that carry on; so do the tests.
inline void carryOnAfterXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
}

// Pumps the message loop until `done` is true or `timeoutMs` pass; returns `done` at the end.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return done();

        pumpMessages (5);
    }

    return true;
}

// Waits until every message posted so far has been delivered (an asynchronous click, a
// component's async update): JUCE delivers posted messages in order, so once one posted now has
// run, every earlier one has too.
inline bool pumpPostedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}

// Waits until JUCE has handled every X event the server sent it before this call (a focus change,
// a window mapped): they are read ahead into Xlib's queue, and the message loop is woken until
// that queue is empty.
inline bool handleXEventsSentSoFar (juce::Component& window)
{
    readEventsAhead();
    return pumpUntil ([&window]
    {
        zvvell::editor::wakeLoopForWaitingXEvents (window);
        return eventsWaiting() == 0;
    });
}

// Gives a window the keyboard focus as a click gives it: the X input focus on its window (asked
// for again until the server has mapped it), JUCE's focus on `target` inside it, and the focus
// change the server reports handled by JUCE, which may move JUCE's focus when it handles it (to
// the window itself, for a window that had no focus before). True once all of that holds.
inline bool giveKeyboardFocus (juce::Component& window, juce::Component& target)
{
    auto* peer = window.getPeer();
    const auto holdsFocus = [&]
    {
        if (! target.hasKeyboardFocus (false))
            target.grabKeyboardFocus();
        return peer->isFocused() && target.hasKeyboardFocus (false);
    };

    return peer != nullptr && pumpUntil (holdsFocus) && handleXEventsSentSoFar (window) && pumpUntil (holdsFocus);
}

// The X window of a component that is on the desktop, as xdotool names it.
inline juce::String xWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle()) : juce::String();
}

// Runs xdotool with the arguments given, pumping the message loop while it runs; true when it
// ran and succeeded.
inline bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);

    juce::ChildProcess child;
    if (! child.start (command))
        return false;

    if (! pumpUntil ([&child] { return ! child.isRunning(); }, 30000))
    {
        child.kill();
        return false;
    }

    return child.getExitCode() == 0;
}

// Sends key presses (xdotool key names, e.g. "ctrl+d", "Escape", "Return") to one window. The
// events go to that window whatever else the display shows, in the order given.
inline bool sendKeys (juce::Component& window, const juce::StringArray& keys)
{
    juce::StringArray arguments { "key", "--window", xWindowOf (window), "--delay", "30" };
    arguments.addArray (keys);
    return xdotool (arguments);
}

// Types text into whatever holds the keyboard focus inside one window.
inline bool typeText (juce::Component& window, const juce::String& text)
{
    return xdotool ({ "type", "--window", xWindowOf (window), "--delay", "20", text });
}

// The first component of type T among the desktop's top-level windows that shows and passes `accept`.
template <typename T>
T* findTopLevel (const std::function<bool (T&)>& accept = [] (T&) { return true; })
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<T*> (desktop.getComponent (i)))
            if (found->isShowing() && accept (*found))
                return found;

    return nullptr;
}

// The first component of type T inside `root` (depth first) that passes `accept`.
template <typename T>
T* findChild (juce::Component& root, const std::function<bool (T&)>& accept = [] (T&) { return true; })
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            if (accept (*found))
                return found;

        if (auto* deeper = findChild<T> (*child, accept))
            return deeper;
    }

    return nullptr;
}

inline juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    return findChild<juce::TextButton> (root, [&text] (juce::TextButton& b) { return b.getButtonText() == text; });
}

// HOME pointed at a fresh temporary folder for the scope, so "~/Documents" and the XDG user
// folders are the test's own; the folder is deleted afterwards.
struct ScopedHome
{
    ScopedHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old, hadPrevious = true;

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (hadPrevious)
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        home.deleteRecursively();
    }

    juce::File documents() const { return home.getChildFile ("Documents"); }

    juce::File home = createScratchFolder ("zvvell-home");
    juce::String previous;
    bool hadPrevious = false;
};

// Clicks the left mouse button with the real pointer at the centre of a component on the screen.
inline bool clickOn (juce::Component& component)
{
    const auto centre = component.getScreenBounds().getCentre();
    return xdotool ({ "mousemove", "--sync", juce::String (centre.x), juce::String (centre.y), "click", "1" });
}

// A processor with its editor as a top-level window of its own on the display, keyboard focus
// given to it as a window manager gives it to a window the user clicks. `shown` says that the
// window shows and holds the focus.
struct EditorInWindow
{
    EditorInWindow()
    {
        carryOnAfterXErrors();
        shown = showEditor();
    }

    ~EditorInWindow()
    {
        closeEditor();
    }

    // Closes the editor's window as a host does, then opens a new editor for the same processor.
    bool reopen()
    {
        closeEditor();
        fixture.editor.reset (static_cast<ZVVellAudioProcessorEditor*> (fixture.processor->createEditor()));
        fixture.editor->setVisible (true);
        return showEditor();
    }

    void closeEditor()
    {
        if (fixture.editor != nullptr)
            fixture.editor->removeFromDesktop();

        fixture.editor.reset();
    }

    ZVVellAudioProcessorEditor& editor() { return *fixture.editor; }
    ZVVellAudioProcessor& processor() { return *fixture.processor; }
    EditorProbe probe() { return fixture.probe(); }

    EditorFixture fixture;
    bool shown = false;

private:
    bool showEditor()
    {
        auto& editor = *fixture.editor;
        editor.setTopLeftPosition (20, 20);
        editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor.setVisible (true);
        editor.toFront (true);
        return pumpUntil ([&editor] { return editor.isShowing() && editor.getPeer() != nullptr; })
               && giveKeyboardFocus (editor, editor);
    }
};
} // namespace zvvell::test
