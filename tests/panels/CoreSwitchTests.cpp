/*
 * Presses the core through a fixture and checks what each press does to the processor: its enabled
 * flag, its parameters and the blend remembered for later. The tests write band levels straight
 * into the processor, so no audio runs, and the enabling press turns those levels into a parameter
 * setup that is compared with formulas restated here. A press toggles, so the meaning of each one
 * depends on the presses before it; a new fixture starts enabled, which is why many tests press
 * once to bypass first. Band levels have to be in place before the press that enables.
 */
#include "panels/CoreTestAccess.h"
#include "ui/panels/CoreSwitch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace
{
using zvvell::test::CoreFixture;
namespace params = zvvell::params;

// Reads in the parameter's own units, so an EQ band comes back in dB. The values a GestureLog
// collects are normalised to 0..1 instead.
float raw (ZVVellAudioProcessor& p, params::Index index)
{
    return p.rawParameter (index);
}

// The value a float parameter with a 0.01 interval ends at.
float snapped (float value)
{
    // Two decimals survive: -5.2416 dB, the EQ for a full band, becomes -5.24.
    return std::round (value * 100.0f) / 100.0f;
}

// Nothing is clamped on the way in, so levels such as 3.0 or -2.0 reach the switch as they are.
void setBands (ZVVellAudioProcessor& p, std::array<float, 5> bands)
{
    for (std::size_t i = 0; i < bands.size(); ++i)
        p.bandLevels[i] = bands[i];
}

// Counts each parameter's gestures and value changes, as a host would see them.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Registers on every parameter, and the destructor takes it off again. The log must therefore
    // be declared after the fixture that owns the processor, so that it is destroyed first.
    explicit GestureLog (ZVVellAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { values[index].push_back (value); }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (starting)
            ++begins[index];
        else
            ++ends[index];
    }

    ZVVellAudioProcessor& processor;
    // Keyed by parameter index, with the values in order of arrival, so front() is the first write
    // seen since the log was created.
    std::map<int, std::vector<float>> values;
    std::map<int, int> begins, ends;
};

// Bypassing puts the current blend of 0.8 aside and sets the parameter to exactly zero. The flag
// is also checked in the state tree, since that is what a saved state carries.
TEST (CoreSwitch, ANewInstanceBypassesOnTheFirstPress)
{
    CoreFixture f;
    auto& p = *f.processor;
    ASSERT_TRUE (p.isVellifyEnabled());
    ASSERT_FLOAT_EQ (raw (p, params::blend), 0.8f);

    f.press();

    EXPECT_FALSE (p.isVellifyEnabled());
    EXPECT_FLOAT_EQ (p.vellifyBlendBeforeBypass, 0.8f);
    EXPECT_EQ (raw (p, params::blend), 0.0f);
    EXPECT_EQ (p.parameters.state.getProperty ("vellifyEnabled"), juce::var (false));
}

