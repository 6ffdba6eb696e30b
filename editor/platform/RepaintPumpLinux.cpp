#include "editor/platform/RepaintPump.h"

// JUCE's X11 windows hand their repaints to the server on a timer of their own: nothing to do.
RepaintPump::RepaintPump() = default;
RepaintPump::~RepaintPump() = default;
