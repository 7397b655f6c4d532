/*
 * Builds the expert panel: a material choice, six effect modules with a switch and a mix knob
 * each, eight core faders, an octave choice and five EQ faders, bound to the processor's
 * parameters through JUCE attachments. The constructor fills and styles the controls before it
 * attaches them, and parallel arrays tie names, parameter ids, tooltips and layout slots together
 * by index. Afterwards refresh brings colours, enabling and the material tooltip in line with the
 * controls, while refreshLanguage swaps the texts. resized stores the metrics and areas that paint
 * needs to draw the cached background.
 */
#include "ui/editor/AdvancedDnaComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/AdvancedDnaLayout.h"
#include "ui/editor/CachedPlate.h"
#include "ui/editor/EditorPanelScale.h"
#include "ui/editor/OneOffTooltips.h"
#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

namespace
{
using zvvell::visual::Palette;
using zvvell::locale::tr;

// The index is the module's identity throughout: toggleIds, mixIds, the tooltips and the layout's
// slots follow this order, so a change here must be made there too. Index 2, for instance, is WAH
// FILTER, filterOn and filterMix.
const std::array<const char*, 6> moduleNames { "OCTAVE", "DRIVE", "WAH FILTER", "CHORUS", "SYNTH LAYER", "AMBIENCE" };

// Magenta falls to DRIVE (1) and AMBIENCE (5). The mix knob and the lit switch both take their
// colour from here, so they match.
juce::Colour moduleColour (int index)
{
    return index == 1 || index == 5 ? Palette::magenta : Palette::cyan;
}

// Indexes follow rawIds, not the modules: 2 is "grit" and 4 is "power".
juce::Colour coreColour (int index)
{
    return index == 2 || index == 4 ? Palette::magenta : Palette::cyan;
}

void configureLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, Palette::secondaryText);
    label.setFont (zvvell::visual::makeFont (9.0f, true));
}

void setValueBoxColours (juce::Slider& slider)
{
    slider.setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

void configureFader (juce::Slider& slider, juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition box,
                     int boxWidth, int boxHeight, juce::Colour track)
{
    slider.setSliderStyle (style);
    // The false is JUCE's read-only flag: the value can also be typed into the box.
    slider.setTextBoxStyle (box, false, boxWidth, boxHeight);
    slider.setColour (juce::Slider::trackColourId, track);
    slider.setColour (juce::Slider::thumbColourId, Palette::coldWhite);
    slider.setColour (juce::Slider::backgroundColourId, Palette::recessed);
    setValueBoxColours (slider);
}

// A caption in English or in Portuguese.
juce::String caption (bool portuguese, const char* english, const char* portugueseText)
{
    // The Portuguese literals hold accented letters as UTF-8 bytes and have to be decoded;
    // juce::String's plain constructor expects ASCII, which the English ones are.
    return portuguese ? zvvell::locale::utf8 (portugueseText) : juce::String (english);
}

// The order and the number of items carry meaning: JUCE's attachment spreads the item indexes
// evenly over the parameter's range. With ten items, index 3 (SILICON) stands for 3/9 of it, so an
// item added or moved here changes what "dnaType" receives unless the parameter changes with it.
void fillMaterials (juce::ComboBox& box, bool portuguese)
{
    static const std::array<std::pair<const char*, const char*>, 10> materials { {
        { "TUBE", "VÁLVULA" }, { "TAPE", "FITA" }, { "GERMANIUM", "GERMÂNIO" }, { "SILICON", "SILÍCIO" },
        { "ANALOG", "ANALÓGICO" }, { "DIGITAL", "DIGITAL" }, { "BROKEN", "QUEBRADO" }, { "CRYSTAL", "CRISTAL" },
        { "NEURAL", "NEURAL" }, { "ORGANIC", "ORGÂNICO" },
    } };

    // Ids start at 1 because JUCE keeps 0 for "nothing selected": TUBE gets 1, ORGANIC 10.
    for (std::size_t i = 0; i < materials.size(); ++i)
        box.addItem (caption (portuguese, materials[i].first, materials[i].second), static_cast<int> (i) + 1);
}

// The same rule as for the materials: three items, so the middle one, index 1, stands for half of
// the "octave" parameter's range. Callers limit the index to 2 to match.
void fillOctaves (juce::ComboBox& box, bool portuguese)
{
    box.addItem (caption (portuguese, "-2 OCTAVES", "-2 OITAVAS"), 1);
    box.addItem (caption (portuguese, "-1 OCTAVE", "-1 OITAVA"), 2);
    box.addItem (caption (portuguese, "+1 OCTAVE", "+1 OITAVA"), 3);
}

bool portugueseShown()
{
    return zvvell::locale::current == zvvell::locale::Portuguese;
}

// The selected item's index limited to 0 .. last; no selection gives 0.
int selectedIndex (const juce::ComboBox& box, int last)
{
    return juce::jlimit (0, last, box.getSelectedItemIndex());
}
} // namespace

