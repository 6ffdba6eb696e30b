#pragma once

#include "model/PresetLibrary.h"
#include "model/PresetSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The preset browser's save and delete dialogs. Every dialog is asynchronous; each completion
    holds a safe pointer to the component it was opened over and does nothing once it is gone. */

/** The save dialog: a name and a category for the current sound. Its name field takes the
    keyboard focus, with the proposed name selected, as soon as the dialog's window can take it
    (a window the system has not shown yet cannot), so that typing replaces the name at once and
    Return saves it. */
class PresetSaveDialog : public juce::AlertWindow
{
public:
    /** Opens the dialog over owner, in owner's look, and returns at once. SAVE saves the current
        sound through the session under the typed name and the chosen category and then calls
        onSaved; CANCEL saves nothing. */
    static void show (juce::Component& owner, PresetSession& session, std::function<void()> onSaved);

private:
    /** The index in presetCategories() that the dialog proposes for the session's current preset. */
    static int proposedCategoryIndex (PresetSession& session);

    explicit PresetSaveDialog (juce::Component& owner);

    void focusNameField();
    // Also called once the system has put the window on screen, where the focus can go to it.
    void broughtToFront() override;
    /** SAVE: saves under the dialog's name and category; onSaved only when a file was written. */
    void save (PresetSession& session, const juce::StringArray& categories, const std::function<void()>& onSaved);

    bool nameFocused = false;
};

/** Asks over owner before moving an own preset that the session listed to the trash; on yes it
    moves the file, only ever one below the presets folder, and tells the session. */
void showPresetDeleteDialog (juce::Component& owner, PresetSession& session, const PresetInfo& preset);

/** Tells over owner that only the user's own presets can be deleted. */
void showPresetDeleteRefusal (juce::Component& owner);
