#pragma once

#include "ui/look/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The machined look of the system's standard controls: text buttons, combo boxes, labels, slider
// value boxes, rotary knobs and linear faders. The editor owns one and sets it as its own look and
// feel, so every child inherits it.
class ZVVellLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZVVellLookAndFeel();
    ~ZVVellLookAndFeel() override;

    // Text buttons follow one colour rule: the face is always the button's buttonColourId and the
    // text and bottom line its textColourOffId, whether or not the button is toggled on. A
    // transparent face draws no background at all.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    // Labels keep their own font; a slider's value box is drawn in a recess with a bold font.
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Knobs and faders (KnobAndFaderDrawing.cpp).
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    juce::Label* createSliderTextBox (juce::Slider&) override;

    // The tooltip card (TooltipCard.cpp): placed beside the pointer, drawn with rich text.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // How strongly knobs and faders glow with the bass input, 0 .. 1. Written by the editor's timer.
    float inputGlow = 0.0f;

    // The glow as knobs and faders draw it: limited to 0 .. 1 and held in steps of 1/32. Half a
    // step moves the most glowing colour (a lit tick's halo, a fader cap's glow: alpha 0.16 per
    // unit of glow) by less than one 8-bit level and a glowing line's width by 1/80 px, which
    // shifts its antialiased edge pixels by a few levels at most, so the knobs show no step; a
    // picture serves the whole step, and the knobs need a repaint only when this changes (or the
    // glow rings come or go, at 0.03).
    static float drawnGlow (float glow) noexcept;

    // The pictures of the controls' parts that do not move, drawn once and then copied
    // (PictureCache.h). Turning it off draws every part straight into the context.
    // The bold 12 pt button font, made smaller when a word of the text is wider than the width.
    static juce::Font buttonFontFittingWords (const juce::String& text, float availableWidth);

    zvvell::visual::PictureCache& getPictureCache() noexcept { return pictures; }

private:
    zvvell::visual::PictureCache pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVVellLookAndFeel)
};
