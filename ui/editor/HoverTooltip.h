#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

// The hover tooltip's decision, kept free of windows and clocks: given what lies under the pointer
// and what the editor remembers, what the tick does with the card.
namespace zvvell::editor
{
constexpr std::uint32_t hoverDwellMs = 600;   // still time before the card shows
constexpr float hoverMoveThreshold = 6.0f;    // pixels the pointer may drift while waiting

// The pointer as the tick sees it: its screen position in whole pixels, the approximate millisecond
// counter, whether it is a touch source or has a button down, and what the desktop shows there.
struct PointerSample
{
    juce::Point<int> screenPosition;
    std::uint32_t ms = 0;
    bool touch = false;
    bool buttonDown = false;

    // The front-most component of this process's windows at that position (JUCE's desktop
    // lookup), or null where none of them is. A window over the editor (a chooser's open list, a
    // menu, a dialog) hides the controls below it: the editor shows a card only where this is the
    // editor itself or lies inside it.
    const juce::Component* frontComponent = nullptr;

    // Whether the editor's window is the top-most window on the screen at the pointer: false
    // while another application's window lies over it there, which the desktop lookup above cannot
    // see. Asked only when a card is about to show or is showing; empty means top-most.
    std::function<bool()> editorWindowOnTop;
};

// True once more than the dwell has passed since start, across a wrap of the 32-bit counter.
inline bool dwellElapsed (std::uint32_t nowMs, std::uint32_t startMs) noexcept
{
    return static_cast<std::uint32_t> (nowMs - startMs) > hoverDwellMs;
}

enum class HoverAction
{
    hideAndRestart,   // a button is down: card hidden, dwell restarted, control remembered
    follow,           // a new control or text: card hidden, remember it, dwell restarted
    keepShown,        // card shown over the same control: leave it where it is
    restartDwell,     // moved too far while waiting: dwell restarted
    wait,             // still waiting
    show,             // waited long enough: show the card
    forget            // nothing under the pointer: card hidden, hover forgotten
};

struct HoverInput
{
    bool hasCandidate = false;    // a control with a non-empty tooltip lies under the pointer
    bool changed = false;         // it is not the remembered control, or its text differs
    bool buttonDown = false;
    bool overlayVisible = false;
    float distance = 0.0f;        // pointer travel since the dwell started
    std::uint32_t ms = 0;
    std::uint32_t startMs = 0;
};

inline HoverAction decideHover (const HoverInput& in) noexcept
{
    if (in.buttonDown)
        return HoverAction::hideAndRestart;

    if (! in.hasCandidate)
        return HoverAction::forget;

    if (in.changed)
        return HoverAction::follow;

    if (in.overlayVisible)
        return HoverAction::keepShown;

    if (in.distance > hoverMoveThreshold)
        return HoverAction::restartDwell;

    return dwellElapsed (in.ms, in.startMs) ? HoverAction::show : HoverAction::wait;
}
} // namespace zvvell::editor
