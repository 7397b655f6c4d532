// Renders a gallery of the interface's drawing elements at the scales 0.55, 1 and 2 into PNG files:
// plates with headers, text buttons in each state, a combo box, standard and macro knobs at several
// values and glows, horizontal and vertical faders.
//
//   zvvell_gallery <output folder>

#include "GalleryRegistry.h"

#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/VisualTheme.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace zvvell::visual;

// A text button drawn as if hovered and/or pressed.
class StateButton : public juce::TextButton
{
public:
    StateButton (const juce::String& buttonText, bool hovered, bool pressed)
        : juce::TextButton (buttonText), forcedHover (hovered), forcedDown (pressed) {}

    // The hover and down flags passed in are left unnamed and ignored; the values given to the
    // constructor take their place, since no mouse acts on the page while it is rendered.
    void paintButton (juce::Graphics& g, bool, bool) override
    {
        juce::TextButton::paintButton (g, forcedHover, forcedDown);
    }

private:
    bool forcedHover, forcedDown;
};

// One control of the gallery with the input glow to show it with.
struct Item
{
    // Owned here. The page holds its children only as plain component pointers, so this is what
    // keeps each control alive.
    std::unique_ptr<juce::Component> component;
    float glow = 0.0f;
};

// Lays out the controls once, in the constructor, in reference units multiplied by the scale.
// render() then paints the plates and each control by hand, because the glow is one shared value
// in the look and feel and has to change between controls.
class GalleryPage : public juce::Component
{
public:
    GalleryPage (ZVVellLookAndFeel& lf, float scale) : lookAndFeel (lf), s (scale)
    {
        setSize (juce::roundToInt (referenceWidth * s), juce::roundToInt (700.0f * s));
        // Buttons, combo boxes and the label inherit this look from the page once they are added;
        // the sliders get it set directly in makeKnob() and makeFader().
        setLookAndFeel (&lookAndFeel);

        // Each length is rounded on its own, so repeated steps can drift by a pixel: at 0.55 the
        // sixth button starts at 24 + 5 * 63 = 339, while px (614) would give 338.
        const auto px = [this] (float v) { return juce::roundToInt (v * s); };

        // Buttons, in the sound panel.
        struct ButtonLook { const char* text; bool hover, down, active, transparent; };
        const ButtonLook buttons[] = {
            { "NORMAL", false, false, false, false },   { "HOVER", true, false, false, false },
            { "PRESSED", true, true, false, false },    { "ACTIVE", false, false, true, false },
            { "TEXT ONLY", false, false, false, true }, { "LIVE\nINPUT", false, false, true, false },
        };

        int bx = px (44);
        for (const auto& look : buttons)
        {
            auto button = std::make_unique<StateButton> (look.text, look.hover, look.down);
            const auto accent = Palette::cyan;
            button->setColour (juce::TextButton::buttonColourId,
                               look.transparent ? juce::Colours::transparentBlack
                                                : (look.active ? accent.withAlpha (0.14f) : Palette::panelMid));
            button->setColour (juce::TextButton::textColourOffId, look.active ? accent : Palette::mutedText);
            button->setToggleState (look.active, juce::dontSendNotification);
            button->setBounds (bx, px (84), px (104), px (44));
            bx += px (114);
            add (std::move (button));
        }

        auto combo = std::make_unique<juce::ComboBox>();
        // Item ids start at 1 because a combo box reserves 0 for "nothing selected".
        combo->addItemList ({ "English", "Portugues" }, 1);
        combo->setSelectedId (1, juce::dontSendNotification);
        combo->setColour (juce::ComboBox::textColourId, Palette::coldWhite);
        combo->setBounds (px (44), px (144), px (180), px (32));
        add (std::move (combo));

        auto disabledCombo = std::make_unique<juce::ComboBox>();
        disabledCombo->addItem ("SNAPSHOT 1", 1);
        disabledCombo->setSelectedId (1, juce::dontSendNotification);
        disabledCombo->setColour (juce::ComboBox::textColourId, Palette::coldWhite);
        disabledCombo->setEnabled (false);
        disabledCombo->setBounds (px (240), px (144), px (180), px (32));
        add (std::move (disabledCombo));

        auto caption = std::make_unique<juce::Label> ("caption", "LOW END");
        // Font height does not follow the bounds, so it is scaled here: 12 becomes 24 at scale 2.
        caption->setFont (makeFont (12.0f * s, true));
        caption->setColour (juce::Label::textColourId, Palette::secondaryText);
        caption->setBounds (px (440), px (144), px (120), px (32));
        add (std::move (caption));

        // Knobs: standard ones at several values, macro ones at several values and glows.
        const std::pair<double, float> standard[] = { { 0.0, 0.0f }, { 0.25, 0.0f }, { 0.5, 0.0f }, { 1.0, 0.0f } };
        // Shared by both knob rows, so the macro knobs carry on where the standard ones stop: at
        // scale 1 those sit at 44 to 404, and the macros at 524, 664, 804 and 944.
        int kx = px (44);
        for (const auto& [value, glow] : standard)
        {
            add (makeKnob ("mixKnob", value, Palette::cyan, { kx, px (250), px (110), px (130) }), glow);
            kx += px (120);
        }

        const std::tuple<double, float, juce::Colour> macros[] = {
            { 0.0, 0.0f, Palette::cyan }, { 0.5, 0.5f, Palette::cyan }, { 0.75, 1.0f, Palette::magenta }, { 1.0, 1.0f, Palette::cyan }
        };
        for (const auto& [value, glow, colour] : macros)
        {
            // The running x position makes the four ids differ, macroKnob524 to macroKnob944 at
            // scale 1. The numbers change with the scale, so nothing should rely on them.
            add (makeKnob ("macroKnob" + juce::String (kx), value, colour, { kx, px (240), px (130), px (150) }), glow);
            kx += px (140);
        }

        // Faders: horizontal unipolar and bipolar, vertical EQ faders.
        const std::tuple<double, double, double, float> horizontal[] = {
            { 0.0, 1.0, 0.3, 0.0f }, { -12.0, 12.0, 6.0, 0.0f }, { -12.0, 12.0, -4.0, 1.0f }, { -12.0, 12.0, 0.0, 0.5f }
        };
        // At scale 1 the rows start at 460, 510, 560 and 610, and the last ends at 650, inside the
        // "Faders" plate that paint() draws from 420 to 680. Move both together.
        int fy = px (460);
        for (const auto& [lo, hi, value, glow] : horizontal)
        {
            add (makeFader (juce::Slider::LinearHorizontal, lo, hi, value, Palette::cyan, { px (44), fy, px (520), px (40) }), glow);
            fy += px (50);
        }

        const std::tuple<double, double, double, float, juce::Colour> vertical[] = {
            { -12.0, 12.0, 6.0, 0.0f, Palette::cyan }, { -12.0, 12.0, -8.0, 0.0f, Palette::cyan },
            { -12.0, 12.0, 0.0, 1.0f, Palette::magenta }, { 0.0, 1.0, 0.7, 1.0f, Palette::cyan }, { 0.0, 1.0, 1.0, 0.0f, Palette::magenta }
        };
        int vx = px (640);
        for (const auto& [lo, hi, value, glow, colour] : vertical)
        {
            add (makeFader (juce::Slider::LinearVertical, lo, hi, value, colour, { vx, px (450), px (60), px (210) }), glow);
            vx += px (70);
        }
    }

