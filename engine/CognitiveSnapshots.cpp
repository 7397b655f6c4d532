/*
 * Keeps ten numbered scenes of parameter values in the processor's state tree. Capture writes one
 * record per slot, with each parameter of the table and a few live readings; recall sets the
 * parameters from that record, or from a built-in preset when the slot has none. Both share
 * findSnapshot with the name lookup and the clean-up of duplicates, and requested slots are
 * clamped rather than refused. Capture, recall and the name lookup hold stateLock while they touch
 * the tree, but recall sets the parameters only after letting go of it.
 */
#include "engine/ZVVellAudioProcessor.h"
#include "engine/state/CognitiveSnapshotNames.h"

#include "engine/frame/EngineTables.h"
#include "engine/state/StateProperties.h"

namespace
{
namespace names = zvvell::state;
using zvvell::params::Index;

constexpr int numSlots = 10;

constexpr std::array<const char*, numSlots> cognitiveSnapshotNames {
    "STUDIO SESSION", "LIVE ARENA", "VINTAGE 74", "MODERN METAL", "DREAM AMBIENT",
    "PROGRESSIVE", "CYBER BASS", "FRETLESS EMOTION", "FINGER SOUL", "SLAP MASTER"
};

// A factory scene: the choices by index, then the six macros.
struct SnapshotPreset
{
    // Also used unchecked as the index into factoryAttackKeep, so it has to stay within 0 to 4.
    int engine;
    int mode;
    int dnaType;
    float texture;
    float weight;
    float motion;
    float chaos;
    float space;
    float blend;
};

// Rows are in slot order and must line up with cognitiveSnapshotNames: slot 4, "DREAM AMBIENT", is
// engine 4, mode 2, dnaType 7 with motion 0.74 and space 0.86.
constexpr std::array<SnapshotPreset, numSlots> factorySnapshotPresets { {
    { 1, 0, 8, 0.34f, 0.54f, 0.12f, 0.08f, 0.08f, 0.84f },
    { 3, 2, 3, 0.58f, 0.78f, 0.24f, 0.14f, 0.10f, 0.88f },
    { 0, 0, 1, 0.64f, 0.62f, 0.18f, 0.07f, 0.18f, 0.82f },
    { 3, 2, 3, 0.76f, 0.84f, 0.18f, 0.24f, 0.08f, 0.92f },
    { 4, 2, 7, 0.42f, 0.46f, 0.74f, 0.16f, 0.86f, 0.72f },
    { 1, 2, 8, 0.52f, 0.62f, 0.58f, 0.22f, 0.38f, 0.82f },
    { 3, 2, 5, 0.68f, 0.80f, 0.62f, 0.38f, 0.54f, 0.88f },
    { 4, 0, 9, 0.24f, 0.48f, 0.44f, 0.05f, 0.48f, 0.72f },
    { 0, 0, 9, 0.38f, 0.58f, 0.14f, 0.04f, 0.12f, 0.78f },
    { 1, 0, 4, 0.44f, 0.68f, 0.32f, 0.08f, 0.08f, 0.90f },
} };

constexpr std::array<Index, 5> eqBands { zvvell::params::eqsub, zvvell::params::eqbody, zvvell::params::eqlowmid,
                                         zvvell::params::eqpresence, zvvell::params::eqair };

// An out-of-range request lands on the nearest slot: -1 becomes 0 and 12 becomes 9, so capturing
// to 12 overwrites slot 9.
int clampSlot (int slot) { return juce::jlimit (0, numSlots - 1, slot); }

// Returns the first match in child order, or an invalid tree when there is none or when snapshots
// is itself invalid. A ValueTree refers to shared data, so setting properties on the result
// changes the state it was found in.
juce::ValueTree findSnapshot (const juce::ValueTree& snapshots, int slot)
{
    static const juce::Identifier slotProperty ("slot");

    // A loaded state holds "slot" as text; var compares a text with an int by their texts.
    for (auto child : snapshots)
        if (child.hasType (names::snapshot) && child.getProperty (slotProperty) == juce::var (slot))
            return child;

    return {};
}
} // namespace