// Parameter ids, which the attachments look up by exact spelling. They differ from the captions in
// places: the last module reads AMBIENCE on the panel and is "spaceOn" here.
const std::array<const char*, 6>& AdvancedDnaComponent::toggleIds()
{
    static const std::array<const char*, 6> ids { "octaverOn", "driveOn", "filterOn", "chorusOn", "synthLayerOn", "spaceOn" };
    return ids;
}

const std::array<const char*, 6>& AdvancedDnaComponent::mixIds()
{
    static const std::array<const char*, 6> ids { "octaverMix", "driveMix", "filterMix", "chorusMix", "synthLayerMix", "spaceMix" };
    return ids;
}

// Same order as rawNames, rawPortuguese and tooltips::raw. The captions do not mirror the ids:
// "grit" is shown as DRIVE, "soul" as SYNTH TONE and "power" as ENGINE FORCE.
const std::array<const char*, 8>& AdvancedDnaComponent::rawIds()
{
    static const std::array<const char*, 8> ids { "input", "gate", "grit", "soul", "power", "tracking", "attackkeep", "output" };
    return ids;
}

// Pair these with eqNames by index and not by wording: "eqbody" is index 1, captioned IMPACT /
// 120, while the caption BODY / 350 belongs to index 2, "eqlowmid".
const std::array<const char*, 5>& AdvancedDnaComponent::eqIds()
{
    static const std::array<const char*, 5> ids { "eqsub", "eqbody", "eqlowmid", "eqpresence", "eqair" };
    return ids;
}