    // JUCE expects no component to be using a look and feel when that object is destroyed, so the
    // links are cleared while the controls still exist; the items go after this body.
    ~GalleryPage() override
    {
        for (auto& item : items)
            item.component->setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151b22), 0.0f, 0.0f, Palette::chassisBlack,
                                                 static_cast<float> (getWidth()), static_cast<float> (getHeight()), false));
        g.fillAll();

        const auto m = metricsFor (*this);
        // Takes reference units, unlike the controls, and scales them without rounding. The plate
        // goes first so that the header lies on top of it.
        const auto panel = [this, &g, &m] (float x, float y, float w, float h, const juce::String& title,
                                           juce::Colour accent, bool highlighted, float texture)
        {
            const juce::Rectangle<float> area (x * s, y * s, w * s, h * s);
            drawPremiumPanel (g, area, m, accent, highlighted, texture);
            drawTechnicalHeader (g, area, title, m, accent);
        };

        panel (20.0f, 20.0f, 1340.0f, 180.0f, "Sound section / buttons", Palette::cyan, true, 1.0f);
        panel (20.0f, 210.0f, 1340.0f, 200.0f, "Knobs: standard and macro", Palette::cyan, false, 0.5f);
        panel (20.0f, 420.0f, 570.0f, 260.0f, "Faders", Palette::magenta, false, 0.0f);
        panel (610.0f, 420.0f, 380.0f, 260.0f, "EQ", Palette::cyan, true, 0.8f);
        panel (1010.0f, 420.0f, 350.0f, 260.0f, "Magenta alert plate", Palette::magenta, true, 1.0f);
    }

    // Works without a window. Controls are drawn in the order they were added, each over the
    // plates.
    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        // A direct call to paint() draws only the background and plates, not the children, which
        // leaves them to the loop.
        paint (g);

        for (auto& item : items)
        {
            // Has to be set before the control is painted, as the look is shared by the whole
            // page.
            lookAndFeel.inputGlow = item.glow;
            // Restores the origin after each control; without it the offsets would add up from one
            // control to the next.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (item.component->getPosition());
            // Also paints the control's own children, such as a knob's text box.
            item.component->paintEntireComponent (g, true);
        }

        // The next page uses the same look, so the last control's glow must not stay behind in it.
        lookAndFeel.inputGlow = 0.0f;
        return image;
    }

