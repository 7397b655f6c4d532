/*
 * Checks the values an EngineFrameBuilder produces from a FrameInputs: table rows for the neutral
 * settings, then the rules for choices, mixes, materials, the profile, smoothing and JOKER's
 * random value. Most tests fill a FrameInputs, build one very long block so that the smoothed
 * amounts arrive at their targets, and compare the frame's fields. The builder carries state from
 * call to call (six module amounts, the blend, JOKER's note and random generator), so a test that
 * needs a clean start makes its own builder, while the smoothing, reset and JOKER tests keep one
 * across blocks on purpose.
 */
#include "engine/frame/EngineFrameBuilder.h"
#include "engine/frame/EngineTables.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using zvvell::EngineFrameBuilder;
using zvvell::FrameInputs;

// Long enough that the 55 ms smoothing reaches its target in one call.
constexpr int settle = 10'000'000;

// Compares with a tolerance that is absolute up to 1 and relative above it, because the table
// mixes small amounts with cutoffs in the thousands. The row number goes into the message, since
// one loop checks all the rows.
void expectNear (float actual, float expected, const char* what, int row)
{
    // Worked out, 0.3685 may be off by 0.00002, while a low-pass of 3050 Hz may be off by 3050 x
    // 0.00002 = 0.061 Hz.
    EXPECT_NEAR (actual, expected, 2.0e-5f * std::max (1.0f, std::abs (expected))) << what << " (row " << row << ")";
}

// Gives the frame with its smoothing finished. The builder is new on each call, so nothing
// smoothed or drawn for one set of inputs can reach another, and JOKER's r is still 0.5 unless the
// inputs hold a note.
EngineFrame settledFrame (const FrameInputs& inputs)
{
    EngineFrameBuilder builder;
    return builder.build (inputs, settle);
}

// A held note of the tracker, as the JOKER note gate sees it.
FrameInputs withNote (FrameInputs in, float pitchHz)
{
    // All three values lie clear of the gate's limits, which JokerNoteGate probes: level above -66
    // dB, pitch above 28 Hz, stability at least 2.
    in.inputLevelDb = -20.0f;
    in.smoothedPitchHz = pitchHz;
    in.pitchStability = 4;
    return in;
}

// Equal temperament with note 69 at 440 Hz. Note 40 gives 440 x 2^(-29/12) = 82.41 Hz and note 45
// gives 110 Hz, far enough from the neighbouring notes that rounding the pitch back to a note is
// unambiguous.
float hzOfNote (int note) { return 440.0f * std::pow (2.0f, float (note - 69) / 12.0f); }

//==============================================================================
// Neutral macros, switches and mixes (the parameters' defaults), no note (JOKER's r = 0.5), no
// bands and no profile: every engine with every material.
struct NeutralRow
{
    // Both are whole numbers here and are turned into floats for FrameInputs, which holds its
    // choices as the raw parameter values.
    int engine;
    int material;
    // octaver, drive, filter, chorus, synth layer, space amounts; driveEdge, driveGain, driveLowKeep,
    // filterBase, filterDepth, filterResonance, chorusRateHz, chorusDepthMs, synthWaveMix,
    // synthHarmonic, synthLowPassHz, synthRatio, spaceTimeMs, spaceFeedback, spaceSpread
    float v[21];
    // Kept apart from v because it depends on the engine alone: it is the same in all ten rows of
    // an engine.
    float trim;
};

