#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// A panel that stands straight on its parent's own painting (the editor's background) can draw
// that painting under its plate and declare itself opaque: the parent then skips the panel's area
// when it paints, and the panel's cached plate covers every pixel, so it is kept without alpha.
// The picture under the panel depends on where it stands and on the parent's size; a cached plate
// that holds it names both in its key.
namespace zvvell::visual
{
// Paints into g, in child's coordinates, what child's parent paints in child's area (the parent's
// own paint only, none of its other children). Nothing without a parent.
inline void paintParentBehind (juce::Graphics& g, const juce::Component& child)
{
    auto* parent = child.getParentComponent();

    if (parent == nullptr)
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (child.getLocalBounds());
    g.setOrigin (-child.getPosition());
    parent->paint (g);
}

// What the picture under child depends on: its position and its parent's size (0 without a parent).
inline std::uint64_t backdropKey (const juce::Component& child) noexcept
{
    const auto* parent = child.getParentComponent();

    if (parent == nullptr)
        return 0;

    auto word = [] (int v) { return static_cast<std::uint64_t> (static_cast<std::uint16_t> (v)); };
    return (word (child.getX()) << 48) | (word (child.getY()) << 32) | (word (parent->getWidth()) << 16)
         | word (parent->getHeight());
}
} // namespace zvvell::visual