// The metrics for scale 1 are a starting value; resized replaces them with those of the panel's
// real scale.
AdvancedDnaComponent::AdvancedDnaComponent (ZVVellAudioProcessor& processor)
    : processorRef (processor), metrics (zvvell::visual::metricsForScale (1.0f))
{
    static const std::array<const char*, 8> rawNames { "INPUT LEVEL", "GATE", "DRIVE", "SYNTH TONE",
                                                       "ENGINE FORCE", "NOTE TRACKING", "KEEP ATTACK", "OUTPUT LEVEL" };
    static const std::array<const char*, 5> eqNames { "LOW END / 55", "IMPACT / 120", "BODY / 350", "CLARITY / 1.2K", "AIR / 4.5K" };

    auto& state = processorRef.parameters;

    // Opaque promises JUCE that every pixel gets painted, so nothing behind the panel is drawn.
    // paintBackground keeps the promise by filling the whole area first.
    setOpaque (true);
    // Focus lets keyPressed receive Escape; as a focus container the panel keeps keyboard
    // traversal among its own controls.
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    materialLabel.setText ("CHARACTER MATERIAL", juce::dontSendNotification);
    materialLabel.setJustificationType (juce::Justification::centredRight);
    materialLabel.setColour (juce::Label::textColourId, Palette::mutedText);
    materialLabel.setFont (zvvell::visual::makeFont (8.5f, true));
    materialLabel.setTooltip (zvvell::tooltips::dnaMaterial (0));
    addAndMakeVisible (materialLabel);

    // The construction texts are English; the editor's language switch re-texts the panel.
    fillMaterials (materialBox, false);
    fillOctaves (octaveBox, false);

    materialBox.setColour (juce::ComboBox::textColourId, Palette::coldWhite);
    materialBox.setTooltip (zvvell::tooltips::dnaMaterial (0));
    addAndMakeVisible (materialBox);
    // Made after fillMaterials: the attachment selects the item for the parameter's current value
    // at once, and works out its index from the number of items in the box.
    materialAttachment = std::make_unique<ComboBoxAttachment> (state, "dnaType", materialBox);

    closeButton.setButtonText ("CLOSE");
    closeButton.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
    closeButton.setColour (juce::TextButton::textColourOffId, Palette::magenta);
    closeButton.setTooltip (zvvell::editor::tooltips::close());
    // onClose is looked up at the click, so the owner may set it after construction or leave it
    // empty.
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    for (int i = 0; i < 6; ++i)
        configureModule (i, moduleNames[static_cast<std::size_t> (i)], toggleIds()[static_cast<std::size_t> (i)],
                         mixIds()[static_cast<std::size_t> (i)]);

    for (std::size_t i = 0; i < 8; ++i)
    {
        auto& slider = rawSliders[i];
        slider.setTooltip (zvvell::tooltips::raw (i));
        configureFader (slider, juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight, 56, 18, coreColour (static_cast<int> (i)));
        addAndMakeVisible (slider);

        configureLabel (rawLabels[i], rawNames[i], juce::Justification::centredLeft);
        rawLabels[i].setTooltip (zvvell::tooltips::raw (i));
        addAndMakeVisible (rawLabels[i]);

        // The attachment comes after the styling; it gives the slider the parameter's range and
        // current value, which is why no range is set here.
        rawAttachments[i] = std::make_unique<SliderAttachment> (state, rawIds()[i], slider);
    }

    const auto octaveTooltip = zvvell::editor::tooltips::subOctave();
    octaveLabel.setText ("OCTAVE", juce::dontSendNotification);
    octaveLabel.setJustificationType (juce::Justification::centredLeft);
    octaveLabel.setColour (juce::Label::textColourId, Palette::secondaryText);
    octaveLabel.setFont (zvvell::visual::makeFont (9.0f, true));
    octaveLabel.setTooltip (octaveTooltip);
    addAndMakeVisible (octaveLabel);

    octaveBox.setColour (juce::ComboBox::textColourId, Palette::coldWhite);
    octaveBox.setTooltip (octaveTooltip);
    addAndMakeVisible (octaveBox);
    octaveAttachment = std::make_unique<ComboBoxAttachment> (state, "octave", octaveBox);

    for (std::size_t i = 0; i < 5; ++i)
    {
        auto& slider = eqSliders[i];
        slider.setTooltip (zvvell::tooltips::eq (i));
        configureFader (slider, juce::Slider::LinearVertical, juce::Slider::TextBoxBelow, 50, 17, Palette::cyan);
        slider.setDoubleClickReturnValue (true, 0.0);
        addAndMakeVisible (slider);

        configureLabel (eqLabels[i], eqNames[i], juce::Justification::centred);
        eqLabels[i].setTooltip (zvvell::tooltips::eq (i));
        addAndMakeVisible (eqLabels[i]);

        eqAttachments[i] = std::make_unique<SliderAttachment> (state, eqIds()[i], slider);
    }

    // Runs last, when the attachments have copied the parameters' values into the switches and the
    // material box that refresh reads.
    refresh();
}

// Attachments refer to their controls and unregister from them when destroyed. Members go in
// reverse order of declaration, so the class must declare the attachments after the controls.
AdvancedDnaComponent::~AdvancedDnaComponent() = default;

// Sets up one module's switch, mix knob and label and binds the first two. The index must be 0 to
// 5, as it addresses the member arrays unchecked.
void AdvancedDnaComponent::configureModule (int index, const juce::String& name, const juce::String& switchId, const juce::String& mixId)
{
    const auto i = static_cast<std::size_t> (index);
    auto& state = processorRef.parameters;

    auto& toggle = moduleToggles[i];
    toggle.setButtonText (name);
    toggle.setTooltip (zvvell::tooltips::module (i));
    // Makes the button latch, so that its toggle state can stand for the module being on or off.
    toggle.setClickingTogglesState (true);
    toggle.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
    toggle.setColour (juce::TextButton::textColourOffId, Palette::cyan);
    // JUCE calls the attachment's listener before onClick, so the parameter holds the new state here.
    toggle.onClick = [this] { refresh(); };
    addAndMakeVisible (toggle);

    auto& knob = mixKnobs[i];
    knob.setTooltip (zvvell::tooltips::moduleMix (i));
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 18);
    knob.setColour (juce::Slider::rotarySliderFillColourId, moduleColour (index));
    setValueBoxColours (knob);
    addAndMakeVisible (knob);

    configureLabel (mixLabels[i], "MIX", juce::Justification::centred);
    mixLabels[i].setTooltip (zvvell::tooltips::moduleMix (i));
    addAndMakeVisible (mixLabels[i]);

    toggleAttachments[i] = std::make_unique<ButtonAttachment> (state, switchId, toggle);
    mixAttachments[i] = std::make_unique<SliderAttachment> (state, mixId, knob);
}

