#include "engine/dsp/RingBuffer.h"

#include <algorithm>

void RingBuffer::prepare (int n)
{
    int length = 16;
    while (length < n + 8)
        length *= 2;

    samples.assign ((size_t) length, 0.0f);
    mask = length - 1;
    writeIndex = 0;
}

void RingBuffer::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}
