/*
 * Checks the ten snapshot slots of ZVVellAudioProcessor from both sides: what a recall writes to
 * the parameters, and what a capture leaves in the state tree. An empty slot answers with a fixed
 * scene, a captured one with its stored values, kept as children of "CognitiveSnapshots" under
 * parameters.state. The tests set parameters, capture or recall, then compare raw values or tree
 * properties. The last two pass the state through saveState and loadState first, so slots and
 * values arrive as text. Each test builds its own processors, so nothing carries over between
 * them.
 */
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>

namespace
{
using namespace zvvell::test;
namespace params = zvvell::params;

// The result is a handle on the processor's own tree, not a copy. It is invalid while no such
// child exists, which a test can use as proof that nothing was stored.
juce::ValueTree snapshotsOf (ZVVellAudioProcessor& processor)
{
    return processor.parameters.state.getChildWithName ("CognitiveSnapshots");
}

// A factory recall writes these from its row; "character", "soul", "output", "input", "gate",
// "tracking" and "octave" keep what they held.
TEST (CognitiveSnapshots, FactoryScenesForEmptySlots)
{
    // A row's position is its slot number and the columns follow the field order, so reordering
    // either shifts the expectations. Slot 4, for instance, expects engine 4, mode 2, dnaType 7
    // and grit 0.36.
    const struct
    {
        int engine, mode, dnaType;
        float texture, weight, motion, chaos, space, blend;
        float grit, power, attackkeep, submix, cutoff;
    } rows[] = {
        { 1, 0, 8, 0.34f, 0.54f, 0.12f, 0.08f, 0.08f, 0.84f, 0.32f, 0.67f, 0.93f, 0.37f, 2752.0f },
        { 3, 2, 3, 0.58f, 0.78f, 0.24f, 0.14f, 0.10f, 0.88f, 0.46f, 0.78f, 0.88f, 0.46f, 4024.0f },
        { 0, 0, 1, 0.64f, 0.62f, 0.18f, 0.07f, 0.18f, 0.82f, 0.49f, 0.71f, 0.72f, 0.40f, 4342.0f },
        { 3, 2, 3, 0.76f, 0.84f, 0.18f, 0.24f, 0.08f, 0.92f, 0.56f, 0.81f, 0.88f, 0.48f, 4978.0f },
        { 4, 2, 7, 0.42f, 0.46f, 0.74f, 0.16f, 0.86f, 0.72f, 0.36f, 0.63f, 0.82f, 0.33f, 3176.0f },
        { 1, 2, 8, 0.52f, 0.62f, 0.58f, 0.22f, 0.38f, 0.82f, 0.42f, 0.71f, 0.93f, 0.40f, 3706.0f },
        { 3, 2, 5, 0.68f, 0.80f, 0.62f, 0.38f, 0.54f, 0.88f, 0.51f, 0.79f, 0.88f, 0.46f, 4554.0f },
        { 4, 0, 9, 0.24f, 0.48f, 0.44f, 0.05f, 0.48f, 0.72f, 0.26f, 0.64f, 0.82f, 0.34f, 2222.0f },
        { 0, 0, 9, 0.38f, 0.58f, 0.14f, 0.04f, 0.12f, 0.78f, 0.34f, 0.69f, 0.72f, 0.38f, 2964.0f },
        { 1, 0, 4, 0.44f, 0.68f, 0.32f, 0.08f, 0.08f, 0.90f, 0.38f, 0.73f, 0.93f, 0.42f, 3282.0f },
    };

    for (int slot = 0; slot < 10; ++slot)
    {
        const auto& row = rows[slot];
        ZVVellAudioProcessor processor;
        scrambleParameters (processor, 0.93f, 1, 0.0f);
        // Taken between scramble and recall, because the seven kept parameters must equal these
        // values afterwards.
        const auto before = rawParameters (processor);

        processor.recallCognitiveSnapshot (slot);

        const auto raw = [&processor] (params::Index i) { return processor.rawParameter (i); };
        SCOPED_TRACE ("slot " + std::to_string (slot));

        // Small whole numbers are exact in a float, so the three choices, and the cutoff with its
        // whole values, are compared for equality. The fractional values get a tolerance for
        // rounding.
        EXPECT_EQ (raw (params::engine), float (row.engine));
        EXPECT_EQ (raw (params::mode), float (row.mode));
        EXPECT_EQ (raw (params::dnaType), float (row.dnaType));
        EXPECT_NEAR (raw (params::texture), row.texture, 1.0e-6f);
        EXPECT_NEAR (raw (params::weight), row.weight, 1.0e-6f);
        EXPECT_NEAR (raw (params::motion), row.motion, 1.0e-6f);
        EXPECT_NEAR (raw (params::chaos), row.chaos, 1.0e-6f);
        EXPECT_NEAR (raw (params::space), row.space, 1.0e-6f);
        EXPECT_NEAR (raw (params::blend), row.blend, 1.0e-6f);
        EXPECT_NEAR (raw (params::grit), row.grit, 1.0e-6f);
        EXPECT_NEAR (raw (params::power), row.power, 1.0e-6f);
        EXPECT_NEAR (raw (params::attackkeep), row.attackkeep, 1.0e-6f);
        EXPECT_NEAR (raw (params::submix), row.submix, 1.0e-6f);
        EXPECT_EQ (raw (params::cutoff), row.cutoff);

        // The EQ bands and the modules have no column because their expectation is the same for
        // each slot: bands at zero, modules on, mixes at their defaults.
        for (auto eq : { params::eqsub, params::eqbody, params::eqlowmid, params::eqpresence, params::eqair })
            EXPECT_EQ (raw (eq), 0.0f) << params::idOf (eq);

        for (std::size_t m = 0; m < 6; ++m)
        {
            EXPECT_EQ (raw (params::moduleSwitches[m]), 1.0f) << params::idOf (params::moduleSwitches[m]);
            EXPECT_FLOAT_EQ (raw (params::moduleMixes[m]), params::defaultOf (params::moduleMixes[m])) << params::idOf (params::moduleMixes[m]);
        }

        for (auto kept : { params::character, params::soul, params::output, params::input, params::gate, params::tracking, params::octave })
            EXPECT_EQ (raw (kept), before[(std::size_t) kept]) << params::idOf (kept);

        // Recalling an empty slot still makes it the active one, although no child is created for
        // it.
        EXPECT_EQ (processor.getActiveCognitiveSnapshot(), slot);
        EXPECT_FALSE (snapshotsOf (processor).isValid()) << "a recall stores nothing";
    }
}

TEST (CognitiveSnapshots, CaptureThenRecallRestoresEveryParameter)
{
    ZVVellAudioProcessor processor;
    scrambleParameters (processor, 0.37f, 1, 0.0f);
    const auto captured = rawParameters (processor);
    processor.captureCognitiveSnapshot (3);

    scrambleParameters (processor, 0.71f, 2, 1.0f);
    // Guards against an empty pass: if the second scramble left a parameter at its captured value,
    // the comparison after the recall could not tell whether that parameter was restored.
    for (std::size_t i = 0; i < params::numParameters; ++i)
        ASSERT_NE (processor.rawParameter ((params::Index) i), captured[i]) << params::table[i].id;

    processor.recallCognitiveSnapshot (3);
    // Exact equality, so a value must survive the trip through the snapshot without any rounding.
    EXPECT_EQ (rawParameters (processor), captured);
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 3);
}

