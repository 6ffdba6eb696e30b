// Looks at, clicks and closes top-level windows from inside the same Windows (Wine) session, so
// that the stand-alone smoke test can see the program's window, use it and ask it to close as a
// user would.
//
//   plinkwell_window_tool.exe wait TITLE SECONDS   waits until a visible window has this title
//   plinkwell_window_tool.exe list                 prints the titles of the visible windows
//   plinkwell_window_tool.exe close TITLE          sends WM_CLOSE to the windows with this title
//   plinkwell_window_tool.exe size TITLE           prints the window's client width and height
//   plinkwell_window_tool.exe click TITLE X Y      clicks the left mouse button at a client point
//   plinkwell_window_tool.exe colour TITLE X Y W H prints the mean red, green and blue (0..255)
//                                                  of a client rectangle as the screen shows it
//
// Points and rectangles are in client pixels. The colour is read from the screen, which asks
// the window for nothing: what it shows is what the window last painted there.
//
// Exits 0 on success, 1 when the window was not found or could not be read, 2 on bad arguments.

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

HWND windowTitled (const char* title)
{
    const auto windows = windowsTitled (wide (title));
    return windows.empty() ? nullptr : windows.front();
}

void click (HWND hwnd, int x, int y)
{
    POINT point { x, y };
    ClientToScreen (hwnd, &point);
    SetCursorPos (point.x, point.y);
    Sleep (100);

    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput (1, &inputs[0], sizeof (INPUT));
    Sleep (100);
    SendInput (1, &inputs[1], sizeof (INPUT));
}

bool meanColour (HWND hwnd, RECT area, double (&mean)[3])
{
    POINT origin { area.left, area.top };
    ClientToScreen (hwnd, &origin);
    const int width = area.right - area.left, height = area.bottom - area.top;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool read = false;

    if (bitmap != nullptr)
    {
        auto previous = SelectObject (memory, bitmap);
        read = BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != FALSE;
        GdiFlush();

        // 32-bit DIB pixels are blue, green, red, unused.
        double sum[3] = {};
        const auto* pixels = static_cast<const unsigned char*> (bits);

        for (int i = 0; i < width * height; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += pixels[4 * i + 2 - c];

        for (int c = 0; c < 3; ++c)
            mean[c] = sum[c] / (double) (width * height);

        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return read;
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

    if (command == "size" && argc == 3)
    {
        const auto hwnd = windowTitled (argv[2]);
        RECT client {};

        if (hwnd == nullptr || ! GetClientRect (hwnd, &client))
            return 1;

        std::printf ("%ld %ld\n", client.right, client.bottom);
        return 0;
    }

    if (command == "click" && argc == 5)
    {
        const auto hwnd = windowTitled (argv[2]);

        if (hwnd == nullptr)
            return 1;

        click (hwnd, std::atoi (argv[3]), std::atoi (argv[4]));
        return 0;
    }

    if (command == "colour" && argc == 7)
    {
        const auto hwnd = windowTitled (argv[2]);
        const RECT area { std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[3]) + std::atoi (argv[5]),
                          std::atoi (argv[4]) + std::atoi (argv[6]) };
        double mean[3] = {};

        if (area.right <= area.left || area.bottom <= area.top)
            return 2;

        if (hwnd == nullptr || ! meanColour (hwnd, area, mean))
            return 1;

        std::printf ("%.0f %.0f %.0f\n", mean[0], mean[1], mean[2]);
        return 0;
    }

    std::fprintf (stderr, "usage: %s wait TITLE SECONDS | list | close TITLE | size TITLE | click TITLE X Y"
                          " | colour TITLE X Y W H\n", argv[0]);
    return 2;
}