// Trims the given tree in place, first the surplus containers and then the surplus records. It
// takes no lock itself.
void ZVVellAudioProcessor::keepOneSnapshotPerSlot (juce::ValueTree& state)
{
    // Recall reads only the first "CognitiveSnapshots" child and in it the first "Snapshot" for
    // each slot; anything else would be carried from save to save and never used.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (names::cognitiveSnapshots) && state.getChild (i) != state.getChildWithName (names::cognitiveSnapshots))
            state.removeChild (i, nullptr);

    auto snapshots = state.getChildWithName (names::cognitiveSnapshots);

    if (! snapshots.isValid())
        return;

    // At most one record per slot. ValueTree equality means the same underlying node, so a
    // duplicate with identical contents is still told apart from the kept one.
    juce::Array<juce::ValueTree> kept;

    for (int slot = 0; slot < numSlots; ++slot)
        if (auto found = findSnapshot (snapshots, slot); found.isValid())
            kept.add (found);

    // Runs backwards so that a removal does not shift the children still to be visited. Records
    // whose slot is missing or outside 0 to 9 were never collected and go as well; children of
    // other types stay.
    for (int i = snapshots.getNumChildren(); --i >= 0;)
        if (snapshots.getChild (i).hasType (names::snapshot) && ! kept.contains (snapshots.getChild (i)))
            snapshots.removeChild (i, nullptr);
}

void ZVVellAudioProcessor::captureCognitiveSnapshot (int requestedSlot)
{
    // The whole record is written under the lock, so a save on another thread copies either all
    // of this capture or none of it.
    const juce::ScopedLock lock (stateLock);
    auto& root = parameters.state;
    auto snapshots = root.getChildWithName (names::cognitiveSnapshots);

    // The first capture creates the container, and later ones add to it or update it.
    if (! snapshots.isValid())
    {
        snapshots = juce::ValueTree (names::cognitiveSnapshots);
        root.appendChild (snapshots, nullptr);
    }

    const int slot = clampSlot (requestedSlot);
    // An existing record is overwritten property by property instead of being replaced, which
    // keeps one record per slot.
    auto snapshot = findSnapshot (snapshots, slot);

    if (! snapshot.isValid())
    {
        snapshot = juce::ValueTree (names::snapshot);
        snapshot.setProperty ("slot", slot, nullptr);
        snapshots.appendChild (snapshot, nullptr);
    }

    snapshot.setProperty ("name", cognitiveSnapshotNames[static_cast<std::size_t> (slot)], nullptr);
    snapshot.setProperty ("capturedAt", juce::Time::getCurrentTime().toISO8601 (true), nullptr);
    // Readings at the moment of capture, each loaded separately from its atomic. They are written
    // before the parameter loop, so if a parameter id ever equalled one of these names, the
    // parameter's value would be the one kept.
    snapshot.setProperty ("lowFocus", static_cast<double> (bandLevels[0].load() + bandLevels[1].load()), nullptr);
    snapshot.setProperty ("stability", static_cast<double> (pitchConfidence.load()), nullptr);
    snapshot.setProperty ("noiseFloor", static_cast<double> (noiseFloorDb.load()), nullptr);
    snapshot.setProperty ("pitch", static_cast<double> (detectedPitchHz.load()), nullptr);

    // Values are keyed by parameter id, not by table position, so reordering the table does not
    // mix up stored records.
    for (std::size_t i = 0; i < zvvell::params::numParameters; ++i)
        snapshot.setProperty (zvvell::params::table[i].id, static_cast<double> (rawParameter (static_cast<Index> (i))), nullptr);

    // These belong to the root and not to the record: there is one set for the whole state, not
    // one per slot.
    root.setProperty (names::activeCognitiveSnapshot, slot, nullptr);
    root.setProperty (names::schemaVersion, names::currentSchemaVersion, nullptr);
    root.setProperty (names::mixLawVersion, names::currentMixLawVersion, nullptr);
    root.setProperty (names::vellifyEnabled, isVellifyEnabled(), nullptr);
    root.setProperty (names::vellifyBlendBeforeBypass, static_cast<double> (vellifyBlendBeforeBypass.load()), nullptr);
}