TEST (CoreSwitch, EnableWritesTheMeasuredSetup)
{
    struct Case { const char* name; std::array<float, 5> bands; };
    const Case cases[] = {
        { "silence", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "all full", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { "mixed", { 0.2f, 0.55f, 0.7f, 0.9f, 0.1f } },
        { "past the limits", { 3.0f, -2.0f, 5.0f, 3.0f, 4.0f } },
    };

    // Expected values in the parameters' own units (the EQ in dB), before the 0.01 snapping.
    const auto expected = [] (const std::array<float, 5>& b)
    {
        // The "past the limits" case drives each formula into one of its bounds: a sub band of 3.0
        // gives 0.5 + 0.42 * (0.48 - 3.0) = -0.5584, held at 0.2, which is -7.2 dB, while the body
        // band of -2.0 ends at 0.8, or +7.2 dB. Blend would be 0.5 and stops at 0.58.
        const auto lim = [] (float v, float lo, float hi) { return juce::jlimit (lo, hi, v); };
        const auto eqDb = [&] (float band) { return -12.0f + 24.0f * lim (0.5f + 0.42f * (0.48f - band), 0.2f, 0.8f); };
        return std::vector<std::pair<params::Index, float>> {
            { params::grit, lim (0.62f - 0.35f * b[3], 0.15f, 0.78f) }, { params::power, lim (0.70f - 0.25f * b[0], 0.28f, 0.82f) },
            { params::soul, lim (0.48f + 0.35f * b[2], 0.35f, 0.90f) }, { params::submix, lim (0.48f - 0.30f * b[0], 0.12f, 0.58f) },
            { params::eqsub, eqDb (b[0]) }, { params::eqbody, eqDb (b[1]) }, { params::eqlowmid, eqDb (b[2]) },
            { params::eqpresence, eqDb (b[3]) }, { params::eqair, eqDb (b[4]) },
            { params::texture, lim (0.62f - 0.28f * b[3], 0.18f, 0.82f) }, { params::weight, lim (0.72f - 0.30f * b[0], 0.22f, 0.86f) },
            { params::motion, lim (0.18f + 0.34f * b[2], 0.08f, 0.72f) }, { params::space, lim (0.12f + 0.30f * b[4], 0.04f, 0.62f) },
            { params::blend, lim (0.86f - 0.12f * b[0], 0.58f, 0.94f) },
        };
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CoreFixture f;
        auto& p = *f.processor;
        f.press(); // bypass
        setBands (p, c.bands);
        f.press(); // enable

        EXPECT_TRUE (p.isVellifyEnabled());
        for (const auto& [index, value] : expected (c.bands))
            EXPECT_NEAR (raw (p, index), snapped (value), 1e-4f) << params::idOf (index);
    }

    // The worked silence values: every EQ band lifted to +4.84 dB (4.8384 snapped).
    CoreFixture f;
    f.press();
    setBands (*f.processor, {});
    f.press();
    EXPECT_NEAR (raw (*f.processor, params::eqsub), 4.84f, 1e-4f);
    EXPECT_NEAR (raw (*f.processor, params::blend), 0.86f, 1e-4f);
}

TEST (CoreSwitch, EachParameterIsWrittenTheWayTheSwitchPromises)
{
    CoreFixture f;
    auto& p = *f.processor;
    setBands (p, { 0.3f, 0.4f, 0.5f, 0.6f, 0.7f });
    f.press(); // bypass

    {
        // Created after the bypass, so it holds the writes of the enabling press alone.
        GestureLog log (p);
        f.press(); // enable

        // Two complete gestures on blend: the remembered value first, then the measured one.
        EXPECT_EQ (log.begins[params::blend], 2);
        EXPECT_EQ (log.ends[params::blend], 2);
        ASSERT_FALSE (log.values[params::blend].empty());
        EXPECT_NEAR (log.values[params::blend].front(), 0.8f, 1e-3f);

        for (auto index : { params::texture, params::weight, params::motion, params::space })
        {
            EXPECT_EQ (log.begins[index], 1) << params::idOf (index);
            EXPECT_EQ (log.ends[index], 1) << params::idOf (index);
        }

        // Notify and listener writes reach the listeners without a gesture.
        for (auto index : { params::grit, params::power, params::soul, params::submix, params::eqsub, params::eqbody,
                            params::eqlowmid, params::eqpresence, params::eqair })
        {
            EXPECT_EQ (log.begins[index], 0) << params::idOf (index);
            EXPECT_EQ (log.values[index].size(), 1u) << params::idOf (index);
        }
    }

    // A fresh log is needed here: looking up a missing key with [] adds an empty entry, so the
    // checks above could enlarge the first log's maps. On this one, values.size() counts just the
    // parameters that changed.
    GestureLog log (p);
    f.press(); // bypass: one gesture, on blend only
    EXPECT_EQ (log.begins[params::blend], 1);
    EXPECT_EQ (log.ends[params::blend], 1);
    EXPECT_EQ (log.values.size(), 1u);
}

// The remembered blend has a floor: bypassing at 0.0 stores 0.05, so the next enable first
// restores something audible rather than zero. Values of 0.63 and 1.0 are stored unchanged.
TEST (CoreSwitch, ARememberedBlendComesBackBeforeTheMeasurement)
{
    struct Case { float blend; float remembered; };
    for (const auto& c : { Case { 0.63f, 0.63f }, Case { 0.0f, 0.05f }, Case { 1.0f, 1.0f } })
    {
        SCOPED_TRACE (c.blend);
        CoreFixture f;
        auto& p = *f.processor;
        p.setParameterFromRawValue ("blend", c.blend);

        f.press();
        EXPECT_NEAR (p.vellifyBlendBeforeBypass, c.remembered, 1e-6f);
        EXPECT_EQ (raw (p, params::blend), 0.0f);

        GestureLog log (p);
        f.press();
        // Two writes are expected, the restored blend and then the measured one; the check also
        // keeps front() off an empty vector.
        ASSERT_GE (log.values[params::blend].size(), 2u);
        EXPECT_NEAR (log.values[params::blend].front(), snapped (c.remembered), 1e-4f);
        EXPECT_NEAR (raw (p, params::blend), 0.86f, 1e-4f); // measured in silence
        EXPECT_NEAR (p.vellifyBlendBeforeBypass, c.remembered, 1e-6f) << "an enable leaves the memory alone";
    }
}

TEST (CoreSwitch, ADoublePressFromEachState)
{
    {
        CoreFixture f; // enabled: bypass, then enable and measure
        setBands (*f.processor, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f });
        f.press();
        f.press();
        EXPECT_TRUE (f.processor->isVellifyEnabled());
        // With full bands, blend is 0.86 - 0.12 = 0.74 and grit is 0.62 - 0.35 = 0.27.
        EXPECT_NEAR (raw (*f.processor, params::blend), 0.74f, 1e-4f);
        EXPECT_NEAR (raw (*f.processor, params::grit), 0.27f, 1e-4f);
    }
    {
        CoreFixture f; // bypassed: enable and measure, then bypass again remembering the measured blend
        f.press();
        setBands (*f.processor, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f });
        f.press();
        f.press();
        EXPECT_FALSE (f.processor->isVellifyEnabled());
        EXPECT_EQ (raw (*f.processor, params::blend), 0.0f);
        // The memory now holds the measured 0.74 in place of the initial 0.8. Soul keeps its
        // measured 0.48 + 0.35 = 0.83, because a bypass changes blend only.
        EXPECT_NEAR (f.processor->vellifyBlendBeforeBypass, 0.74f, 1e-4f);
        EXPECT_NEAR (raw (*f.processor, params::soul), 0.83f, 1e-4f);
    }
}

