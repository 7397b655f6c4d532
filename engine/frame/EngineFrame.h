#pragma once

#include <cstdint>

// The per-block record that turns the engine, the DNA material, the macros and the module
// switches and mixes into each module's amount and settings. Built fresh for every block; the
// values below are the ones before the engine formulas run.
struct EngineFrame
{
    std::int32_t engine = 0;
    float texture = 0.5f;
    float weight = 0.5f;
    float motion = 0.25f;
    float chaos = 0.25f;
    float space = 0.2f;
    float octaverAmount = 0.0f;
    float octaveRatio = 0.5f;
    float driveAmount = 0.0f;
    float driveEdge = 0.0f;
    float filterAmount = 0.0f;
    float chorusAmount = 0.0f;
    float synthLayerAmount = 0.0f;
    float spaceAmount = 0.0f;
    float blend = 0.0f;
    float engineTrim = 1.0f;
    float driveGain = 1.0f;
    float driveLowKeep = 1.0f;
    float filterBase = 0.25f;
    float filterDepth = 0.0f;
    float filterResonance = 0.35f;
    float chorusRateHz = 0.3f;
    float chorusDepthMs = 3.0f;
    float synthWaveMix = 0.2f;
    float synthHarmonic = 0.1f;
    float synthLowPassHz = 1800.0f;
    float synthRatio = 1.0f;
    float spaceTimeMs = 90.0f;
    float spaceFeedback = 0.25f;
    float spaceSpread = 0.7f;
};

namespace zvvell::effects
{
// The frame's values before the engine formulas: what a non-finite setting falls back to.
inline constexpr EngineFrame neutralFrame {};
} // namespace zvvell::effects