TEST (CognitiveSnapshots, CaptureRecordsSceneAndRootProperties)
{
    ZVVellAudioProcessor processor;
    processor.bandLevels[0] = 0.25f;
    processor.bandLevels[1] = 0.5f;
    processor.pitchConfidence = 87.0f;
    processor.noiseFloorDb = -72.5f;
    processor.detectedPitchHz = 41.2f;
    processor.vellifyBlendBeforeBypass = 0.65f;
    // The property has to be absent here, otherwise finding it after the capture would not show
    // that the capture wrote it.
    ASSERT_FALSE (processor.parameters.state.hasProperty ("vellifyEnabled"));

    processor.captureCognitiveSnapshot (6);

    const auto& root = processor.parameters.state;
    EXPECT_TRUE (root.hasProperty ("vellifyEnabled"));
    EXPECT_TRUE (processor.isVellifyEnabled());
    EXPECT_FLOAT_EQ ((float) root.getProperty ("vellifyBlendBeforeBypass"), 0.65f);
    EXPECT_EQ ((int) root.getProperty ("schemaVersion"), 4);
    EXPECT_EQ ((int) root.getProperty ("mixLawVersion"), 2);
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 6);

    // Children are not indexed by slot: slot 6 is the only one captured, so it is child 0.
    const auto snapshot = snapshotsOf (processor).getChild (0);
    EXPECT_EQ (snapshot.getType().toString(), juce::String ("Snapshot"));
    EXPECT_EQ (snapshot.getProperty ("name").toString(), juce::String ("CYBER BASS"));
    // 0.75 equals the two band levels set above, 0.25 + 0.5; the next three expectations are the
    // values set directly on the processor.
    EXPECT_FLOAT_EQ ((float) snapshot.getProperty ("lowFocus"), 0.75f);
    EXPECT_FLOAT_EQ ((float) snapshot.getProperty ("stability"), 87.0f);
    EXPECT_FLOAT_EQ ((float) snapshot.getProperty ("noiseFloor"), -72.5f);
    EXPECT_FLOAT_EQ ((float) snapshot.getProperty ("pitch"), 41.2f);

    // Walks the parameter table itself, so a parameter added there is covered without touching
    // this test.
    for (const auto& spec : params::table)
        EXPECT_TRUE (snapshot.hasProperty (spec.id)) << spec.id;
}

