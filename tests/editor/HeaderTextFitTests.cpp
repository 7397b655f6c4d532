#include "editor/EditorProbe.h"
#include "support/TextRecorder.h"

#include "ui/editor/EditorLayout.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using zvvell::testing::TextRecorder;

// The glyph codes that drawing text's lines in font gives, whitespace not being drawn.
std::vector<int> glyphCodesOf (const juce::String& text, const juce::Font& font)
{
    TextRecorder recorder;
    {
        juce::Graphics g (recorder);
        g.setFont (font);

        for (const auto& line : juce::StringArray::fromLines (text))
            g.drawSingleLineText (line, 0, 100);
    }

    std::vector<int> codes;
    for (const auto& glyph : recorder.glyphs)
        codes.push_back (glyph.glyphCode);

    return codes;
}

// Paints the control (and its children, a combo box's text among them) through a recorder and
// checks that text was drawn whole: every glyph of it, in order, at full width (no squeeze, no
// ellipsis) and inside the control.
void expectDrawnWhole (juce::Component& control, const juce::String& text, const juce::String& where)
{
    SCOPED_TRACE ((where + " \"" + text + "\" in " + control.getBounds().toString()).toStdString());

    // The look copies cached pictures of its controls: draw them live so that the text reaches the recorder.
    auto* look = dynamic_cast<ZVVellLookAndFeel*> (&control.getLookAndFeel());
    ASSERT_NE (look, nullptr);
    const bool cached = look->getPictureCache().isEnabled();
    look->getPictureCache().setEnabled (false);

    TextRecorder recorder;
    {
        juce::Graphics g (recorder);
        control.paintEntireComponent (g, false);
    }

    look->getPictureCache().setEnabled (cached);

    ASSERT_FALSE (recorder.glyphs.empty());
    const auto font = recorder.glyphs.front().font;

    std::vector<int> drawn;
    for (const auto& glyph : recorder.glyphs)
    {
        drawn.push_back (glyph.glyphCode);
        EXPECT_FLOAT_EQ (glyph.font.getHorizontalScale(), 1.0f);
    }

    EXPECT_EQ (drawn, glyphCodesOf (text, font));

    // One row of glyphs for each line of the text: nothing wrapped.
    std::vector<float> rows;
    for (const auto& glyph : recorder.glyphs)
        if (std::none_of (rows.begin(), rows.end(), [&] (float y) { return std::abs (y - glyph.baseline.y) < 1.0f; }))
            rows.push_back (glyph.baseline.y);

    EXPECT_EQ ((int) rows.size(), juce::StringArray::fromLines (text).size());

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto width = font.getStringWidthFloat (line);
        EXPECT_LE (width, (float) control.getWidth()) << line;
    }

    for (const auto& glyph : recorder.glyphs)
    {
        EXPECT_GE (glyph.baseline.x, 0.0f);
        EXPECT_LE (glyph.baseline.x, (float) control.getWidth());
        EXPECT_GE (glyph.top(), -1.0f);
        EXPECT_LE (glyph.bottom(), (float) control.getHeight() + 1.0f);
    }
}

struct WindowSize
{
    int width, height;
    const char* name;
};

class HeaderTextsFit : public ::testing::TestWithParam<WindowSize> {};

// SAVE, LOAD, TIPS, the language chooser and the visible mode buttons read whole in both languages
// at every window size: a button is as wide as the longer of its two texts needs, so switching the
// language never moves the header.
TEST_P (HeaderTextsFit, EveryHeaderControlShowsItsTextWholeInBothLanguages)
{
    const auto size = GetParam();
    EditorFixture f;
    auto p = f.probe();
    f.editor->setSize (size.width, size.height);

    for (const auto language : { zvvell::locale::English, zvvell::locale::Portuguese })
    {
        f.editor->setLanguage (language, false);
        const juce::String where = juce::String (size.name) + (language == zvvell::locale::Portuguese ? " PT" : " EN");

        expectDrawnWhole (p.saveButton(), p.saveButton().getButtonText(), where);
        expectDrawnWhole (p.loadButton(), p.loadButton().getButtonText(), where);
        expectDrawnWhole (p.modeButton (0), p.modeButton (0).getButtonText(), where);
        expectDrawnWhole (p.modeButton (1), p.modeButton (1).getButtonText(), where);
        expectDrawnWhole (p.languageBox(), p.languageBox().getText(), where);

        for (const bool tips : { true, false })
        {
            f.editor->setTooltipHelpEnabled (tips, false);
            expectDrawnWhole (p.tipsButton(), p.tipsButton().getButtonText(), where);
        }
    }

    f.editor->setLanguage (zvvell::locale::English, false);
}

INSTANTIATE_TEST_SUITE_P (
    MinimumDefaultMaximum, HeaderTextsFit,
    ::testing::Values (WindowSize { zvvell::editor::minimumWidth, zvvell::editor::minimumHeight, "minimum" },
                       WindowSize { zvvell::editor::minimumWidth, zvvell::editor::maximumHeight, "narrow and tall" },
                       WindowSize { zvvell::editor::defaultWidth, zvvell::editor::defaultHeight, "default" },
                       WindowSize { zvvell::editor::maximumWidth, zvvell::editor::minimumHeight, "wide and low" },
                       WindowSize { zvvell::editor::maximumWidth, zvvell::editor::maximumHeight, "maximum" }),
    [] (const ::testing::TestParamInfo<WindowSize>& size) { return juce::String (size.param.name).replaceCharacter (' ', '_').toStdString(); });
} // namespace
