#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace zvvell::editor
{
// Whether the window a component lives in can be seen on the screen, and a gate that holds back
// the component's painting while it cannot.
//
// A host "closes" a plug-in window by unmapping its own top-level window (Ardour does), and the
// window manager unmaps a minimised window or one on another workspace. The plug-in's X window, a
// child of the host's, stays mapped but is no longer viewable, so JUCE's isShowing() still says
// true and JUCE goes on painting into a window nobody sees. The X server knows: the map state of
// the plug-in's window reads "unviewable" as soon as any ancestor is unmapped.
//
// The gate is installed as the component's cached-image hook, which JUCE consults for every
// repaint that passes through the component (its own and its children's) and for every paint of
// it. While held, repaints stop there and the window's own repaints (a host resizing a hidden
// window) skip the component; released, the whole component repaints once.
//
// With ZVVELL_PAINT_LOG naming a file in the environment (tests only), every paint appends the
// running count of paints in this process as a line to that file, followed by the count of ticks
// the owner noted (noteTick) in this process.
//
// Message thread only.
class WindowVisibility : private juce::AsyncUpdater
{
public:
    explicit WindowVisibility (juce::Component& watched);
    ~WindowVisibility() override;

    // True while the component and its parents are visible in a window the X server displays:
    // mapped, with every ancestor mapped (a minimised window is unmapped). With no X window to ask
    // about (no display, or a window without a native handle) JUCE's isShowing alone decides. One X
    // round trip; cheap enough for every tick.
    bool isViewable() const;

    // False while a top-level window of any application lies over the component's window under the
    // mouse pointer, so the user sees that window there and not the component. A round trip to the
    // X server for the pointer, and while the answer is no, one for each level from the component's
    // window up to its top-level window: ask only when it matters. True when there is no X window to
    // ask about.
    bool isTopMostUnderPointer() const;

    // Holds back every paint of the component and its children (true), or lets them through again
    // with a repaint of the whole component (false).
    void holdPaints (bool hold);
    bool isHoldingPaints() const noexcept { return held; }

    // Called soon after the window painted the component while paints were held and the window
    // is viewable again: the host showed it before the owner's next check noticed.
    std::function<void()> onShownAgain;

    // How many times the component was painted in its window since this object was made.
    std::uint64_t paintCount() const noexcept { return paints; }

    // Counts one tick of the owner's animation, for the paint log.
    void noteTick() noexcept;

private:
    class Gate;
    class XConnection;

    void handleAsyncUpdate() override;
    bool paintNow();

    juce::Component& component;
    std::unique_ptr<XConnection> x;
    juce::File paintLog;
    std::uint64_t paints = 0;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (WindowVisibility)
};
} // namespace zvvell::editor
