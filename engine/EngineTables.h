#pragma once

#include <array>

// Constants that differ per engine, indexed by engine: TEQUILA, AI MENTOR, JOKER,
// FUTURE ADVISER, N.I.N.A.
namespace zvvell::engines
{
inline constexpr int numEngines = 5;

// Output trim of each engine; the blend stage applies 1 + (trim - 1) x blend.
inline constexpr std::array<float, numEngines> engineTrim { 0.91f, 1.22f, 0.40f, 0.91f, 0.74f };

// The "attackkeep" value a factory scene writes for each engine.
inline constexpr std::array<float, numEngines> factoryAttackKeep { 0.72f, 0.93f, 0.84f, 0.88f, 0.82f };

// The personality stage's low split frequency, Hz.
inline constexpr std::array<float, numEngines> personalityLowSplitHz { 155.0f, 118.0f, 145.0f, 178.0f, 138.0f };
} // namespace zvvell::engines
