// Looks at and closes top-level windows from inside the same Windows (Wine) session, so that
// the stand-alone smoke test can see the program's window and ask it to close as a user would.
//
//   plinkwell_window_tool.exe wait TITLE SECONDS   waits until a visible window has this title
//   plinkwell_window_tool.exe list                 prints the titles of the visible windows
//   plinkwell_window_tool.exe close TITLE          sends WM_CLOSE to the windows with this title
//
// Exits 0 on success, 1 when the window was not found, 2 on bad arguments.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct TopLevelWindow
{
    HWND hwnd;
    std::wstring title;
};

BOOL CALLBACK collect (HWND hwnd, LPARAM context)
{
    if (IsWindowVisible (hwnd) && GetWindow (hwnd, GW_OWNER) == nullptr)
    {
        wchar_t title[256] = {};
        GetWindowTextW (hwnd, title, 256);

        if (title[0] != 0)
            reinterpret_cast<std::vector<TopLevelWindow>*> (context)->push_back ({ hwnd, title });
    }

    return TRUE;
}

std::vector<TopLevelWindow> visibleWindows()
{
    std::vector<TopLevelWindow> windows;
    EnumWindows (collect, reinterpret_cast<LPARAM> (&windows));
    return windows;
}

std::wstring wide (const char* text)
{
    std::wstring result ((size_t) MultiByteToWideChar (CP_ACP, 0, text, -1, nullptr, 0), L'\0');
    MultiByteToWideChar (CP_ACP, 0, text, -1, result.data(), (int) result.size());
    result.resize (result.size() - 1);
    return result;
}

std::vector<HWND> windowsTitled (const std::wstring& title)
{
    std::vector<HWND> found;

    for (auto& window : visibleWindows())
        if (window.title == title)
            found.push_back (window.hwnd);

    return found;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";

    if (command == "list" && argc == 2)
    {
        for (auto& window : visibleWindows())
            std::printf ("%ls\n", window.title.c_str());

        return 0;
    }

    if (command == "wait" && argc == 4)
    {
        const auto title = wide (argv[2]);
        const auto deadline = GetTickCount64() + 1000ull * (ULONGLONG) std::atoi (argv[3]);

        while (windowsTitled (title).empty())
        {
            if (GetTickCount64() > deadline)
                return 1;

            Sleep (100);
        }

        return 0;
    }

    if (command == "close" && argc == 3)
    {
        const auto windows = windowsTitled (wide (argv[2]));

        for (auto hwnd : windows)
            PostMessageW (hwnd, WM_CLOSE, 0, 0);

        return windows.empty() ? 1 : 0;
    }

    std::fprintf (stderr, "usage: %s wait TITLE SECONDS | list | close TITLE\n", argv[0]);
    return 2;
}
