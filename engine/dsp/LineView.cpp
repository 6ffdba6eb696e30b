#include "engine/dsp/LineView.h"

namespace dsp
{
void cubicReads (const float* data, int mask, int w0, const float* delays, float* out, int from, int to) noexcept
{
    float p0[cubicBlock], p1[cubicBlock], p2[cubicBlock], p3[cubicBlock], f[cubicBlock];
    for (int q = from; q < to; ++q)
    {
        const int whole = (int) delays[q];
        f[q] = delays[q] - (float) whole;
        const CubicTaps t = cubicTaps (data, mask, w0 + q - whole);
        p0[q] = t.p0;
        p1[q] = t.p1;
        p2[q] = t.p2;
        p3[q] = t.p3;
    }
    for (int q = from; q < to; ++q)
        out[q] = catmullRom (p0[q], p1[q], p2[q], p3[q], f[q]);
}
} // namespace dsp