TEST (CognitiveSnapshots, SlotsAreClamped)
{
    ZVVellAudioProcessor processor;
    processor.recallCognitiveSnapshot (42);
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 9);
    // No other factory row has dnaType 4, so this value shows that 42 became slot 9 and not just
    // that the active number was clamped.
    EXPECT_EQ (processor.rawParameter (params::dnaType), 4.0f) << "slot 9's factory scene";

    processor.captureCognitiveSnapshot (-5);
    const auto snapshots = snapshotsOf (processor);
    // One child only, since the recall above stored nothing; -5 was clamped before storing, so the
    // child carries slot 0.
    ASSERT_EQ (snapshots.getNumChildren(), 1);
    EXPECT_EQ ((int) snapshots.getChild (0).getProperty ("slot"), 0);
    EXPECT_EQ (snapshots.getChild (0).getProperty ("name").toString(), juce::String ("STUDIO SESSION"));

    // The active slot is also clamped when read, because the property may hold anything: numbers
    // out of range, numeric text, or text with no usable number. 15 reads as 9, "7" as 7 and "nan"
    // as 0.
    const struct
    {
        juce::var stored;
        int expected;
    } active[] = { { 15, 9 }, { -3, 0 }, { "7", 7 }, { "nan", 0 }, { "-2147483648", 0 }, { {}, 0 } };

    for (const auto& c : active)
    {
        // A void entry stands for a property that is absent, so it is removed instead of being set
        // to an empty value.
        if (c.stored.isVoid())
            processor.parameters.state.removeProperty ("activeCognitiveSnapshot", nullptr);
        else
            processor.parameters.state.setProperty ("activeCognitiveSnapshot", c.stored, nullptr);

        EXPECT_EQ (processor.getActiveCognitiveSnapshot(), c.expected) << c.stored.toString();
    }
}

TEST (CognitiveSnapshots, CapturingTwiceUpdatesOneChild)
{
    ZVVellAudioProcessor processor;
    processor.setParameterFromRawValue ("grit", 0.2f);
    processor.captureCognitiveSnapshot (2);
    processor.setParameterFromRawValue ("grit", 0.9f);
    processor.captureCognitiveSnapshot (2);

    const auto snapshots = snapshotsOf (processor);
    ASSERT_EQ (snapshots.getNumChildren(), 1);
    const auto snapshot = snapshots.getChild (0);
    EXPECT_EQ ((int) snapshot.getProperty ("slot"), 2);
    EXPECT_EQ (snapshot.getPropertyName (0).toString(), juce::String ("slot")) << "updated in place";
    EXPECT_FLOAT_EQ ((float) snapshot.getProperty ("grit"), 0.9f);

    // 0.5 differs from both captures, so reading 0.9 afterwards can come only from the second one,
    // not from the first or from a recall that did nothing.
    processor.setParameterFromRawValue ("grit", 0.5f);
    processor.recallCognitiveSnapshot (2);
    EXPECT_FLOAT_EQ (processor.rawParameter (params::grit), 0.9f);
}

// Sets the process time zone for one scope (POSIX TZ strings need no zone database).
class ScopedTimeZone
{
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive the change. tzset makes the C library take up the new zone.
    explicit ScopedTimeZone (const char* zone)
    {
        if (const char* old = std::getenv ("TZ"))
            previous = old;

        ::setenv ("TZ", zone, 1);
        ::tzset();
    }

    // Puts back the old value, or removes the variable if there was none, then calls tzset again
    // so later local times use the restored zone.
    ~ScopedTimeZone()
    {
        if (previous)
            ::setenv ("TZ", previous->c_str(), 1);
        else
            ::unsetenv ("TZ");

        ::tzset();
    }

private:
    // Empty optional means TZ was not set at all, which differs from being set to an empty string.
    std::optional<std::string> previous;
};