// Compares the controls with what was last shown and touches only what differs, so repeated calls
// cost little. It reads the controls and not the parameters, relying on the attachments to keep
// the two equal.
void AdvancedDnaComponent::refresh()
{
    const auto material = selectedIndex (materialBox, 9);

    // The tooltip depends on both material and language, so a change of either renews it;
    // refreshLanguage leaves this tooltip to the next refresh.
    if (material != shownMaterial || zvvell::locale::current != shownMaterialLanguage)
    {
        const auto tip = zvvell::tooltips::dnaMaterial (material);
        materialBox.setTooltip (tip);
        materialLabel.setTooltip (tip);
        shownMaterial = material;
        shownMaterialLanguage = zvvell::locale::current;
    }

    for (int i = 0; i < 6; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        const auto on = moduleToggles[index].getToggleState() ? 1 : 0;

        if (on == shownModuleOn[index])
            continue;

        // A module that is on gets its own colour, faint behind the text; one that is off gets
        // muted text and a dimmed mix knob that cannot be moved. With DRIVE (1) on, that is
        // magenta at 0.14 behind magenta text.
        const auto colour = moduleColour (i);
        auto& toggle = moduleToggles[index];
        toggle.setColour (juce::TextButton::buttonColourId, on != 0 ? colour.withAlpha (0.14f) : Palette::panelMid);
        toggle.setColour (juce::TextButton::textColourOffId, on != 0 ? colour : Palette::mutedText);
        mixKnobs[index].setEnabled (on != 0);
        mixKnobs[index].setAlpha (on != 0 ? 1.0f : 0.46f);
        shownModuleOn[index] = on;
    }

    // The section titles are part of the painted background, not labels, so a language change
    // needs a repaint. paint records the language it drew, which ends the requests.
    if (paintedLanguage != zvvell::locale::current)
        repaint();
}

// Puts every caption and both lists into the current language. The arrays below run parallel to
// rawIds and eqIds, and the English ones repeat the constructor's, so an edit to one has to be
// made in the other.
void AdvancedDnaComponent::refreshLanguage()
{
    static const std::array<const char*, 8> rawNames { "INPUT LEVEL", "GATE", "DRIVE", "SYNTH TONE",
                                                       "ENGINE FORCE", "NOTE TRACKING", "KEEP ATTACK", "OUTPUT LEVEL" };
    static const std::array<const char*, 8> rawPortuguese { "NÍVEL DE ENTRADA", "GATE", "DRIVE", "TIMBRE SYNTH",
                                                            "FORÇA DO MOTOR", "RASTREAMENTO", "PRESERVAR ATAQUE", "NÍVEL DE SAÍDA" };
    static const std::array<const char*, 5> eqNames { "LOW END / 55", "IMPACT / 120", "BODY / 350", "CLARITY / 1.2K", "AIR / 4.5K" };
    static const std::array<const char*, 5> eqPortuguese { "GRAVES / 55", "IMPACTO / 120", "CORPO / 350", "CLAREZA / 1.2K", "AR / 4.5K" };

    // Both selections are read before the boxes are cleared, because clearing loses them. With
    // SILICON chosen, index 3 is kept and selects SILÍCIO in the refilled list.
    const auto material = selectedIndex (materialBox, 9);
    const auto octave = selectedIndex (octaveBox, 2);

    materialLabel.setText (tr ("CHARACTER MATERIAL", "MATERIAL DO TIMBRE"), juce::dontSendNotification);
    closeButton.setButtonText (tr ("CLOSE", "FECHAR"));

    // Refilled and reselected without notification: no bound parameter moves.
    materialBox.clear (juce::dontSendNotification);
    fillMaterials (materialBox, portugueseShown());
    materialBox.setSelectedItemIndex (material, juce::dontSendNotification);

    // Module names are the same in both languages.
    for (std::size_t i = 0; i < 6; ++i)
        moduleToggles[i].setButtonText (moduleNames[i]);

    for (std::size_t i = 0; i < 8; ++i)
        rawLabels[i].setText (caption (portugueseShown(), rawNames[i], rawPortuguese[i]), juce::dontSendNotification);

    octaveLabel.setText (tr ("OCTAVE", "OITAVA"), juce::dontSendNotification);
    // The same steps as for the materials: clear, refill in the same order, select the saved
    // index, all silently.
    octaveBox.clear (juce::dontSendNotification);
    fillOctaves (octaveBox, portugueseShown());
    octaveBox.setSelectedItemIndex (octave, juce::dontSendNotification);

    for (std::size_t i = 0; i < 5; ++i)
        eqLabels[i].setText (caption (portugueseShown(), eqNames[i], eqPortuguese[i]), juce::dontSendNotification);
}

