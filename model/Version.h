#pragma once

/** The program's own version text: the project version CMake is given, the one place it is
    set. Shown in the options menu, compared with the update service's releases, and written
    into plug-in states and user preset files. */
extern const char* const productVersion;