private:
    void add (std::unique_ptr<juce::Component> component, float glow = 0.0f)
    {
        // Has to come before the move, which leaves the pointer null. The page does not take
        // ownership of the child.
        addAndMakeVisible (*component);
        items.push_back ({ std::move (component), glow });
    }

    std::unique_ptr<juce::Slider> makeKnob (const juce::String& id, double value, juce::Colour colour, juce::Rectangle<int> bounds)
    {
        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        knob->setComponentID (id);
        knob->setLookAndFeel (&lookAndFeel);
        // The range comes before the value, because a slider clamps each new value to its current
        // range.
        knob->setRange (0.0, 1.0, 0.01);
        knob->setValue (value, juce::dontSendNotification);
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);
        knob->setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
        // The margin and height of 20 are plain pixels, not scaled: a 110 pixel knob gets a 90
        // pixel box at scale 1, a 220 pixel one gets 200 at scale 2.
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, bounds.getWidth() - 20, 20);
        knob->setBounds (bounds);
        return knob;
    }

    std::unique_ptr<juce::Slider> makeFader (juce::Slider::SliderStyle style, double lo, double hi, double value,
                                             juce::Colour colour, juce::Rectangle<int> bounds)
    {
        auto fader = std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox);
        fader->setLookAndFeel (&lookAndFeel);
        // Needed before setValue(): in a slider's default range of 0 to 10, a value of -8 would be
        // clamped to 0.
        fader->setRange (lo, hi, 0.1);
        fader->setValue (value, juce::dontSendNotification);
        fader->setColour (juce::Slider::trackColourId, colour);
        fader->setBounds (bounds);
        return fader;
    }

    ZVVellLookAndFeel& lookAndFeel;
    float s;
    std::vector<Item> items;
};

// Stops at the first image that cannot be written, so larger scales may be left out.
bool renderLookPages (const juce::File& folder)
{
    // Declared outside the loop so that it outlives each page, which keeps a reference to it.
    ZVVellLookAndFeel lookAndFeel;

    for (const auto& [scale, name] : { std::pair { 0.55f, "look-gallery-s055.png" }, std::pair { 1.0f, "look-gallery-s100.png" },
                                       std::pair { 2.0f, "look-gallery-s200.png" } })
    {
        GalleryPage page (lookAndFeel, scale);

        if (! zvvell::gallery::writePng (page.render(), folder.getChildFile (name)))
            return false;
    }

    return true;
}

// Constructed during static initialisation, before main() walks the renderers; main() itself names
// no page.
const zvvell::gallery::GalleryRegistration lookPages ("look", renderLookPages);
} // namespace

// Exit codes: 0 when each renderer succeeds, 1 when the folder or a renderer fails, 2 when the
// argument is missing.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: zvvell_gallery <output folder>\n";
        return 2;
    }

    // Must exist before the first component is created and lives until main() returns, after the
    // renderers have released theirs.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    // Also succeeds when the folder already exists.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (auto& renderer : zvvell::gallery::registeredRenderers())
        if (! renderer.render (folder))
            return 1;

    return 0;
}
