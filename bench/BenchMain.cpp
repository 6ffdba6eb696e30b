// The benchmarks' entry point: JUCE's GUI runtime for the editor cases, alive for the whole run
// and ended before exit, and a throwaway HOME whose settings turn the update check off, so that
// nothing the editor writes reaches a real data folder and nothing reaches the network.

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    const auto home = juce::File::createTempFile ("plinkwell-bench-home");
    const auto dataFolder = home.getChildFile (".config/Corvessa/Plinkwell");
    dataFolder.createDirectory();
    dataFolder.getChildFile ("Settings.xml")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PKW_SETTINGS autoUpdateCheck=\"0\"/>\r\n");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI gui;
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return 0;
}
