#include "kits/TemporaryHome.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The tests that open real windows and dialogs (an alert window cannot even be built without a
// screen): each run gets a private Xvfb; a run that finds its display number taken tries
// another, so parallel runs never share one. A DISPLAY that is already set is used as it is.
// Like every test run it works in a fresh, temporary HOME.

namespace
{
// A bare Xvfb has no window manager, so JUCE's questions about window-manager properties fail;
// Xlib's default handler would end the process for that.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

/** Starts Xvfb on display number; the server writes the number to the pipe once it accepts
    clients, and exits without a word when the number is taken. */
pid_t startServerOn (int number)
{
    int fds[2];

    if (pipe (fds) != 0)
        return -1;

    // The server gets the pipe as descriptor 3 and nothing else of ours: should this process end
    // without stopping it, a server holding our output would keep CTest waiting for its end.
    constexpr int serverPipe = 3;
    char display[16], fd[16];
    std::snprintf (display, sizeof (display), ":%d", number);
    std::snprintf (fd, sizeof (fd), "%d", serverPipe);
    const char* const args[] = { "Xvfb", display, "-displayfd", fd, "-screen", "0", "1920x1080x24",
                                 "-nolisten", "tcp", nullptr };
    pid_t server = -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], serverPipe);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np (&actions, serverPipe + 1);

    if (posix_spawnp (&server, "Xvfb", &actions, nullptr, const_cast<char* const*> (args), environ) != 0)
        server = -1;

    posix_spawn_file_actions_destroy (&actions);

    close (fds[1]);

    std::string reported;
    char c = 0;

    while (server > 0 && read (fds[0], &c, 1) == 1 && c != '\n')
        reported += c;

    close (fds[0]);

    if (server > 0 && reported != std::to_string (number))
    {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
        return -1;
    }

    if (server > 0)
        setenv ("DISPLAY", display, 1);

    return server;
}

/** A private server on a high display number, away from :0, which programs without a DISPLAY
    try by default (other tests running beside these must not find this one there). */
pid_t startPrivateServer()
{
    const auto first = 200 + (int) (getpid() % 3000);

    for (int attempt = 0; attempt < 20; ++attempt)
        if (const auto server = startServerOn (first + 37 * attempt); server > 0)
            return server;

    return -1;
}
} // namespace

int main (int argc, char** argv)
{
    const TemporaryHome home ("plinkwell-test-home");

    if (! home.isReady())
        return 1;

    const auto* display = std::getenv ("DISPLAY");
    const auto needsServer = display == nullptr || *display == 0;
    const auto server = needsServer ? startPrivateServer() : (pid_t) -1;

    if (needsServer && server <= 0)
    {
        std::cerr << "These tests need a screen: install Xvfb (scripts/install-deps) or set DISPLAY.\n";
        return 1;
    }

    XInitThreads();
    XSetErrorHandler (ignoreXError);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    if (server > 0)
    {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
    }

    return result;
}
