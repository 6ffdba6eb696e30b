#include "editor/platform/Trash.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org trash: the file goes to <data home>/Trash/files and a .trashinfo beside
// it in Trash/info records where it came from and when, which is what lets a file manager show
// and restore it. (JUCE's own Linux move only renames into an existing folder, writes no info
// and fails in a home whose trash was never used.)
namespace
{
juce::File homeTrash()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (dataHome.isNotEmpty() && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

/** The path as the trash's info file writes it: every byte outside the unreserved set and "/"
    percent-encoded, as in a URL. */
juce::String encodedPath (const juce::File& file)
{
    juce::String encoded;
    const auto utf8 = file.getFullPathName().toStdString();

    for (const auto c : utf8)
    {
        const auto byte = (unsigned char) c;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 0x80)
            encoded << (char) byte;
        else if (byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~')
            encoded << (char) byte;
        else
            encoded << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }

    return encoded;
}

/** The trash's folders are the user's alone (mode 0700), as the trash asks. */
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (! folder.getParentDirectory().createDirectory().wasOk())
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** Claims a name in the trash by creating its info file exclusively, so that two deletions of
    files with the same name can never take the same slot. */
juce::File claimInfoFile (const juce::File& info, const juce::File& files, const juce::File& file)
{
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto name = attempt == 1 ? file.getFileName() : stem + " " + juce::String (attempt) + extension;
        const auto infoFile = info.getChildFile (name + ".trashinfo");

        if (files.getChildFile (name).exists())
            continue;

        const auto fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd >= 0)
        {
            ::close (fd);
            return infoFile;
        }

        if (errno != EEXIST)
            return {};
    }

    return {};
}
} // namespace

bool moveFileToTrash (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto trash = homeTrash();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! makePrivateFolder (trash) || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return false;

    const auto infoFile = claimInfoFile (info, files, file);

    if (infoFile == juce::File())
        return false;

    const auto record = "[Trash Info]\nPath=" + encodedPath (file) + "\nDeletionDate="
                      + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
    const auto target = files.getChildFile (infoFile.getFileNameWithoutExtension());

    // A rename keeps the file whole; one on another file system would need that system's own
    // trash, so it is refused rather than copied.
    if (! infoFile.replaceWithText (record, false, false, "\n")
        || std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        infoFile.deleteFile();
        return false;
    }

    return true;
}
