/*
 * Builds a compile-time table that describes each parameter by id, display name, range, step and
 * default. An enumerator of Index is both the host index and the row number, so the enum and the
 * table must list the parameters in the same order. Small constexpr builders fill the fields that
 * rows of one kind share, and the lookups at the end read a row by its Index. Everything is
 * constant, so there is no set-up order and no shared mutable state.
 */
#pragma once

#include <array>
#include <cstddef>

// The 38 host-automatable parameters in host-index order. The order is also the order of the
// PARAM children in the saved state and of the values a cognitive snapshot captures, so it is
// written here once and every other place derives from it.
namespace zvvell::params
{
// Tells how to read a Spec's float range: a continuous value, an index into its choice texts, or 0
// and 1 for a switch.
enum class Kind
{
    floating,
    choice,
    toggle
};

// Index of each parameter; equal to its host index.
enum Index : int
{
    mode,
    character,
    grit,
    soul,
    chaos,
    power,
    cutoff,
    output,
    input,
    submix,
    attackkeep,
    gate,
    tracking,
    octave,
    eqsub,
    eqbody,
    eqlowmid,
    eqpresence,
    eqair,
    engine,
    texture,
    weight,
    motion,
    space,
    blend,
    dnaType,
    // The six switches and the six mixes after them run in the same module order, so a mix sits 6
    // after its switch: driveOn is 27 and driveMix 33.
    octaverOn,
    driveOn,
    filterOn,
    chorusOn,
    synthLayerOn,
    spaceOn,
    octaverMix,
    driveMix,
    filterMix,
    chorusMix,
    synthLayerMix,
    spaceMix,
    // Not a parameter: it follows the last one, so its value is their number. New entries go
    // before it.
    count
};

inline constexpr std::size_t numParameters = static_cast<std::size_t> (count);

// In these lists a text's position is the parameter's value, so reordering one changes what a
// stored value selects.
inline constexpr std::array<const char*, 3> modeChoices { "LIVE", "SYNTH", "HYBRID" };
inline constexpr std::array<const char*, 4> characterChoices { "TEQUILA", "AI MENTOR", "JOKER", "FUTURE" };
inline constexpr std::array<const char*, 3> octaveChoices { "-2", "-1", "+1" };
inline constexpr std::array<const char*, 5> engineChoices { "TEQUILA", "AI MENTOR", "JOKER", "FUTURE ADVISER", "N.I.N.A." };
inline constexpr std::array<const char*, 10> dnaChoices { "TUBE", "TAPE", "GERMANIUM", "SILICON", "ANALOG",
                                                          "DIGITAL", "BROKEN", "CRYSTAL", "NEURAL", "ORGANIC" };

// The rows are filled by position, so a change to the field order must be made in the builders
// below and in the cutoff row too.
struct Spec
{
    const char* id;
    const char* name;
    Kind kind;
    float start;
    float end;
    // 0.01 for the unit and ranged rows; 1 for choices, switches and cutoff.
    float interval;
    // 1 in each row except cutoff, which has 0.35.
    float skew;
    float defaultValue;       // in the parameter's own units (a choice's index, 0 or 1 for a switch)
    // Not owned: it points into one of the choice arrays above, and is null for the other kinds.
    const char* const* choices; // choice texts, for Kind::choice only
    int numChoices;
};

namespace detail
{
    constexpr Spec unit (const char* id, const char* name, float def)
    {
        return { id, name, Kind::floating, 0.0f, 1.0f, 0.01f, 1.0f, def, nullptr, 0 };
    }

    constexpr Spec ranged (const char* id, const char* name, float start, float end, float def)
    {
        return { id, name, Kind::floating, start, end, 0.01f, 1.0f, def, nullptr, 0 };
    }

    // N texts give the range 0..N - 1 in steps of 1, so the five engines run from 0 to 4. Only the
    // address of the texts is kept, so they must have static storage, as the arrays above do.
    template <std::size_t N>
    constexpr Spec choice (const char* id, const char* name, const std::array<const char*, N>& texts, int def)
    {
        return { id, name, Kind::choice, 0.0f, float (N - 1), 1.0f, 1.0f, float (def), texts.data(), int (N) };
    }

