#include "editor/platform/Launcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// JUCE's own Linux openers hand a quoted command line to /bin/sh, where a "$(...)" or a quote
// in a folder name runs as a command; here xdg-open gets the path as its one argument.
//
// The opener can live as long as what it opens (xdg-open waits for some browsers), so it is
// not our child: a process of ours starts it and leaves at once, which hands it to the system
// to reap. Waiting for that short-lived process leaves no zombie, blocks only for a fork, and
// needs no thread that could outlive a plug-in being unloaded.
namespace
{
/** What the opener starts with, set up before the fork so that the forked process only spawns
    and leaves: its own session, every signal at its default and none blocked (whatever the
    host chose for itself), input from nowhere, and none of the host's other open files. */
class OpenerSetup
{
public:
    OpenerSetup()
    {
        sigset_t none, all;
        sigemptyset (&none);
        sigfillset (&all);

        ready = posix_spawnattr_init (&attributes) == 0;

        if (! ready)
            return;

        ready = posix_spawn_file_actions_init (&actions) == 0;
        hasActions = ready;

        ready = ready
             && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0
             && posix_spawnattr_setsigmask (&attributes, &none) == 0
             && posix_spawnattr_setsigdefault (&attributes, &all) == 0
             && posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
             && posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) == 0;
    }

    ~OpenerSetup()
    {
        if (hasActions)
            posix_spawn_file_actions_destroy (&actions);

        posix_spawnattr_destroy (&attributes);
    }

    bool ready = false;
    bool hasActions = false;
    posix_spawnattr_t attributes {};
    posix_spawn_file_actions_t actions {};

    OpenerSetup (const OpenerSetup&) = delete;
    OpenerSetup& operator= (const OpenerSetup&) = delete;
};

constexpr int spawnedExit = 0;
constexpr int notSpawnedExit = 1;
} // namespace

bool openWithDesktop (const juce::String& pathOrAddress)
{
    if (pathOrAddress.isEmpty())
        return false;

    std::string program ("xdg-open");
    std::string argument (pathOrAddress.toRawUTF8());
    char* const arguments[] = { program.data(), argument.data(), nullptr };

    const OpenerSetup setup;

    if (! setup.ready)
        return false;

    const auto starter = ::fork();

    if (starter == 0)
    {
        pid_t opener = 0;
        ::_exit (::posix_spawnp (&opener, program.c_str(), &setup.actions, &setup.attributes, arguments, environ) == 0
                     ? spawnedExit
                     : notSpawnedExit);
    }

    if (starter < 0)
        return false;

    int status = 0;

    while (::waitpid (starter, &status, 0) < 0)
    {
        // A host that ignores SIGCHLD has the kernel reap its children: the status is gone.
        if (errno != EINTR)
            return errno == ECHILD;
    }

    return WIFEXITED (status) && WEXITSTATUS (status) == spawnedExit;
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    if (fileOrFolder.isDirectory())
        return openWithDesktop (fileOrFolder.getFullPathName());

    const auto folder = fileOrFolder.getParentDirectory();
    return folder.isDirectory() && openWithDesktop (folder.getFullPathName());
}

bool openInBrowser (const juce::URL& address)
{
    return openWithDesktop (address.toString (true));
}
