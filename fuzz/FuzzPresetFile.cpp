#include "model/UserPresetFile.h"
#include "FuzzLegality.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Any bytes, read as a user preset file would be: whatever is found in the Presets folder.
// The reader must neither crash nor hand the processor a value that no control can hold.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Larger files are refused before they are read.
    if (size > (size_t) maxUserPresetFileBytes)
        return 0;

    ParameterValues values {};
    auto pattern = makeDefaultPattern();

    if (! parseUserPresetData (data, size, values.data(), pattern))
        return 0;

    trapUnlessLegal ([&] (int i) { return values[(size_t) i]; }, pattern);

    return 0;
}
