// The editor under a host's content scale, placed as JUCE's VST3 wrapper places it: a top-level
// component of the wrapper's own sized in physical pixels, the editor inside keeping its logical
// size under a scaling transform (AudioProcessorEditor::setScaleFactor). Every panel must take the
// scale and the layout it has at 1: the host's transform already enlarges the picture.
#include "editor/EditorProbe.h"
#include "support/PictureCells.h"
#include "ui/editor/EditorPanelScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using zvvell::test::CellPicture;

// The top-level component of JUCE's VST3 wrapper (ContentWrapperComponent in
// juce_VST3_Wrapper.cpp), reduced to what places the editor: it opens the editor at the top-left
// at scale 1 and takes its size; the host's content scale goes to the editor as its scale factor,
// the editor keeping its logical size and the wrapper taking the physical one; a host resizing
// the window resizes the wrapper, which gives the editor the logical size of the new area.
struct ScaledHostContent : juce::Component
{
    explicit ScaledHostContent (juce::AudioProcessorEditor& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        setBounds (editorArea());
        setVisible (true);
    }

    ~ScaledHostContent() override { removeChildComponent (&editor); }

    juce::Rectangle<int> editorArea() { return getLocalArea (&editor, editor.getLocalBounds()); }

    // The host's IPlugViewContentScaleSupport::setContentScaleFactor.
    void setContentScale (float scale)
    {
        const auto logical = editor.getLocalArea (this, getLocalBounds()).withPosition (0, 0);
        {
            const juce::ScopedValueSetter<bool> placing (placingEditor, true);
            editor.setScaleFactor (scale);
            editor.setBounds (logical);
            setBounds (editorArea());
        }
    }

    // The host's window resized to `physical` (a user dragging its edge).
    void resizeFromHost (juce::Point<int> physical) { setSize (physical.x, physical.y); }

    void resized() override
    {
        if (! placingEditor)
            editor.setBounds (editor.getLocalArea (this, getLocalBounds()).withPosition (0, 0));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::AudioProcessorEditor& editor;
    bool placingEditor = false;
};

// One component of the editor's tree as the panels lay it out: where it is (in the editor's
// coordinates), whether it shows, and the scale it takes its metrics from.
struct Placed
{
    std::string path;
    juce::Rectangle<int> bounds;
    bool visible;
    float metricsScale, panelScale;

    bool operator== (const Placed& o) const
    {
        return path == o.path && bounds == o.bounds && visible == o.visible && metricsScale == o.metricsScale
            && panelScale == o.panelScale;
    }
};

void collect (juce::Component& editor, juce::Component& c, const std::string& path, std::vector<Placed>& out)
{
    out.push_back ({ path, editor.getLocalArea (c.getParentComponent(), c.getBounds()), c.isVisible(),
                     zvvell::visual::metricsFor (c).scale, zvvell::editor::panelScale (c) });

    for (int i = 0; i < c.getNumChildComponents(); ++i)
    {
        auto& child = *c.getChildComponent (i);
        collect (editor, child, path + "/" + std::to_string (i) + ":" + child.getName().toStdString(), out);
    }
}

// Every component under the editor, depth first.
std::vector<Placed> layoutOf (juce::Component& editor)
{
    std::vector<Placed> placed;
    for (int i = 0; i < editor.getNumChildComponents(); ++i)
    {
        auto& child = *editor.getChildComponent (i);
        collect (editor, child, std::to_string (i) + ":" + child.getName().toStdString(), placed);
    }
    return placed;
}

// The components placed differently from the reference, one line each (at most a dozen).
std::string differences (const std::vector<Placed>& reference, const std::vector<Placed>& scaled)
{
    if (reference.size() != scaled.size())
        return std::to_string (scaled.size()) + " components, " + std::to_string (reference.size()) + " at scale 1";

    std::string text;
    int shown = 0;
    for (size_t i = 0; i < reference.size() && shown < 12; ++i)
    {
        const auto& r = reference[i];
        const auto& s = scaled[i];
        if (r == s)
            continue;

        ++shown;
        text += "\n  " + s.path + ": " + s.bounds.toString().toStdString() + " metrics " + std::to_string (s.metricsScale)
              + " panel " + std::to_string (s.panelScale) + (s.visible ? "" : " hidden") + ", at scale 1 "
              + r.bounds.toString().toStdString() + " metrics " + std::to_string (r.metricsScale) + " panel "
              + std::to_string (r.panelScale) + (r.visible ? "" : " hidden");
    }
    return text;
}

// The host's top-level component painted as a window shows it (in physical pixels), reduced to the
// editor's cells at its default size.
CellPicture picture (ScaledHostContent& content)
{
    const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    zvvell::test::RgbPicture rgb { image.getWidth(), image.getHeight(), {} };
    rgb.rgb.reserve ((size_t) rgb.width * (size_t) rgb.height * 3);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            rgb.rgb.insert (rgb.rgb.end(), { colour.getRed(), colour.getGreen(), colour.getBlue() });
        }

