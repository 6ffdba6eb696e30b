#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

/** How the Windows test programs that link the instrument report: one PASS or FAIL line per
    check as it happens, then the totals, and an exit status that is non-zero on any failure. */
class CheckReport
{
public:
    bool check (bool ok, const juce::String& what)
    {
        std::printf ("%s: %s\n", ok ? "PASS" : "FAIL", what.toRawUTF8());
        std::fflush (stdout);
        (ok ? passed : failed) += 1;
        return ok;
    }

    int finish() const
    {
        std::printf ("%d passed, %d failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }

private:
    int passed = 0;
    int failed = 0;
};
