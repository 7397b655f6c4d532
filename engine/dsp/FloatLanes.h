#pragma once

#include <cstdint>

namespace zvvell::effects
{
// Four floats or four 32-bit integers in one SSE register, with element-wise operators, lane
// subscripts and __builtin_convertvector (GCC and Clang vector extensions). Each lane follows
// IEEE single precision exactly as a scalar float would, so a loop moved into lanes gives the
// same results to the bit.
using FloatLanes = float __attribute__ ((vector_size (16)));
using IntLanes = std::int32_t __attribute__ ((vector_size (16)));
} // namespace zvvell::effects