    return zvvell::test::reduceToCells (rgb, zvvell::test::editorCellColumns, zvvell::test::editorCellRows);
}

juce::Point<int> physical (juce::Point<int> logical, float scale)
{
    return { juce::roundToInt ((float) logical.x * scale), juce::roundToInt ((float) logical.y * scale) };
}

// The editor's largest size, its smallest, then its default: each reached by the host resizing its
// window, so every panel is laid out again under the scale.
const juce::Point<int> hostResizes[] { { 1800, 1180 }, { 1060, 720 }, { 1380, 900 } };
} // namespace

TEST (EditorContentScale, EveryComponentIsPlacedAndScaledAsAtOne)
{
    EditorFixture unscaled;
    ScaledHostContent atOne (*unscaled.editor);

    std::vector<std::vector<Placed>> reference;
    for (auto size : hostResizes)
    {
        atOne.resizeFromHost (size);
        reference.push_back (layoutOf (*unscaled.editor));
    }

    for (const float scale : { 1.25f, 1.5f, 2.0f })
    {
        EditorFixture f;
        ScaledHostContent content (*f.editor);
        content.setContentScale (scale);
        const auto opened = physical ({ 1380, 900 }, scale);
        ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (opened.x, opened.y)) << "scale " << scale;

        // Opened at the scale: the layout of the editor at 1, and the scale every paint takes.
        EXPECT_TRUE (layoutOf (*f.editor) == reference.back())
            << "scale " << scale << ", opened:" << differences (reference.back(), layoutOf (*f.editor));

        for (size_t i = 0; i < std::size (hostResizes); ++i)
        {
            content.resizeFromHost (physical (hostResizes[i], scale));
            ASSERT_EQ (f.editor->getBounds(), juce::Rectangle<int> (hostResizes[i].x, hostResizes[i].y));

            const auto placed = layoutOf (*f.editor);
            EXPECT_TRUE (placed == reference[i])
                << "scale " << scale << ", " << hostResizes[i].toString() << ":" << differences (reference[i], placed);
        }
    }
}

// The host changes the scale while the editor is open and painting: from 1 to 2 and back to 1. At
// each step every component is placed as at 1 and the picture the host's window shows (in physical
// pixels), reduced to the editor's cells, is the picture at 1.
TEST (EditorContentScale, ScaleChangedWhileOpenKeepsTheLayoutAndThePicture)
{
    EditorFixture f;
    ScaledHostContent content (*f.editor);
    const auto laidOut = layoutOf (*f.editor);
    const auto painted = picture (content);

    for (const float scale : { 2.0f, 1.0f })
    {
        content.setContentScale (scale);
        ASSERT_EQ (content.getWidth(), juce::roundToInt (1380.0f * scale));

        const auto placed = layoutOf (*f.editor);
        EXPECT_TRUE (placed == laidOut) << "scale " << scale << ":" << differences (laidOut, placed);

        const auto difference = zvvell::test::compareCells (painted, picture (content));
        EXPECT_TRUE (zvvell::test::picturesMatch (difference)) << "scale " << scale << ": " << zvvell::test::describe (difference);
    }
}
