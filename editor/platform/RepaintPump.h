#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** Brings every window's queued repaints to the screen where the system reports no vertical
    blank to do it: the editor, its menus and its dialogs. Shared by all editors of a process
    through a juce::SharedResourcePointer. One implementation file per platform. */
class RepaintPump
{
public:
    RepaintPump();
    ~RepaintPump();

private:
    std::unique_ptr<juce::Timer> timer;

    RepaintPump (const RepaintPump&) = delete;
    RepaintPump& operator= (const RepaintPump&) = delete;
};