    // A switch starts on: the last 1.0f is its default.
    constexpr Spec toggle (const char* id, const char* name)
    {
        return { id, name, Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0 };
    }
} // namespace detail

// Row i must describe the parameter whose Index is i; two swapped rows would still compile, but
// idOf and defaultOf would then answer for the wrong parameter. Cutoff is written out in full
// because its step and skew differ from what ranged() sets.
inline constexpr std::array<Spec, numParameters> table {
    detail::choice ("mode", "Mode", modeChoices, 0),
    detail::choice ("character", "Character", characterChoices, 0),
    detail::unit ("grit", "GRIT", 0.55f),
    detail::unit ("soul", "SOUL", 0.78f),
    detail::unit ("chaos", "CHAOS", 0.55f),
    detail::unit ("power", "POWER", 0.55f),
    Spec { "cutoff", "Tone", Kind::floating, 120.0f, 8000.0f, 1.0f, 0.35f, 1800.0f, nullptr, 0 },
    detail::ranged ("output", "Output", -24.0f, 6.0f, -4.0f),
    detail::ranged ("input", "Input", -24.0f, 18.0f, 0.0f),
    detail::unit ("submix", "Sub Mix", 0.35f),
    detail::unit ("attackkeep", "Attack Keep", 0.8f),
    detail::ranged ("gate", "Gate", -80.0f, -30.0f, -62.0f),
    detail::unit ("tracking", "Tracking", 0.68f),
    detail::choice ("octave", "Sub Octave", octaveChoices, 1),
    detail::ranged ("eqsub", "EQ Sub", -12.0f, 12.0f, 0.0f),
    detail::ranged ("eqbody", "EQ Body", -12.0f, 12.0f, 0.0f),
    detail::ranged ("eqlowmid", "EQ Low Mid", -12.0f, 12.0f, 0.0f),
    detail::ranged ("eqpresence", "EQ Presence", -12.0f, 12.0f, 0.0f),
    detail::ranged ("eqair", "EQ Air", -12.0f, 12.0f, 0.0f),
    detail::choice ("engine", "VELL Engine", engineChoices, 0),
    detail::unit ("texture", "Texture", 0.5f),
    detail::unit ("weight", "Weight", 0.55f),
    detail::unit ("motion", "Motion", 0.25f),
    detail::unit ("space", "Space", 0.2f),
    detail::unit ("blend", "Blend", 0.8f),
    detail::choice ("dnaType", "DNA Type", dnaChoices, 0),
    detail::toggle ("octaverOn", "Octaver On"),
    detail::toggle ("driveOn", "Drive On"),
    detail::toggle ("filterOn", "Filter On"),
    detail::toggle ("chorusOn", "Chorus On"),
    detail::toggle ("synthLayerOn", "Synth Layer On"),
    detail::toggle ("spaceOn", "Space On"),
    detail::unit ("octaverMix", "Octaver Mix", 0.42f),
    detail::unit ("driveMix", "Drive Mix", 0.52f),
    detail::unit ("filterMix", "Filter Mix", 0.38f),
    detail::unit ("chorusMix", "Chorus Mix", 0.34f),
    detail::unit ("synthLayerMix", "Synth Layer Mix", 0.34f),
    detail::unit ("spaceMix", "Space Mix", 0.25f),
};

// The index must be below count, which is not itself a row.
constexpr const char* idOf (Index index) { return table[static_cast<std::size_t> (index)].id; }
constexpr float defaultOf (Index index) { return table[static_cast<std::size_t> (index)].defaultValue; }

// The module switches and mixes in module order: octaver, drive, filter, chorus, synth layer, space.
inline constexpr std::array<Index, 6> moduleSwitches { octaverOn, driveOn, filterOn, chorusOn, synthLayerOn, spaceOn };
// Paired with moduleSwitches by position: entry 1 is driveOn there and driveMix here.
inline constexpr std::array<Index, 6> moduleMixes { octaverMix, driveMix, filterMix, chorusMix, synthLayerMix, spaceMix };
} // namespace zvvell::params