// "capturedAt" is local time in ISO 8601 with milliseconds and the zone's offset, and names the
// moment of capture whatever the zone.
TEST (CognitiveSnapshots, CaptureTimeFormatInTwoTimeZones)
{
    // POSIX zones count the hours to add to local time to reach UTC, so the sign is the reverse of
    // the ISO suffix: "<-03>3" gives -03:00 and "<+0530>-5:30" gives +05:30.
    const struct
    {
        const char* zone;
        const char* suffix;
    } zones[] = { { "UTC0", "Z" }, { "<-03>3", "-03:00" }, { "<+0530>-5:30", "+05:30" } };

    const std::regex format (R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)");

    for (const auto& z : zones)
    {
        // Must be in place before the capture formats its time, and lasts until the end of this
        // loop pass.
        ScopedTimeZone zone (z.zone);
        ZVVellAudioProcessor processor;

        // Two clock readings bracket the capture. The parsed text must fall between them, so a
        // wrong offset would miss by hours, and dropped milliseconds could turn 12:00:00.250 into
        // 12:00:00.000, earlier than the first reading.
        const auto before = juce::Time::getCurrentTime().toMilliseconds();
        processor.captureCognitiveSnapshot (0);
        const auto after = juce::Time::getCurrentTime().toMilliseconds();

        const auto text = snapshotsOf (processor).getChild (0).getProperty ("capturedAt").toString();
        EXPECT_TRUE (std::regex_match (text.toStdString(), format)) << z.zone << ": " << text;
        EXPECT_TRUE (text.endsWith (z.suffix)) << z.zone << ": " << text;

        const auto parsed = juce::Time::fromISO8601 (text).toMilliseconds();
        EXPECT_GE (parsed, before) << z.zone << ": " << text;
        EXPECT_LE (parsed, after) << z.zone << ": " << text;
    }
}

// After a load every property is text; the slot written as "4" still answers for slot 4.
TEST (CognitiveSnapshots, SlotStoredAsTextIsFoundAfterLoad)
{
    ZVVellAudioProcessor source;
    source.setParameterFromRawValue ("grit", 0.11f);
    source.captureCognitiveSnapshot (4);

    ZVVellAudioProcessor target;
    loadState (target, saveState (source));
    // Confirms the premise: the slot really is text here, so a lookup comparing only integers
    // would miss it.
    ASSERT_TRUE (snapshotsOf (target).getChild (0).getProperty ("slot").isString());

    // Three outcomes stay distinct: 0.11 if the snapshot is found, 0.36 if slot 4's factory scene
    // is used instead, 0.6 if the recall writes nothing.
    target.setParameterFromRawValue ("grit", 0.6f);
    target.recallCognitiveSnapshot (4);
    EXPECT_FLOAT_EQ (target.rawParameter (params::grit), 0.11f) << "the captured scene, not the factory one";
}

// A snapshot from a file may lack values or hold ones that are not finite numbers: those
// parameters stay as they are and the rest are recalled.
TEST (CognitiveSnapshots, MissingOrNonFiniteValuesLeaveTheirParameters)
{
    ZVVellAudioProcessor source;
    scrambleParameters (source, 0.37f);
    source.captureCognitiveSnapshot (5);
    auto xml = xmlOf (saveState (source));
    // Points into the tree owned by xml, so xml must stay alive while the attributes are edited.
    // Only the snapshot is altered; the root's own parameters stay intact.
    auto* snapshot = xml->getChildByName ("CognitiveSnapshots")->getChildByName ("Snapshot");
    snapshot->removeAttribute ("character");
    snapshot->setAttribute ("grit", "nan");
    snapshot->setAttribute ("cutoff", "inf");
    // Finite as a double but beyond the largest float, about 3.4e38, so it counts as non-finite
    // once narrowed.
    snapshot->setAttribute ("blend", "1e39");
    snapshot->setAttribute ("output", "-inf");

    ZVVellAudioProcessor target;
    loadState (target, blockFromXml (*xml));
    // Scrambled after the load, which would otherwise overwrite these values; they are what the
    // skipped parameters must still hold.
    scrambleParameters (target, 0.71f, 2, 1.0f);
    const auto before = rawParameters (target);
    // The source has not changed since its capture, so its current values are the captured ones.
    const auto captured = rawParameters (source);

    target.recallCognitiveSnapshot (5);

    for (std::size_t i = 0; i < params::numParameters; ++i)
    {
        const auto index = (params::Index) i;
        const bool skipped = index == params::character || index == params::grit || index == params::cutoff
                             || index == params::blend || index == params::output;
        EXPECT_EQ (target.rawParameter (index), skipped ? before[i] : captured[i]) << params::table[i].id;
    }
}
} // namespace
