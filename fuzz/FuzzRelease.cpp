#include "editor/updates/Release.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Any bytes, as the body of an answer from the update service: the one input that comes from
// the network. Decoding, the JSON nesting guard, the parser and the cleaning must neither crash
// nor let through a field that its rule refuses.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto release = pkw::updates::releaseFromBody (data, size);

    if (release.version.isNotEmpty() && ! pkw::updates::isCleanVersion (release.version))
        __builtin_trap();

    for (const auto* address : { &release.page, &release.mac, &release.windows })
        if (address->isNotEmpty() && ! pkw::updates::isCleanAddress (*address))
            __builtin_trap();

    // Cleaning what came out of the cleaning changes nothing.
    if (! (release.sanitised() == release))
        __builtin_trap();

    return 0;
}
