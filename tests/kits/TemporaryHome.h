#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

/** A fresh, empty HOME for one test process, removed again when the process ends, so that the
    instrument never reads or writes the user's real data. The data folder and the trash both
    follow HOME alone: XDG_DATA_HOME, which the trash would honour, is cleared. */
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* prefix)
    {
        std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("could not create a temporary HOME");
            return;
        }

        path = pattern;
        setenv ("HOME", path.c_str(), 1);
        unsetenv ("XDG_DATA_HOME");
    }

    ~TemporaryHome()
    {
        if (isReady())
            juce::File (path).deleteRecursively();
    }

    /** False when no folder could be made: the run must stop rather than use the real HOME. */
    bool isReady() const { return ! path.empty(); }

private:
    std::string path;

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;
};
