/*
 * Pins down the parameter set a host sees on a newly built processor: order, ids, names, ranges,
 * defaults, texts and unit mapping. A literal table of rows is compared with the live parameters
 * position by position, then the choice lists and the normalised-to-raw conversion are checked on
 * processors of their own. Values appear in two scales: the tables hold raw units such as 1800,
 * while JUCE's parameter calls take and return 0 to 1, so the checks convert before comparing. A
 * deliberate layout change therefore needs the same edit in these literals.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace zvvell::params;

// Selects which JUCE parameter class a row must turn out to be, and whether its interval and skew
// are compared.
enum class K
{
    flt,
    choice,
    toggle
};

// One expected parameter. The index must equal the row's place in the processor's parameter list,
// so inserting a parameter in the middle shifts every later row.
struct Row
{
    int index;
    const char* id;
    const char* name;
    K kind;
    // All in raw units. For a choice, start and end are the first and last item index, so the ten
    // texts of dnaType give 0 to 9, and def is an index too.
    float start, end, interval, skew, def;
    const char* defaultText;
};

// The contract hosts, saved states and snapshots rely on, written out independently of the table
// the code builds from.
const Row expected[] = {
    { 0, "mode", "Mode", K::choice, 0, 2, 1, 1, 0, "LIVE" },
    { 1, "character", "Character", K::choice, 0, 3, 1, 1, 0, "TEQUILA" },
    { 2, "grit", "GRIT", K::flt, 0, 1, 0.01f, 1, 0.55f, "0.55" },
    { 3, "soul", "SOUL", K::flt, 0, 1, 0.01f, 1, 0.78f, "0.78" },
    { 4, "chaos", "CHAOS", K::flt, 0, 1, 0.01f, 1, 0.55f, "0.55" },
    { 5, "power", "POWER", K::flt, 0, 1, 0.01f, 1, 0.55f, "0.55" },
    { 6, "cutoff", "Tone", K::flt, 120, 8000, 1, 0.35f, 1800, "1800" },
    { 7, "output", "Output", K::flt, -24, 6, 0.01f, 1, -4, "-4.00" },
    { 8, "input", "Input", K::flt, -24, 18, 0.01f, 1, 0, "0.00" },
    { 9, "submix", "Sub Mix", K::flt, 0, 1, 0.01f, 1, 0.35f, "0.35" },
    { 10, "attackkeep", "Attack Keep", K::flt, 0, 1, 0.01f, 1, 0.8f, "0.80" },
    { 11, "gate", "Gate", K::flt, -80, -30, 0.01f, 1, -62, "-62.00" },
    { 12, "tracking", "Tracking", K::flt, 0, 1, 0.01f, 1, 0.68f, "0.68" },
    { 13, "octave", "Sub Octave", K::choice, 0, 2, 1, 1, 1, "-1" },
    { 14, "eqsub", "EQ Sub", K::flt, -12, 12, 0.01f, 1, 0, "0.00" },
    { 15, "eqbody", "EQ Body", K::flt, -12, 12, 0.01f, 1, 0, "0.00" },
    { 16, "eqlowmid", "EQ Low Mid", K::flt, -12, 12, 0.01f, 1, 0, "0.00" },
    { 17, "eqpresence", "EQ Presence", K::flt, -12, 12, 0.01f, 1, 0, "0.00" },
    { 18, "eqair", "EQ Air", K::flt, -12, 12, 0.01f, 1, 0, "0.00" },
    { 19, "engine", "VELL Engine", K::choice, 0, 4, 1, 1, 0, "TEQUILA" },
    { 20, "texture", "Texture", K::flt, 0, 1, 0.01f, 1, 0.5f, "0.50" },
    { 21, "weight", "Weight", K::flt, 0, 1, 0.01f, 1, 0.55f, "0.55" },
    { 22, "motion", "Motion", K::flt, 0, 1, 0.01f, 1, 0.25f, "0.25" },
    { 23, "space", "Space", K::flt, 0, 1, 0.01f, 1, 0.2f, "0.20" },
    { 24, "blend", "Blend", K::flt, 0, 1, 0.01f, 1, 0.8f, "0.80" },
    { 25, "dnaType", "DNA Type", K::choice, 0, 9, 1, 1, 0, "TUBE" },
    { 26, "octaverOn", "Octaver On", K::toggle, 0, 1, 1, 1, 1, "On" },
    { 27, "driveOn", "Drive On", K::toggle, 0, 1, 1, 1, 1, "On" },
    { 28, "filterOn", "Filter On", K::toggle, 0, 1, 1, 1, 1, "On" },
    { 29, "chorusOn", "Chorus On", K::toggle, 0, 1, 1, 1, 1, "On" },
    { 30, "synthLayerOn", "Synth Layer On", K::toggle, 0, 1, 1, 1, 1, "On" },
    { 31, "spaceOn", "Space On", K::toggle, 0, 1, 1, 1, 1, "On" },
    { 32, "octaverMix", "Octaver Mix", K::flt, 0, 1, 0.01f, 1, 0.42f, "0.42" },
    { 33, "driveMix", "Drive Mix", K::flt, 0, 1, 0.01f, 1, 0.52f, "0.52" },
    { 34, "filterMix", "Filter Mix", K::flt, 0, 1, 0.01f, 1, 0.38f, "0.38" },
    { 35, "chorusMix", "Chorus Mix", K::flt, 0, 1, 0.01f, 1, 0.34f, "0.34" },
    { 36, "synthLayerMix", "Synth Layer Mix", K::flt, 0, 1, 0.01f, 1, 0.34f, "0.34" },
    { 37, "spaceMix", "Space Mix", K::flt, 0, 1, 0.01f, 1, 0.25f, "0.25" },
};

TEST (ParameterLayout, HostSeesTheThirtyEightParametersInOrderWithTheirRangesAndDefaults)
{
    ZVVellAudioProcessor processor;
    const auto& params = processor.getParameters();
    // The loop below visits only the expected rows, so this count is what catches an extra
    // parameter. It asserts because the rows index into this list.
    ASSERT_EQ (params.size(), 38);

    for (const auto& row : expected)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[row.index]);
        // Asserts rather than expects, since every later check in the loop dereferences the
        // pointer.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterIndex(), row.index);
        EXPECT_EQ (p->getParameterID(), juce::String (row.id));
        EXPECT_EQ (p->getVersionHint(), 0);
        // The argument is a maximum length, set well above the longest name so that nothing is cut
        // off.
        EXPECT_EQ (p->getName (100), juce::String (row.name));
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        switch (row.kind)
        {
            case K::flt: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case K::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case K::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
        }

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);

        // The interval and skew columns of choice and toggle rows are not compared; the 1s there
        // only fill the row.
        if (row.kind == K::flt)
        {
            EXPECT_FLOAT_EQ (range.interval, row.interval);
            EXPECT_FLOAT_EQ (range.skew, row.skew);
        }

        // The declared default is normalised, so it is converted back first: for output, (-4 + 24)
        // / 30 is about 0.667, which maps back to -4. The next check reads the live value instead,
        // showing that a new processor really starts at that default.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.def, 1.0e-4f);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (row.id)->load(), row.def, 1.0e-4f);
        // Pins the display format as well as the value: rows with a 0.01 interval show two
        // decimals, cutoff with its interval of 1 shows none, and octave at index 1 shows its item
        // text "-1".
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (row.defaultText));
    }
}

TEST (ParameterLayout, ChoiceTextsAreTheSystemsOwn)
{
    ZVVellAudioProcessor processor;
    // The cast result is used directly, so the id must name an existing choice parameter.
    auto choicesOf = [&] (const char* id) {
        return dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id))->choices;
    };

    // Order matters as much as spelling, because the stored value is the position in the list:
    // octave's default of 1 means "-1", the second text.
    EXPECT_EQ (choicesOf ("mode"), juce::StringArray ({ "LIVE", "SYNTH", "HYBRID" }));
    EXPECT_EQ (choicesOf ("character"), juce::StringArray ({ "TEQUILA", "AI MENTOR", "JOKER", "FUTURE" }));
    EXPECT_EQ (choicesOf ("octave"), juce::StringArray ({ "-2", "-1", "+1" }));
    EXPECT_EQ (choicesOf ("engine"), juce::StringArray ({ "TEQUILA", "AI MENTOR", "JOKER", "FUTURE ADVISER", "N.I.N.A." }));
    EXPECT_EQ (choicesOf ("dnaType"),
               juce::StringArray ({ "TUBE", "TAPE", "GERMANIUM", "SILICON", "ANALOG", "DIGITAL", "BROKEN", "CRYSTAL", "NEURAL", "ORGANIC" }));
}

TEST (ParameterLayout, NormalisedValuesMapToTheRangesUnits)
{
    ZVVellAudioProcessor processor;
    auto* cutoff = processor.parameters.getParameter ("cutoff");
    // A skewed range normalises as the linear proportion raised to the skew: 1680 / 7880 is about
    // 0.2132, and 0.2132 to the power 0.35 is about 0.5822. The literal on the next line holds the
    // result without relying on the same formula.
    EXPECT_NEAR (cutoff->getDefaultValue(), std::pow ((1800.0f - 120.0f) / 7880.0f, 0.35f), 1.0e-4f);
    EXPECT_NEAR (cutoff->getDefaultValue(), 0.5822f, 1.0e-3f);

    struct Case
    {
        const char* id;
        float normalised;
        float raw;
    };

    // All cases run on one processor, each overwriting what it needs. Halfway through gate's
    // unskewed range is -80 + 0.5 * 50 = -55, while 0 and 1 must land on the exact ends of a
    // range.
    for (const auto& c : { Case { "gate", 0.5f, -55.0f }, Case { "output", 0.0f, -24.0f }, Case { "output", 1.0f, 6.0f },
                           Case { "input", 1.0f, 18.0f }, Case { "engine", 1.0f, 4.0f } })
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        auto* p = processor.parameters.getParameter (c.id);
        // Takes the normalised value, whereas the pointer read on the next line yields raw units,
        // so the pair exercises the whole conversion.
        p->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.raw, 1.0e-4f);
    }
}
} // namespace