const NeutralRow neutralRows[] = {
        { 0, 0, { 0.199f, 0.3685f, 0.085f, 0.105f, 0.03425f, 0.09f, 0.10944f, 3.54f, 0.96f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.0864f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 1, { 0.199f, 0.3685f, 0.085f, 0.13f, 0.03425f, 0.09f, 0.152f, 2.76f, 1.0f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.12f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 2, { 0.199f, 0.3685f, 0.085f, 0.105f, 0.03425f, 0.09f, 0.33f, 3.66f, 0.96f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.12f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 3, { 0.199f, 0.3685f, 0.085f, 0.105f, 0.03425f, 0.09f, 0.46f, 4.44f, 0.96f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.12f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 4, { 0.199f, 0.3685f, 0.085f, 0.14f, 0.03425f, 0.09f, 0.152f, 3.0f, 0.96f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.0984f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 5, { 0.199f, 0.3685f, 0.085f, 0.105f, 0.03425f, 0.09f, 0.152f, 3.0f, 0.96f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.78f, 0.1f, 2666.25f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 6, { 0.199f, 0.3685f, 0.085f, 0.105f, 0.03425f, 0.09f, 0.52f, 3.0f, 0.96f, 0.25f, 0.24f, 0.72f, 0.2925f, 3.0f, 0.12f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 7, { 0.199f, 0.3685f, 0.085f, 0.185f, 0.03425f, 0.17f, 0.152f, 3.0f, 0.96f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.12f, 0.52f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 8, { 0.199f, 0.3685f, 0.085f, 0.105f, 0.03425f, 0.09f, 0.152f, 3.0f, 1.0f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.48f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.25f, 0.7f }, 0.91f },
        { 0, 9, { 0.199f, 0.3685f, 0.085f, 0.105f, 0.03425f, 0.09f, 0.0684f, 2.58f, 0.96f, 0.25f, 0.24f, 0.35f, 0.2925f, 3.0f, 0.12f, 0.1f, 1975.0f, 1.0f, 96.0f, 0.205f, 0.7f }, 0.91f },
        { 1, 0, { 0.1575f, 0.1575f, 0.08025f, 0.06425f, 0.02375f, 0.047f, 0.03366f, 2.36f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.0576f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 1, { 0.1575f, 0.1575f, 0.08025f, 0.08925f, 0.02375f, 0.047f, 0.04675f, 1.84f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.08f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 2, { 0.1575f, 0.1575f, 0.08025f, 0.06425f, 0.02375f, 0.047f, 0.33f, 2.44f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.08f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 3, { 0.1575f, 0.1575f, 0.08025f, 0.06425f, 0.02375f, 0.047f, 0.46f, 2.96f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.08f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 4, { 0.1575f, 0.1575f, 0.08025f, 0.09925f, 0.02375f, 0.047f, 0.04675f, 2.0f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.0656f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 5, { 0.1575f, 0.1575f, 0.08025f, 0.06425f, 0.02375f, 0.047f, 0.04675f, 2.0f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.78f, 0.1f, 4050.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 6, { 0.1575f, 0.1575f, 0.08025f, 0.06425f, 0.02375f, 0.047f, 0.52f, 2.0f, 1.0f, 0.25f, 0.14f, 0.72f, 0.195f, 3.0f, 0.08f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 7, { 0.1575f, 0.1575f, 0.08025f, 0.14425f, 0.02375f, 0.127f, 0.04675f, 2.0f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.08f, 0.52f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 8, { 0.1575f, 0.1575f, 0.08025f, 0.06425f, 0.02375f, 0.047f, 0.04675f, 2.0f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.48f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.25f, 0.7f }, 1.22f },
        { 1, 9, { 0.1575f, 0.1575f, 0.08025f, 0.06425f, 0.02375f, 0.047f, 0.0210375f, 1.72f, 1.0f, 0.25f, 0.14f, 0.24f, 0.195f, 3.0f, 0.08f, 0.1f, 3000.0f, 1.0f, 65.6f, 0.205f, 0.7f }, 1.22f },
        { 2, 0, { 0.1612039f, 0.48f, 0.142215f, 0.1575f, 0.272f, 0.095f, 0.37116f, 7.434f, 0.908f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.4896f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 1, { 0.1612039f, 0.48f, 0.142215f, 0.1825f, 0.272f, 0.095f, 0.5155f, 5.796f, 1.0f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.68f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 2, { 0.1612039f, 0.48f, 0.142215f, 0.1575f, 0.272f, 0.095f, 0.5155f, 7.686f, 0.908f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.68f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 3, { 0.1612039f, 0.48f, 0.142215f, 0.1575f, 0.272f, 0.095f, 0.5155f, 9.324f, 0.908f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.68f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 4, { 0.1612039f, 0.48f, 0.142215f, 0.1925f, 0.272f, 0.095f, 0.5155f, 6.3f, 0.908f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.5576f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 5, { 0.1612039f, 0.48f, 0.142215f, 0.1575f, 0.272f, 0.095f, 0.5155f, 6.3f, 0.908f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.78f, 0.565f, 4117.5f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 6, { 0.1612039f, 0.48f, 0.142215f, 0.1575f, 0.272f, 0.095f, 0.52f, 6.3f, 0.908f, 0.33f, -0.26885f, 0.72f, 1.085f, 6.625f, 0.68f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 7, { 0.1612039f, 0.48f, 0.142215f, 0.2375f, 0.272f, 0.175f, 0.5155f, 6.3f, 0.908f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.68f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 8, { 0.1612039f, 0.48f, 0.142215f, 0.1575f, 0.272f, 0.095f, 0.5155f, 6.3f, 1.0f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.48f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.389f, 0.7f }, 0.40f },
        { 2, 9, { 0.1612039f, 0.48f, 0.142215f, 0.1575f, 0.272f, 0.095f, 0.231975f, 5.418f, 0.908f, 0.33f, -0.26885f, 0.631f, 1.085f, 6.625f, 0.68f, 0.565f, 3050.0f, 1.0f, 107.0f, 0.31898f, 0.7f }, 0.40f },
        { 3, 0, { 0.327f, 0.24f, 0.115f, 0.185f, 0.209f, 0.132f, 0.13248f, 3.835f, 0.94f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.4968f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 1, { 0.327f, 0.24f, 0.115f, 0.21f, 0.209f, 0.132f, 0.184f, 2.99f, 1.0f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.69f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 2, { 0.327f, 0.24f, 0.115f, 0.185f, 0.209f, 0.132f, 0.33f, 3.965f, 0.94f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.69f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 3, { 0.327f, 0.24f, 0.115f, 0.185f, 0.209f, 0.132f, 0.46f, 4.81f, 0.94f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.69f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 4, { 0.327f, 0.24f, 0.115f, 0.22f, 0.209f, 0.132f, 0.184f, 3.25f, 0.94f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.5658f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 5, { 0.327f, 0.24f, 0.115f, 0.185f, 0.209f, 0.132f, 0.184f, 3.25f, 0.94f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.78f, 0.439f, 5130.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 6, { 0.327f, 0.24f, 0.115f, 0.185f, 0.209f, 0.132f, 0.52f, 3.25f, 0.94f, 0.25f, 0.28f, 0.72f, 0.365f, 4.25f, 0.69f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 7, { 0.327f, 0.24f, 0.115f, 0.265f, 0.209f, 0.212f, 0.184f, 3.25f, 0.94f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.69f, 0.52f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 8, { 0.327f, 0.24f, 0.115f, 0.185f, 0.209f, 0.132f, 0.184f, 3.25f, 1.0f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.48f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.248f, 0.856f }, 0.91f },
        { 3, 9, { 0.327f, 0.24f, 0.115f, 0.185f, 0.209f, 0.132f, 0.0828f, 2.795f, 0.94f, 0.25f, 0.28f, 0.32f, 0.365f, 4.25f, 0.69f, 0.439f, 3800.0f, 1.0f, 132.0f, 0.20336f, 0.856f }, 0.91f },
        { 4, 0, { 0.1575f, 0.23f, 0.07743f, 0.116f, 0.02055375f, 0.093f, 0.1098f, 3.245f, 0.98f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.3312f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 1, { 0.1575f, 0.23f, 0.07743f, 0.141f, 0.02055375f, 0.093f, 0.1525f, 2.53f, 1.0f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.46f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 2, { 0.1575f, 0.23f, 0.07743f, 0.116f, 0.02055375f, 0.093f, 0.33f, 3.355f, 0.98f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.46f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 3, { 0.1575f, 0.23f, 0.07743f, 0.116f, 0.02055375f, 0.093f, 0.46f, 4.07f, 0.98f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.46f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 4, { 0.1575f, 0.23f, 0.07743f, 0.151f, 0.02055375f, 0.093f, 0.1525f, 2.75f, 0.98f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.3772f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 5, { 0.1575f, 0.23f, 0.07743f, 0.116f, 0.02055375f, 0.093f, 0.1525f, 2.75f, 0.98f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.78f, 0.24f, 4252.5f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 6, { 0.1575f, 0.23f, 0.07743f, 0.116f, 0.02055375f, 0.093f, 0.52f, 2.75f, 0.98f, 0.25f, 0.29f, 0.72f, 0.275f, 3.0f, 0.46f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 7, { 0.1575f, 0.23f, 0.07743f, 0.196f, 0.02055375f, 0.173f, 0.1525f, 2.75f, 0.98f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.46f, 0.52f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 8, { 0.1575f, 0.23f, 0.07743f, 0.116f, 0.02055375f, 0.093f, 0.1525f, 2.75f, 1.0f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.48f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.216f, 0.7f }, 0.74f },
        { 4, 9, { 0.1575f, 0.23f, 0.07743f, 0.116f, 0.02055375f, 0.093f, 0.068625f, 2.365f, 0.98f, 0.25f, 0.29f, 0.26f, 0.275f, 3.0f, 0.46f, 0.24f, 3150.0f, 1.0f, 106.0f, 0.17712f, 0.7f }, 0.74f },
};

// Runs the whole table through the builder. Only the engine, material and sample rate are set, so
// a changed default in FrameInputs shows up here as well as a changed engine or material rule.
TEST (EngineFrame, NeutralSettingsForEveryEngineAndMaterial)
{
    // Counts the rows for the messages and, after the loop, for the check that the table is
    // complete.
    int row = 0;

    for (const auto& r : neutralRows)
    {
        FrameInputs in;
        in.engine = float (r.engine);
        in.dnaType = float (r.material);
        in.sampleRate = 48000.0;
        const auto f = settledFrame (in);

        EXPECT_EQ (f.engine, r.engine) << row;
        // Texture, weight, octave ratio and blend are not in the table because they come from the
        // defaults and no engine or material alters them.
        expectNear (f.texture, 0.5f, "texture", row);
        expectNear (f.weight, 0.55f, "weight", row);
        // The indices into v follow the order listed in NeutralRow. A field added in the middle of
        // that list shifts all the indices after it, here and in the 50 rows.
        expectNear (f.octaverAmount, r.v[0], "octaverAmount", row);
        expectNear (f.driveAmount, r.v[1], "driveAmount", row);
        expectNear (f.filterAmount, r.v[2], "filterAmount", row);
        expectNear (f.chorusAmount, r.v[3], "chorusAmount", row);
        expectNear (f.synthLayerAmount, r.v[4], "synthLayerAmount", row);
        expectNear (f.spaceAmount, r.v[5], "spaceAmount", row);
        expectNear (f.driveEdge, r.v[6], "driveEdge", row);
        expectNear (f.driveGain, r.v[7], "driveGain", row);
        expectNear (f.driveLowKeep, r.v[8], "driveLowKeep", row);
        expectNear (f.filterBase, r.v[9], "filterBase", row);
        expectNear (f.filterDepth, r.v[10], "filterDepth", row);
        expectNear (f.filterResonance, r.v[11], "filterResonance", row);
        expectNear (f.chorusRateHz, r.v[12], "chorusRateHz", row);
        expectNear (f.chorusDepthMs, r.v[13], "chorusDepthMs", row);
        expectNear (f.synthWaveMix, r.v[14], "synthWaveMix", row);
        expectNear (f.synthHarmonic, r.v[15], "synthHarmonic", row);
        expectNear (f.synthLowPassHz, r.v[16], "synthLowPassHz", row);
        expectNear (f.synthRatio, r.v[17], "synthRatio", row);
        expectNear (f.spaceTimeMs, r.v[18], "spaceTimeMs", row);
        expectNear (f.spaceFeedback, r.v[19], "spaceFeedback", row);
        expectNear (f.spaceSpread, r.v[20], "spaceSpread", row);
        EXPECT_FLOAT_EQ (f.engineTrim, r.trim) << row;
        EXPECT_FLOAT_EQ (f.octaveRatio, 0.5f) << row;
        expectNear (f.blend, 0.8f, "blend", row);
        ++row;
    }

    // Guards against a row being lost from the table, which the loop by itself would not notice.
    EXPECT_EQ (row, 50);
}

// The parameters as the processor holds them (0.01 steps, so 0.42 reads as 0.42000002) reach the
// right fields.
TEST (EngineFrame, ReadsEachParameterFromTheProcessor)
{
    zvvell::test::ProcessorHarness harness;
    using namespace zvvell::params;

    // The mixes and macros all differ from one another, and the switches alternate between off and
    // on, so two neighbouring parameters read into each other's fields would fail.
    const struct { Index index; float value; } settings[] = {
        { engine, 3.0f }, { dnaType, 7.0f }, { texture, 0.11f }, { weight, 0.22f }, { motion, 0.33f },
        { chaos, 0.44f }, { space, 0.66f }, { blend, 0.77f }, { submix, 0.88f }, { octave, 2.0f },
        { octaverOn, 0.0f }, { driveOn, 1.0f }, { filterOn, 0.0f }, { chorusOn, 1.0f }, { synthLayerOn, 0.0f }, { spaceOn, 1.0f },
        { octaverMix, 0.12f }, { driveMix, 0.23f }, { filterMix, 0.34f }, { chorusMix, 0.45f }, { synthLayerMix, 0.56f }, { spaceMix, 0.67f },
    };

    for (const auto& s : settings)
        harness.setRaw (s.index, s.value);

    FrameInputs in;
    // readParameters asks for its values through a callable from parameter index to raw value, so
    // it needs no knowledge of the processor. The lambda is the only link between the two.
    in.readParameters ([&] (Index i) { return harness.processor->rawParameter (i); });

    EXPECT_FLOAT_EQ (in.engine, 3.0f);
    EXPECT_FLOAT_EQ (in.dnaType, 7.0f);
    EXPECT_NEAR (in.texture, 0.11f, 1e-6f);
    EXPECT_NEAR (in.weight, 0.22f, 1e-6f);
    EXPECT_NEAR (in.motion, 0.33f, 1e-6f);
    EXPECT_NEAR (in.chaos, 0.44f, 1e-6f);
    EXPECT_NEAR (in.space, 0.66f, 1e-6f);
    EXPECT_NEAR (in.blend, 0.77f, 1e-6f);
    EXPECT_NEAR (in.submix, 0.88f, 1e-6f);
    EXPECT_FLOAT_EQ (in.octave, 2.0f);

    // The six switches and mixes sit in arrays in module order: octaver, drive, filter, chorus,
    // synth layer, space. Other tests index moduleOn and moduleMix by the same order.
    const float on[] = { 0, 1, 0, 1, 0, 1 };
    const float mixes[] = { 0.12f, 0.23f, 0.34f, 0.45f, 0.56f, 0.67f };

    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ (in.moduleOn[i], on[i]) << i;
        EXPECT_NEAR (in.moduleMix[i], mixes[i], 1e-6f) << i;
    }

    // The parameter defaults, read through the processor, give the neutral frame (to float steps).
    zvvell::test::ProcessorHarness fresh;
    // Compares the defaults held in two places, the processor's parameters and FrameInputs' own
    // members. If one is changed without the other, the amounts below move apart.
    FrameInputs read;
    read.readParameters ([&] (Index i) { return fresh.processor->rawParameter (i); });
    // Both sides get the same engine, so the comparison does not depend on which engine each one
    // starts with.
    read.engine = 3.0f;
    FrameInputs direct;
    direct.engine = 3.0f;
    const auto a = settledFrame (read);
    const auto b = settledFrame (direct);
    EXPECT_NEAR (a.chorusAmount, b.chorusAmount, 1e-6f);
    EXPECT_NEAR (a.octaverAmount, b.octaverAmount, 1e-6f);
    EXPECT_NEAR (a.spaceAmount, b.spaceAmount, 1e-6f);
}

// Covers the step from a raw float to a table index: the fraction is dropped, then the index is
// held inside the table. Without the limit, a value such as 42 would read past the end of the ten
// materials.
TEST (EngineFrame, ChoicesAreTruncatedAndLimited)
{
    // driveGainFactor identifies the material that was really used, since the frame itself shows
    // only the engine's index. 1.9 must give material 1's factor 0.92, not material 2's 1.22, and
    // 42 must end at material 9 with 0.86.
    const struct { float engine, dnaType, octave; int engineIndex; float octaveRatio; float driveGainFactor; } cases[] = {
        { 0.0f, 0.0f, 0.0f, 0, 0.25f, 1.18f },
        { 1.9f, 1.9f, 1.9f, 1, 0.5f, 0.92f },   // truncated toward zero
        { 2.0f, 3.0f, 2.0f, 2, 2.0f, 1.48f },
        { -3.0f, -1.0f, -1.0f, 0, 0.25f, 1.18f }, // below the range
        { 9.0f, 42.0f, 7.0f, 4, 2.0f, 0.86f },    // above the range: N.I.N.A., ORGANIC, "+1"
    };

    for (const auto& c : cases)
    {
        FrameInputs in;
        in.engine = c.engine;
        in.dnaType = c.dnaType;
        in.octave = c.octave;
        const auto f = settledFrame (in);

        FrameInputs plain = in;   // same engine, material "ANALOG" leaves the drive gain alone
        // Uses the index the choice is expected to resolve to, so the reference frame is right
        // even when the raw value is out of range.
        plain.engine = float (c.engineIndex);
        plain.dnaType = 4.0f;
        const auto g = settledFrame (plain);

        EXPECT_EQ (f.engine, c.engineIndex) << c.engine;
        EXPECT_FLOAT_EQ (f.octaveRatio, c.octaveRatio) << c.octave;
        // Dividing cancels the engine's own drive gain and leaves the material's factor. With
        // engine 0 and material 0 that is 3.54 / 3.0 = 1.18.
        EXPECT_NEAR (f.driveGain / g.driveGain, c.driveGainFactor, 1e-5f) << c.dnaType;
        EXPECT_FLOAT_EQ (f.engineTrim, zvvell::engines::engineTrim[(std::size_t) c.engineIndex]);
    }
}

//==============================================================================
// The mix law per module, on FUTURE ADVISER whose bases are all inside 0..1.
TEST (EngineFrame, MixLawPlacesEachKnobAroundTheEngineAmount)
{
    // Default mixes, so the amounts read from this frame are the engine's base amounts, against
    // which all the cases are measured.
    FrameInputs neutral;
    neutral.engine = 3.0f;
    const auto base = settledFrame (neutral);
    const float bases[] = { base.octaverAmount, base.driveAmount, base.filterAmount, base.chorusAmount, base.synthLayerAmount, base.spaceAmount };
    // The mix at which a module plays exactly its base amount, in module order. The law is two
    // straight pieces that meet there: from 0 up to the base, then from the base up to 1.
    const float neutralPoints[] = { 0.42f, 0.52f, 0.38f, 0.34f, 0.34f, 0.25f };

    for (std::size_t module = 0; module < 6; ++module)
    {
        const float d = neutralPoints[module];
        const float b = bases[module];
        // A base at 0 or 1 would make one of the two pieces flat, and cases that should differ
        // would expect the same number.
        ASSERT_GT (b, 0.1f);
        ASSERT_LT (b, 0.9f);

        // The second and fourth cases are the midpoints of the two pieces. For the drive, with d =
        // 0.52 and b = 0.24, a mix of 0.26 gives 0.12 and a mix of 0.76 gives 0.62. A single
        // straight line or a curve would miss at least one of them.
        const struct { float on, mix, expected; } cases[] = {
            { 1.0f, 0.0f, 0.0f }, { 1.0f, d / 2.0f, b / 2.0f }, { 1.0f, d, b },
            { 1.0f, (1.0f + d) / 2.0f, (1.0f + b) / 2.0f }, { 1.0f, 1.0f, 1.0f },
            { 1.0f, -0.5f, 0.0f }, { 1.0f, 1.5f, 1.0f },       // the mix is clamped to 0..1
            { 0.49f, 1.0f, 0.0f }, { 0.0f, d, 0.0f },          // switched off
            { 0.5f, d, b },                                    // 0.5 counts as on
        };

        for (const auto& c : cases)
        {
            // Starts again from the neutral inputs for each case, so one module's switch or mix is
            // never left changed for the next.
            auto in = neutral;
            in.moduleOn[module] = c.on;
            in.moduleMix[module] = c.mix;
            const auto f = settledFrame (in);
            const float amounts[] = { f.octaverAmount, f.driveAmount, f.filterAmount, f.chorusAmount, f.synthLayerAmount, f.spaceAmount };
            EXPECT_NEAR (amounts[module], c.expected, 1e-5f) << "module " << module << " on " << c.on << " mix " << c.mix;

            // The other modules keep their base amount.
            for (std::size_t other = 0; other < 6; ++other)
                if (other != module)
                {
                    // Catches a mix or switch that is applied to the wrong index, or one that
                    // leaks into a neighbour's amount.
                    EXPECT_NEAR (amounts[other], bases[other], 1e-6f);
                }
        }
    }
}

// The sub mix sets a floor under the octaver's base. With weight 0 the engine asks for 0.06; a sub
// mix of 1 raises that to 0.45, and a sub mix of 0 leaves the 0.06 standing.
TEST (EngineFrame, OctaverBaseNeverBelowTheSubMix)
{
    FrameInputs in;
    in.engine = 1.0f;      // AI MENTOR: its own octaver amount at weight 0 is 0.06
    in.weight = 0.0f;
    in.submix = 1.0f;
    // The octaver's neutral point, where the mix law passes the base through unchanged, so the
    // amount read below is the base itself.
    in.moduleMix[0] = 0.42f;
    EXPECT_NEAR (settledFrame (in).octaverAmount, 0.45f, 1e-6f);

    in.submix = 0.0f;
    EXPECT_NEAR (settledFrame (in).octaverAmount, 0.06f, 1e-6f);
}

TEST (EngineFrame, DnaMaterialRulesApplyToTheTexture)
{
    // SILICON's and GERMANIUM's edge floors follow the texture; BROKEN's are fixed.
    const struct { int material; float texture; float edge; } cases[] = {
        { 3, 1.0f, 0.66f }, { 3, 0.0f, 0.26f }, { 2, 1.0f, 0.48f }, { 6, 0.0f, 0.52f },
    };

    for (const auto& c : cases)
    {
        FrameInputs in;
        in.engine = 1.0f;      // AI MENTOR's own edge (0.085 x chaos) stays below every floor
        in.dnaType = float (c.material);
        in.texture = c.texture;
        EXPECT_NEAR (settledFrame (in).driveEdge, c.edge, 1e-6f) << c.material << " T " << c.texture;
    }
}

// Adds one influence at a time and checks ratios between frames: first the learned profile, then
// confidence and live band levels together. Ratios isolate the factors under test from the
// engine's base amounts, so retuning those bases does not disturb this test.
TEST (EngineFrame, NinaFollowsTheProfileAndTheLiveBands)
{
    FrameInputs in;
    in.engine = 4.0f;
    // All six mixes at their neutral points, so the amounts are the bases and a factor on a base
    // appears unchanged in the ratio.
    in.moduleMix = { 0.42f, 0.52f, 0.38f, 0.34f, 0.34f, 0.25f };
    // With a sub mix above 0, the floor under the octaver could hide the 0.45 factor.
    in.submix = 0.0f;

    const auto before = settledFrame (in);
    in.learnedProfileReady = true;
    const auto after = settledFrame (in);

    // Without a profile N.I.N.A. plays 0.45 of its octaver and synth layer.
    EXPECT_NEAR (before.octaverAmount / after.octaverAmount, 0.45f, 1e-5f);
    EXPECT_NEAR (before.synthLayerAmount / after.synthLayerAmount, 0.45f, 1e-5f);
    // The profile must leave the drive alone, so only the octaver and synth layer change between
    // these two frames.
    EXPECT_NEAR (before.driveAmount, after.driveAmount, 1e-7f);

    // Full confidence widens the filter and synth layer; live presence pulls the drive back
    // (and is not clamped: 2 gives a factor 1 - 0.56).
    in.pitchConfidence = 250.0f;
    // The 2 at index 3 is the presence level. It lies above 1 on purpose, to show that the level
    // enters the drive's factor as it is.
    in.bandLevels = { 1.0f, 1.0f, 0.0f, 2.0f, 0.0f };
    const auto live = settledFrame (in);
    // At the default confidence the filter plays 0.58 and the synth layer 0.45 of their full
    // amounts. Widening to the full amount therefore raises them by 1 / 0.58 = 1.724 and 1 / 0.45
    // = 2.222.
    EXPECT_NEAR (live.filterAmount / after.filterAmount, 1.0f / 0.58f, 1e-5f);
    EXPECT_NEAR (live.synthLayerAmount / after.synthLayerAmount, 1.0f / 0.45f, 1e-5f);
    // The factor is 1 - 0.28 x 2 = 0.44; a presence limited to 1 would give 0.72 instead.
    EXPECT_NEAR (live.driveAmount / after.driveAmount, 0.44f, 1e-5f);
    // With no live bands the octaver is scaled by 1.08, not by 1, so the expected ratio is 0.56 /
    // 1.08 = 0.519.
    EXPECT_NEAR (live.octaverAmount / after.octaverAmount, 0.56f / 1.08f, 1e-5f);
}

//==============================================================================
TEST (EngineFrame, SmoothingIsAOnePoleLagOf55ms)
{
    // Two sample rates show that the lag is set in seconds and not in samples: 55 ms is 2640
    // samples at 48 kHz but about 2425 at 44.1 kHz.
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        FrameInputs in;
        in.engine = 3.0f;
        in.sampleRate = sampleRate;
        const auto target = settledFrame (in);

        // A new builder starts its smoothed values at 0, so after n samples each is the target
        // times the fraction reached.
        EngineFrameBuilder builder;
        const int n = static_cast<int> (std::lrint (0.055 * sampleRate));   // one time constant
        const auto f = builder.build (in, n);
        // Computed from the rounded n, because 0.055 x 44100 = 2425.5 is not a whole number of
        // samples and 1 - 1/e would be slightly off.
        const float reached = 1.0f - (float) std::exp (-double (n) / (0.055 * sampleRate));
        // Checks the test's own arithmetic: after one time constant a one-pole lag has covered 1 -
        // 1/e = 0.632 of the way.
        EXPECT_NEAR (reached, 0.632f, 0.001f);
        EXPECT_NEAR (f.chorusAmount, target.chorusAmount * reached, 1e-6f);
        EXPECT_NEAR (f.spaceAmount, target.spaceAmount * reached, 1e-6f);
        EXPECT_NEAR (f.blend, 0.8f * reached, 1e-6f);

        // Nothing else is smoothed.
        EXPECT_FLOAT_EQ (f.spaceTimeMs, target.spaceTimeMs);
        EXPECT_FLOAT_EQ (f.driveGain, target.driveGain);
    }
}

// Splits the same 2560 samples into 40 blocks of 64 and 5 blocks of 512. The results agree only if
// the decay per block is exponential in the block's length, since exp(-64k) applied 40 times then
// equals exp(-512k) applied 5 times. A fixed step per block would fail.
TEST (EngineFrame, SmoothingIsIndependentOfTheBlockSize)
{
    // JOKER without a note keeps r at 0.5, so the targets stand still and only the smoothing is
    // compared.
    FrameInputs in;
    in.engine = 2.0f;
    in.sampleRate = 48000.0;
    EngineFrameBuilder small, large;
    EngineFrame a, b;

    for (int i = 0; i < 40; ++i)
        a = small.build (in, 64);

    for (int i = 0; i < 5; ++i)
        b = large.build (in, 512);

    EXPECT_NEAR (a.driveAmount, b.driveAmount, 1e-5f);
    EXPECT_NEAR (a.blend, b.blend, 1e-5f);

    // An empty block leaves the state where it was.
    const auto before = large.getSmoothedModuleAmounts();
    // For zero samples the decay factor is exp(0) = 1, so the old state is kept in full and the
    // frame repeats the last amounts.
    const auto c = large.build (in, 0);
    EXPECT_EQ (large.getSmoothedModuleAmounts(), before);
    EXPECT_FLOAT_EQ (c.driveAmount, b.driveAmount);
}

// Separates the two kinds of field in a frame. Amounts glide, so switching a module off makes no
// jump, while times, gains and the other settings belong to the new engine from the first block.
TEST (EngineFrame, SwitchesOffGlideToZeroWhileSettingsFollowAtOnce)
{
    FrameInputs in;
    in.engine = 0.0f;
    in.sampleRate = 48000.0;
    EngineFrameBuilder builder;
    // Settles on engine 0 first, which gives the glide a known starting point.
    const auto on = builder.build (in, settle);

    // With every switch off the targets are 0 whatever the engine, so changing the engine in the
    // same block cannot disturb the expected decay.
    in.moduleOn = { 0, 0, 0, 0, 0, 0 };
    in.engine = 3.0f;
    const auto next = builder.build (in, 2640);    // one time constant at 48 kHz
    const float keep = (float) std::exp (-1.0);
    // What is left after one time constant is 1/e of the start: the octaver falls from 0.199 to
    // about 0.0732.
    EXPECT_NEAR (next.octaverAmount, on.octaverAmount * keep, 1e-6f);
    EXPECT_NEAR (next.spaceAmount, on.spaceAmount * keep, 1e-6f);

    // The settings are FUTURE ADVISER's at this very block.
    FrameInputs future;
    future.engine = 3.0f;
    const auto target = settledFrame (future);
    // The space time jumps from engine 0's 96 ms to 132 ms and the spread from 0.7 to 0.856, with
    // no value in between.
    EXPECT_FLOAT_EQ (next.spaceTimeMs, target.spaceTimeMs);
    EXPECT_FLOAT_EQ (next.spaceSpread, target.spaceSpread);
    EXPECT_FLOAT_EQ (next.engineTrim, 0.91f);

    const auto later = builder.build (in, settle);
    EXPECT_FLOAT_EQ (later.octaverAmount, 0.0f);
    EXPECT_FLOAT_EQ (later.driveAmount, 0.0f);
}

// Fixes what reset() clears (amounts, blend, the active note) and what it keeps (the generator's
// state, the last value drawn and the last note). Rewinding the generator as well would make JOKER
// repeat its first value after each reset.
TEST (EngineFrame, ResetClearsTheSmoothingOnly)
{
    FrameInputs in = withNote (FrameInputs {}, hzOfNote (40));
    in.engine = 2.0f;
    EngineFrameBuilder builder;
    builder.build (in, settle);
    // Read after the first draw, so they differ from the builder's starting values and a reset
    // that restored the seed would be caught.
    const auto state = builder.getJokerRandomState();
    const auto value = builder.getJokerRandomValue();

    builder.reset();
    EXPECT_EQ (builder.getSmoothedModuleAmounts(), (std::array<float, 6> {}));
    EXPECT_EQ (builder.getSmoothedBlend(), 0.0f);
    EXPECT_FALSE (builder.isJokerNoteActive());
    EXPECT_EQ (builder.getJokerRandomState(), state);
    EXPECT_EQ (builder.getJokerRandomValue(), value);
    EXPECT_EQ (builder.getJokerLastNote(), 40);

    // The same note after the reset draws the next value of the sequence.
    builder.build (in, 64);
    // No note is active after the reset, so note 40 counts as new although it equals the last
    // note. It draws the second value, 0.3235396; a rewound generator would give 0.2473830 again.
    EXPECT_NEAR (builder.getJokerRandomValue(), 0.3235396f, 1e-6f);
}

//==============================================================================
TEST (EngineFrame, JokerDrawsOneValuePerNewNoteFromTheFixedSeed)
{
    FrameInputs silence;
    silence.engine = 2.0f;
    const auto e2 = withNote (silence, hzOfNote (40));
    const auto a2 = withNote (silence, hzOfNote (45));

    // The steps depend on their order, because each expects the generator to have advanced exactly
    // once per earlier draw. Inserting a new note in the middle moves all the values after it.
    const struct { const FrameInputs* in; float expected; } steps[] = {
        { &silence, 0.5f },          // nothing drawn before the first note
        { &e2, 0.2473830f },         // first note
        { &e2, 0.2473830f },         // held: kept
        { &silence, 0.2473830f },    // a block without a note
        { &e2, 0.3235396f },         // the same note again draws
        { &a2, 0.0806230f },         // a different note draws
        { &e2, 0.3241617f },
    };

    for (int run = 0; run < 2; ++run)   // a fresh instance repeats the sequence
    {
        EngineFrameBuilder builder;
        // The seed is a constant, so the sequence is reproducible. JokerNoteGate relies on the
        // same number to tell whether anything was drawn.
        EXPECT_EQ (builder.getJokerRandomState(), 0x76656c6cu);
        int step = 0;

        for (const auto& s : steps)
        {
            builder.build (*s.in, 256);
            EXPECT_NEAR (builder.getJokerRandomValue(), s.expected, 1e-6f) << "step " << step++;
        }
    }

    // The first note's frame: r = 0.247383 gives a sub-octave synth, a downward sweep.
    EngineFrameBuilder builder;
    // One short block is enough here, since the fields checked below are settings and are not
    // smoothed.
    const auto f = builder.build (e2, 256);
    EXPECT_FLOAT_EQ (f.synthRatio, 0.5f);
    // The base moves with r: the neutral rows have 0.33 at r = 0.5, and the lower r of this note
    // brings it down to 0.223901.
    EXPECT_NEAR (f.filterBase, 0.223901f, 1e-5f);
    // 0.55 is the default chaos, which gives 0.7075 as the size of the sweep. As r is not above
    // 0.5 it is multiplied by -0.38, giving -0.26885.
    EXPECT_NEAR (f.filterDepth, (0.65f * 0.55f + 0.35f) * -0.38f, 1e-5f);
}

// Starts from one set that draws and lets a single condition fail in each of the others. The level
// and pitch cases sit exactly on their limits, so both comparisons must be strict, while a
// stability of 2 is already enough.
TEST (EngineFrame, JokerNoteGate)
{
    const struct { const char* what; float level; float pitch; int stability; int engine; bool draws; } cases[] = {
        { "a stable note", -20.0f, 82.4f, 2, 2, true },
        { "input at -66 dBFS", -66.0f, 82.4f, 4, 2, false },
        { "pitch at 28 Hz", -20.0f, 28.0f, 4, 2, false },
        { "stability 1", -20.0f, 82.4f, 1, 2, false },
        { "another engine", -20.0f, 82.4f, 4, 0, false },
    };

    for (const auto& c : cases)
    {
        FrameInputs in;
        in.engine = float (c.engine);
        in.inputLevelDb = c.level;
        in.smoothedPitchHz = c.pitch;
        in.pitchStability = c.stability;
        EngineFrameBuilder builder;
        builder.build (in, 256);
        // A changed generator state proves the draw. The random value would be a weaker witness,
        // since a draw could in principle land near the old value.
        EXPECT_EQ (builder.getJokerRandomState() != 0x76656c6cu, c.draws) << c.what;
    }

    // A note that started under another engine is active but was never drawn for: JOKER draws
    // for it on its first block.
    FrameInputs other = withNote (FrameInputs {}, hzOfNote (40));
    // Engine 0 follows the note without touching the generator, so the value drawn after the
    // switch to JOKER is still the first of the sequence. Treating the note as already handled
    // because it is active would leave r at 0.5.
    other.engine = 0.0f;
    EngineFrameBuilder builder;
    builder.build (other, 256);
    EXPECT_TRUE (builder.isJokerNoteActive());
    other.engine = 2.0f;
    builder.build (other, 256);
    EXPECT_NEAR (builder.getJokerRandomValue(), 0.2473830f, 1e-6f);
}

// Passes r straight to computeEngineTargets, without a builder, so r can be put exactly on a
// threshold and just beside it, which notes and the fixed seed could not do. The pairs of cases
// show which side owns the limit.
TEST (EngineFrame, JokerRandomValueThresholds)
{
    FrameInputs in;
    in.engine = 2.0f;
    // The expected values are built from the default chaos, so they follow it if it is changed.
    const float X = in.chaos;

    const struct { float r; float direction; float synthScale; float ratio; } cases[] = {
        { 0.5f, -0.38f, 1.0f, 1.0f },     // only r above 0.5 sweeps upward
        { 0.5001f, 0.72f, 1.0f, 1.0f },
        { 0.43f, -0.38f, 0.18f, 1.0f },   // 0.43 still scales the synth layer
        { 0.4301f, -0.38f, 1.0f, 1.0f },
        { 0.78f, 0.72f, 1.0f, 1.0f },     // 0.78 and 0.28 keep the ratio 1
        { 0.7801f, 0.72f, 1.0f, 2.0f },
        { 0.28f, -0.38f, 0.18f, 1.0f },
        { 0.2799f, -0.38f, 0.18f, 0.5f },
    };

    // The synth layer's neutral point, so the mix law returns the base and the scale 0.18 can be
    // read off directly.
    in.moduleMix[4] = 0.34f;

    for (const auto& c : cases)
    {
        const auto f = zvvell::computeEngineTargets (in, c.r);
        // With chaos at 0.55 the size is 0.7075: the sweep is 0.5094 upward for r = 0.5001 and
        // -0.26885 for r = 0.5.
        EXPECT_NEAR (f.filterDepth, (0.65f * X + 0.35f) * c.direction, 1e-6f) << c.r;
        // The unscaled base is 0.44 x 0.55 + 0.03 = 0.272, and r of 0.43 or less brings it to
        // 0.04896.
        EXPECT_NEAR (f.synthLayerAmount, (0.44f * X + 0.03f) * c.synthScale, 1e-6f) << c.r;
        EXPECT_FLOAT_EQ (f.synthRatio, c.ratio) << c.r;
    }
}

// A non-finite analysis value or parameter never reaches the smoothing state; finite values
// afterwards give the plain result.
TEST (EngineFrame, NonFiniteInputsDoNotPoisonTheSmoothing)
{
    // NaN and the infinities are tried separately, as they behave differently: a clamp can bring
    // an infinity back into range, while comparisons with NaN are all false and may let it
    // through.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (const float v : bad)
    {
        FrameInputs in;
        // N.I.N.A. is the engine whose amounts follow the live bands and the confidence, so the
        // bad values have a path to the smoothed amounts.
        in.engine = 4.0f;
        in.bandLevels = { v, v, v, v, v };
        in.pitchConfidence = v;
        in.smoothedPitchHz = v;
        in.inputLevelDb = v;
        in.blend = v;
        in.texture = v;
        in.moduleMix[1] = v;
        // The sample rate matters as much as the targets, since the smoothing factor is derived
        // from it and a NaN there would spoil all the smoothed values at once.
        in.sampleRate = double (v);

        EngineFrameBuilder builder;
        const auto f = builder.build (in, 512);

        for (const float amount : builder.getSmoothedModuleAmounts())
            EXPECT_TRUE (std::isfinite (amount));

        EXPECT_TRUE (std::isfinite (builder.getSmoothedBlend()));
        EXPECT_TRUE (std::isfinite (f.driveGain));

        FrameInputs clean;
        clean.engine = 4.0f;
        // Goes on with the same builder. A NaN in a one-pole state would feed itself into all
        // later blocks, so recovery here shows that none was stored.
        const auto g = builder.build (clean, settle);
        // Exact equality is possible because the very long block leaves nothing of the earlier
        // state in the result.
        EXPECT_EQ (g.driveAmount, settledFrame (clean).driveAmount);
    }
}
} // namespace
