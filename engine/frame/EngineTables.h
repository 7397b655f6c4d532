#pragma once

#include <array>

// Constants that differ per engine, indexed by engine: TEQUILA, AI MENTOR, JOKER,
// FUTURE ADVISER, N.I.N.A.
namespace zvvell::engines
{
inline constexpr int numEngines = 5;
inline constexpr int numMaterials = 10;

enum EngineIndex : int
{
    tequila,
    aiMentor,
    joker,
    futureAdviser,
    nina
};

// Output trim of each engine; the blend stage applies 1 + (trim - 1) x blend.
inline constexpr std::array<float, numEngines> engineTrim { 0.91f, 1.22f, 0.40f, 0.91f, 0.74f };

// The "attackkeep" value a factory scene writes for each engine.
inline constexpr std::array<float, numEngines> factoryAttackKeep { 0.72f, 0.93f, 0.84f, 0.88f, 0.82f };

// The personality stage's low split frequency, Hz.
inline constexpr std::array<float, numEngines> personalityLowSplitHz { 155.0f, 118.0f, 145.0f, 178.0f, 138.0f };

// The octaver's frequency ratio for each "octave" choice ("-2", "-1", "+1").
inline constexpr std::array<float, 3> octaveRatios { 0.25f, 0.5f, 2.0f };

// JOKER's four gestures: the decay time of each gesture's envelope and the name the status line shows.
inline constexpr int numJokerGestures = 4;
inline constexpr std::array<double, numJokerGestures> jokerGestureDecaySeconds { 0.22, 0.34, 0.17, 0.28 };
inline constexpr std::array<const char*, numJokerGestures> jokerGestureNames {
    "BITE / FUZZ BLOOM", "DROP / PULSE GRAVITY", "SQUAWK / FILTER SNARL", "FRACTURE / HARMONIC SHARDS"
};
} // namespace zvvell::engines
