#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drawing vocabulary shared by the look and feel and every panel: the named colours and the
// scale rule that turns the width of the editor's window into a handful of drawing sizes.
namespace zvvell::visual
{
struct Palette
{
    static inline const juce::Colour chassisBlack  { 0xff05070a };
    static inline const juce::Colour deepBlack     { 0xff080b0f };
    static inline const juce::Colour panelTop      { 0xff252b32 };
    static inline const juce::Colour panelMid      { 0xff141a20 };
    static inline const juce::Colour panelBottom   { 0xff090d12 };
    static inline const juce::Colour recessed      { 0xff06090d };
    static inline const juce::Colour edgeLight     { 0xff56616b };
    static inline const juce::Colour edgeDark      { 0xff020305 };
    static inline const juce::Colour coldWhite     { 0xffedf7f7 };
    static inline const juce::Colour secondaryText { 0xff9bb1b4 };
    static inline const juce::Colour mutedText     { 0xff61767b };
    static inline const juce::Colour cyan          { 0xff48f5c5 };
    static inline const juce::Colour magenta       { 0xffff477e };
    static inline const juce::Colour ledOff        { 0xff172127 };
    static inline const juce::Colour warning       { 0xffffb84d };
};

// Drawing sizes in pixels for one scale s (scale itself is the bare factor).
struct UiMetrics
{
    float scale        = 1.0f;
    float outerPadding = 24.0f;
    float innerPadding = 12.0f;
    float headerHeight = 42.0f;
    float titleSize    = 10.0f;
    float stroke       = 1.0f;
    float gap          = 12.0f;
    float chamfer      = 8.0f;
    float hairline     = 1.0f;
};

// The width at which the panels are drawn at scale 1 (the editor's initial width).
constexpr float referenceWidth = 1380.0f;

// The width of component's top-level component measured in component's own coordinates. A host
// that scales the editor (a VST3 content scale) sizes the top-level component in physical pixels
// and puts a scaling transform on the editor inside it: measured in the editor's coordinates the
// width stays what the editor lays itself out in. Without a transform in between it is the
// top-level component's width.
float topLevelWidthIn (const juce::Component& component);

// The metrics for a component: s is the width of its top-level component (topLevelWidthIn) over
// referenceWidth, clamped to 0.55 .. 2. Only the top-level width counts, never the component's own
// size.
UiMetrics metricsFor (const juce::Component& component);

// The metrics of the scale s, clamped to 0.55 .. 2 (a value that is not a number gives 0.55).
UiMetrics metricsForScale (float s);
} // namespace zvvell::visual
