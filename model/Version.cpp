#include "model/Version.h"

// CMake passes its project version to this file alone, so a release changes it in one place.
const char* const productVersion = PLINKWELL_VERSION;
