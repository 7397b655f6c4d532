#pragma once

#include <array>

// The two stages at the end of the character chain: the stereo width of each engine and the blend
// of the chain's output with the dry copy taken before the personality stage.
namespace zvvell::effects
{
// Width factor of an engine (index 0..4) for its motion and space macros; 0 for an engine without
// a width stage (JOKER, or an index outside 0..4).
float widthFactor (int engine, float motion, float space) noexcept;

// True when the engine runs the width stage.
bool engineHasWidthStage (int engine) noexcept;

// Widens or narrows the side signal of left/right in place. FUTURE ADVISER scales the side
// high-passed twice at 220 Hz; the other widened engines scale the plain side, while the two
// high-pass states still advance. Does nothing for an engine without a width stage. A side state
// that has become non-finite by the end of the block is reset to zero.
void applyStereoWidth (float* left, float* right, int numSamples, int engine, float motion, float space,
                       double sampleRate, std::array<float, 2>& sideState) noexcept;

// out = (dry + blend x (out - dry)) x (1 + (engineTrim - 1) x blend), in place on `out`.
void applyBlend (float* out, const float* dry, int numSamples, float blend, float engineTrim) noexcept;
} // namespace zvvell::effects