void ZVVellAudioProcessor::recallCognitiveSnapshot (int requestedSlot)
{
    const int slot = clampSlot (requestedSlot);

    // The stored values are copied under the lock; the parameters are set after it is released,
    // because setting them notifies the host.
    std::array<float, zvvell::params::numParameters> stored;
    // NaN marks "not stored". A record that lacks some parameter's id therefore leaves that
    // parameter alone.
    stored.fill (std::numeric_limits<float>::quiet_NaN());
    bool found = false;

    {
        const juce::ScopedLock lock (stateLock);
        const auto snapshot = findSnapshot (parameters.state.getChildWithName (names::cognitiveSnapshots), slot);
        // Tracked apart from the values: a record with no usable value in it still counts as found
        // and does not bring in the factory preset.
        found = snapshot.isValid();

        // Only the parameters the snapshot holds, and only finite values: a stored "nan" or "inf"
        // counts as missing and leaves its parameter as it is.
        for (std::size_t i = 0; found && i < zvvell::params::numParameters; ++i)
            stored[i] = names::finiteFloatOr (snapshot.getProperty (zvvell::params::table[i].id), std::numeric_limits<float>::quiet_NaN());
    }

    const auto set = [this] (Index index, float value) { setParameterFromRawValue (zvvell::params::idOf (index), value); };

    if (found)
    {
        for (std::size_t i = 0; i < zvvell::params::numParameters; ++i)
            if (std::isfinite (stored[i]))
                set (static_cast<Index> (i), stored[i]);
    }
    else
    {
        // Only the parameters named in this branch are written; any other keeps its current value.
        const auto& preset = factorySnapshotPresets[static_cast<std::size_t> (slot)];

        set (zvvell::params::engine, static_cast<float> (preset.engine));
        set (zvvell::params::mode, static_cast<float> (preset.mode));
        set (zvvell::params::dnaType, static_cast<float> (preset.dnaType));
        set (zvvell::params::texture, preset.texture);
        set (zvvell::params::weight, preset.weight);
        set (zvvell::params::motion, preset.motion);
        set (zvvell::params::chaos, preset.chaos);
        set (zvvell::params::space, preset.space);
        set (zvvell::params::blend, preset.blend);

        for (auto index : zvvell::params::moduleSwitches)
            set (index, 1.0f);

        for (auto index : zvvell::params::moduleMixes)
            set (index, zvvell::params::defaultOf (index));

        const float jokerGrit = preset.engine == 2 ? 0.22f * preset.chaos : 0.0f;
        // These settings are derived from the macros. Slot 0, with texture 0.34 and weight 0.54,
        // gets grit 0.3172, power 0.6684, submix 0.3652 and cutoff 2752.
        set (zvvell::params::grit, juce::jlimit (0.1f, 0.88f, 0.58f * preset.texture + 0.12f + jokerGrit));
        set (zvvell::params::power, juce::jlimit (0.3f, 0.92f, 0.46f * preset.weight + 0.42f));
        set (zvvell::params::attackkeep, zvvell::engines::factoryAttackKeep[static_cast<std::size_t> (preset.engine)]);
        set (zvvell::params::submix, juce::jlimit (0.12f, 0.62f, 0.38f * preset.weight + 0.16f));
        set (zvvell::params::cutoff, 5300.0f * preset.texture + 950.0f);

        for (auto index : eqBands)
            set (index, 0.0f);
    }

    // Stores the clamped slot, for a factory scene as well as for a captured one.
    setStateProperty (names::activeCognitiveSnapshot, slot);
}

int ZVVellAudioProcessor::getActiveCognitiveSnapshot() const
{
    // Read through a double rather than JUCE's integer parse, which overflows on long digit runs.
    const auto value = names::finiteFloatOr (getStateProperty (names::activeCognitiveSnapshot), 0.0f);
    // Limited before the cast, because converting a float outside int's range is undefined. A
    // stored 3.7 gives slot 3, and a missing value gives slot 0.
    return clampSlot (static_cast<int> (juce::jlimit (0.0f, float (numSlots - 1), value)));
}

// A stored name wins over the built-in one unless it is blank.
juce::String cognitiveSnapshotName (const ZVVellAudioProcessor& processor, int requestedSlot)
{
    // Built once, so that a panel asking on every tick allocates nothing.
    static const auto builtInNames = []
    {
        std::array<juce::String, numSlots> result;

        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = cognitiveSnapshotNames[i];

        return result;
    }();
    static const juce::Identifier nameProperty ("name");

    const int slot = clampSlot (requestedSlot);
    juce::String stored;

    {
        // A load on the host's thread may replace the tree meanwhile.
        const juce::ScopedLock lock (processor.stateLock);
        const auto snapshot = findSnapshot (processor.parameters.state.getChildWithName (names::cognitiveSnapshots), slot);

        if (snapshot.isValid())
            stored = snapshot.getProperty (nameProperty).toString();
    }

    // Trimmed first, so a name made only of spaces falls back to the built-in one.
    stored = stored.trim();

    return stored.isNotEmpty() ? stored : builtInNames[static_cast<std::size_t> (slot)];
}
