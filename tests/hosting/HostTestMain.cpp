// The entry point of the test hosts that load the built plug-in. Every run works in a fresh,
// empty HOME, holding only settings that keep the instrument's update check off, so that the
// plug-in never sees the user's data, never sends a request, and leaves nothing between runs;
// JUCE's message manager stays alive while the plug-in is loaded.

#include "kits/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Last, since Xlib's macros would clash with JUCE's names.
#include <X11/Xlib.h>

namespace
{
// JUCE installs its quiet X error handler only in stand-alone applications; a host must do it
// itself, or Xlib's default handler ends the process on the first harmless error (such as
// asking for a window-manager property on a bare Xvfb).
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);

    const TemporaryHome home ("plinkwell-vst3-host");

    if (! home.isReady())
        return 1;

    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Corvessa").getChildFile ("Plinkwell").getChildFile ("Settings.xml");

    if (! settings.getParentDirectory().createDirectory().wasOk()
        || ! settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                       "<PKW_SETTINGS autoUpdateCheck=\"0\"/>\r\n"))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
