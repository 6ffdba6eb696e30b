#include "engine/dsp/RingBuffer.h"

#include <algorithm>

void RingBuffer::prepare (int n)
{
    samples.assign ((size_t) dsp::lineLength (n), 0.0f);
    mask = (int32_t) samples.size() - 1;
    writeIndex = 0;
}

void RingBuffer::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}