bool AdvancedDnaComponent::keyPressed (const juce::KeyPress& key)
{
    // Other keys return false, so JUCE offers them to the parent component.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    if (onClose)
        onClose();

    // Escape counts as handled even when onClose is empty, so it does not travel on to the parent.
    return true;
}

void AdvancedDnaComponent::resized()
{
    // The order matters: the scale gives the metrics, and the layout needs both the scale and the
    // header height from those metrics.
    const auto s = zvvell::editor::panelScale (*this);
    metrics = zvvell::visual::metricsForScale (s);
    const auto layout = zvvell::editor::dnaLabLayout (getWidth(), getHeight(), s, metrics.headerHeight);

    closeButton.setBounds (layout.closeButton);
    materialBox.setBounds (layout.materialBox);
    materialLabel.setBounds (layout.materialLabel);
    // The three section areas are kept for paintBackground, which draws the panels around the
    // controls placed here; both come from one layout, so frames and controls stay aligned.
    moduleArea = layout.moduleArea.toFloat();
    coreArea = layout.coreArea.toFloat();
    eqArea = layout.eqArea.toFloat();

    for (std::size_t i = 0; i < 6; ++i)
    {
        moduleToggles[i].setBounds (layout.moduleToggles[i]);
        mixLabels[i].setBounds (layout.mixLabels[i]);
        mixKnobs[i].setBounds (layout.mixKnobs[i]);
    }

    for (std::size_t i = 0; i < 8; ++i)
    {
        rawLabels[i].setBounds (layout.rawLabels[i]);
        rawSliders[i].setBounds (layout.rawSliders[i]);
    }

    octaveLabel.setBounds (layout.octaveLabel);
    octaveBox.setBounds (layout.octaveBox);

    for (std::size_t i = 0; i < 5; ++i)
    {
        eqLabels[i].setBounds (layout.eqLabels[i]);
        eqSliders[i].setBounds (layout.eqSliders[i]);
    }

}

// Draws from back to front: the fill, the outer panel, then the three sections over it. The result
// is cached by size, scale and language, so anything drawn here that depends on other state, such
// as a switch, would go stale.
void AdvancedDnaComponent::paintBackground (juce::Graphics& g)
{
    g.fillAll (Palette::chassisBlack);

    const auto bounds = getLocalBounds().toFloat();
    zvvell::visual::drawPremiumPanel (g, bounds, metrics, Palette::magenta, true, 0.36f);
    zvvell::visual::drawTechnicalHeader (g, bounds, tr ("EXPERT CONTROLS", "CONTROLES AVANÇADOS"), metrics, Palette::magenta);

    zvvell::visual::drawPremiumPanel (g, moduleArea, metrics, Palette::magenta, true, 0.27f);
    zvvell::visual::drawTechnicalHeader (g, moduleArea, tr ("EFFECT MODULES / SIGNAL ARCHITECTURE", "MÓDULOS DE EFEITO / ARQUITETURA DO SINAL"),
                                         metrics, Palette::magenta);

    zvvell::visual::drawPremiumPanel (g, coreArea, metrics, Palette::cyan, false, 0.23f);
    zvvell::visual::drawTechnicalHeader (g, coreArea, tr ("EXPERT CONTROLS / CORE PARAMETERS", "CONTROLES AVANÇADOS / PARÂMETROS PRINCIPAIS"),
                                         metrics, Palette::cyan);

    zvvell::visual::drawPremiumPanel (g, eqArea, metrics, Palette::cyan, false, 0.23f);
    zvvell::visual::drawTechnicalHeader (g, eqArea, tr ("FIVE-BAND MUSICAL EQ", "EQ MUSICAL DE CINCO BANDAS"), metrics, Palette::cyan);
}

void AdvancedDnaComponent::paint (juce::Graphics& g)
{
    // Noted for refresh, which asks for a repaint while this differs from the current language.
    paintedLanguage = zvvell::locale::current;

    // The plates never move between resizes: drawn once for a size, scale and language.
    plate.draw (g, getWidth(), getHeight(), zvvell::editor::plateKey (metrics.scale, zvvell::locale::current, Palette::magenta),
                [this] (juce::Graphics& pg) { paintBackground (pg); }, true);
}