TEST (CoreSwitch, ParametersOutsideTheSetupAreNeverWritten)
{
    CoreFixture f;
    auto& p = *f.processor;
    // The fixed seed repeats the same values on every run. They are normalised, as
    // setValueNotifyingHost expects, and move the parameters off their defaults so that a reset to
    // default would show too.
    juce::Random random (0xc07e);

    for (std::size_t i = 0; i < params::numParameters; ++i)
    {
        auto* parameter = p.getParameters()[static_cast<int> (i)];
        parameter->setValueNotifyingHost (random.nextFloat());
    }
    setBands (p, { 0.9f, 0.1f, 0.4f, 0.7f, 0.2f });

    std::array<float, params::numParameters> before {};
    for (std::size_t i = 0; i < before.size(); ++i)
        before[i] = raw (p, static_cast<params::Index> (i));

    GestureLog log (p);
    // Starting enabled, four presses go through bypass and enable twice each.
    for (int n = 0; n < 4; ++n)
        f.press();

    std::set<int> written;
    for (const auto& setup : zvvell::panels::coreSwitch::measuredSetup ({}))
        written.insert (setup.parameter);
    // Four tone controls, five EQ bands, texture, weight, motion, space and blend make 14. Without
    // this count, a parameter added to the setup would silently drop out of the check below.
    EXPECT_EQ (written.size(), 14u);

    for (std::size_t i = 0; i < before.size(); ++i)
    {
        if (written.count (static_cast<int> (i)) != 0)
            continue;
        EXPECT_EQ (raw (p, static_cast<params::Index> (i)), before[i]) << params::idOf (static_cast<params::Index> (i));
        // count() looks without inserting. It also catches a write that left the value as it was,
        // which the comparison of raw values would miss.
        EXPECT_EQ (log.values.count (static_cast<int> (i)), 0u) << params::idOf (static_cast<params::Index> (i));
    }
}

TEST (CoreSwitch, ThePressWritesIntoTheTreeALoadPutInPlace)
{
    CoreFixture f;
    auto& p = *f.processor;

    // A saved state that was bypassed, loaded into the running instance: the load replaces the tree.
    ZVVellAudioProcessor other;
    other.setStateProperty ("vellifyEnabled", false);
    other.setParameterFromRawValue ("blend", 0.0f);
    juce::MemoryBlock block;
    other.getStateInformation (block);

    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    // A new instance starts enabled, so false can only have come from the loaded state.
    ASSERT_FALSE (p.isVellifyEnabled());

    f.press();
    EXPECT_TRUE (p.isVellifyEnabled());
    // The tree is reached through the processor each time; a ValueTree handle kept from before the
    // load would still refer to the replaced one.
    EXPECT_EQ (p.parameters.state.getProperty ("vellifyEnabled"), juce::var (true));

    f.press();
    EXPECT_EQ (p.parameters.state.getProperty ("vellifyEnabled"), juce::var (false));

    // The switch state travels with the next save.
    ZVVellAudioProcessor reloaded;
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_FALSE (reloaded.isVellifyEnabled());
}
} // namespace
