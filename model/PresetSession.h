#pragma once

#include "model/ParameterTable.h"
#include "model/Pattern.h"
#include "model/PresetLibrary.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** What an editor does with presets, for its header row and its browser alike: the list to step
    through and choose from, applying, saving the sound as an own preset, the favourites, and
    the current preset's name, modified flag and star, told to listeners when they change.
    Lives on the message thread, as do all of its calls and callbacks. */
class PresetSession
{
public:
    /** What the session needs of the instrument whose presets it handles. */
    class Instrument
    {
    public:
        virtual ~Instrument() = default;

        /** Loads a preset's values and pattern; one that cannot be read changes nothing. */
        virtual void applyPreset (const PresetInfo& preset) = 0;
        virtual juce::String getPresetName() const = 0;
        /** Empty when no preset is current. */
        virtual juce::String getPresetKey() const = 0;
        /** True when a preset is current and the sound has left it. */
        virtual bool isPresetModified() const = 0;
        /** Takes the current sound as the preset of this key and name, after it was saved. */
        virtual void setPresetBaseline (const juce::String& key, const juce::String& name) = 0;
        virtual ParameterValues getAllParameterValues() const = 0;
        virtual Pattern getPattern() const = 0;

        /** From now on calls this on the message thread, asynchronously and coalesced, after
            anything that may have changed the preset's name, key, values or pattern, on
            whichever thread it happened. An empty function ends the calls. */
        virtual void setChangeCallback (std::function<void()> callback) = 0;
    };

    /** A view of the session. Each call comes on the message thread, after the change. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The current preset's name, key, modified flag or favourite star changed. */
        virtual void currentPresetChanged() {}
        /** The list and the favourites were read from disk again. */
        virtual void presetListChanged() {}
        /** The favourites were written, here or by another session of this process. */
        virtual void favouritesChanged() {}
    };

    /** The current preset as the session last read it from the instrument. */
    struct CurrentPreset
    {
        juce::String name;
        juce::String key;
        bool modified = false;
        bool favourite = false;

        bool operator== (const CurrentPreset&) const = default;
    };

    explicit PresetSession (Instrument& instrument);
    ~PresetSession();

    void addListener (Listener& listener);
    void removeListener (Listener& listener);

    const CurrentPreset& getCurrentPreset() const noexcept { return current; }
    /** Reads the current preset from the instrument again; listeners hear when it changed. */
    void refreshCurrentPreset();

    /** The presets as last read: the factory presets, then the own presets found on disk.
        Empty until something needed the list. */
    const std::vector<PresetInfo>& getPresets() const noexcept { return presets; }
    /** Reads the list and the favourites from disk again, and the current preset. */
    void refresh();
    /** The listed preset with this key, the list read first when it is out of date or does
        not hold the key; null when no preset has it. */
    const PresetInfo* findPreset (const juce::String& key);

    void applyPreset (const PresetInfo& preset);
    /** Applies the preset after (delta 1) or before (delta -1) the current one, wrapping round
        at both ends; from a preset that is in no list, the first (delta 1) or the last. */
    void stepPreset (int delta);

    /** Writes the current sound as an own preset under the cleaned name in the category's
        folder and makes it current. Returns its key, or an empty text when nothing was written. */
    juce::String saveAs (const juce::String& name, const juce::String& category);
    /** After an own preset's file was taken away: forgets it as a favourite and reads the list again. */
    void presetDeleted (const PresetInfo& preset);

    const juce::StringArray& getFavourites() const noexcept { return favourites; }
    /** Writes the favourite on or off; every session of the process hears of it. */
    void setFavourite (const juce::String& key, bool on);
    /** The key's star as shown: on when it is off, off when it is on. */
    void toggleFavourite (const juce::String& key);
    /** The current preset's star, as the favourites file holds it now; nothing without a preset. */
    void toggleFavourite();

private:
    CurrentPreset readCurrent() const;
    void readList();
    void updateCurrent (CurrentPreset now);
    void takeFavourites (juce::StringArray written);
    void tell (void (Listener::*call)());
    /** Every session of the process reads the list again before it next needs it. */
    static void presetFilesChanged();

    Instrument& instrument;
    std::vector<Listener*> listeners;
    std::vector<PresetInfo> presets;
    // False until the first read, and again when another session saved or deleted a preset.
    bool listUpToDate = false;
    juce::StringArray favourites;
    CurrentPreset current;

    JUCE_DECLARE_NON_COPYABLE (PresetSession)
};
