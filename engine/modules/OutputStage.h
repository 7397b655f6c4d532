#pragma once

#include "engine/modules/GraphicEq.h"

#include <array>

namespace zvvell::effects
{
class WidthAndBlendStep;

// The end of the chain on a stereo block, in one loop: each sample pair goes through the width
// stage and the blend (`widthAndBlend`, finished at the end) and straight on into the graphic EQ,
// whose coefficients are first updated for the rate and gains. The side filters of the width
// stage then run alongside the EQ's filters instead of in a pass of their own. The same results
// as applyStereoWidth, applyBlend on both channels, updateCoefficients and process one after the
// other. (Implemented with the EQ's loop in GraphicEq.cpp.)
void widenBlendAndEqualise (float* left, float* right, int numSamples, WidthAndBlendStep& widthAndBlend, GraphicEq& eq,
                            double sampleRate, const std::array<float, GraphicEq::numBands>& gainsDb) noexcept;
} // namespace zvvell::effects
