#include "model/PresetSession.h"

#include "model/FavoritesStore.h"
#include "model/UserPresetFile.h"

#include <algorithm>

namespace
{
/** Every session of the process, so that a favourite written in one editor shows in all. */
std::vector<PresetSession*>& openSessions()
{
    static std::vector<PresetSession*> sessions;
    return sessions;
}

/** An own preset whose file has been moved or deleted since the list was read. */
bool fileGone (const PresetInfo& preset)
{
    return ! preset.isFactory && ! preset.file.existsAsFile();
}

struct Step
{
    int current = -1; // the current preset's position in the list; the last one when several share the key
    int target = -1;  // the preset to apply; -1 for an empty list
};

Step stepThrough (const std::vector<PresetInfo>& presets, const juce::String& key, int delta)
{
    Step step;
    const auto n = (int) presets.size();

    if (n == 0)
        return step;

    for (int i = 0; i < n; ++i)
        if (presets[(size_t) i].key == key)
            step.current = i;

    step.target = step.current >= 0 ? (n + step.current + delta) % n
                                    : (delta <= 0 ? n - 1 : 0);
    return step;
}
} // namespace

PresetSession::PresetSession (Instrument& instrumentToUse)
    : instrument (instrumentToUse),
      favourites (loadFavorites())
{
    openSessions().push_back (this);
    updateCurrent (readCurrent());
    instrument.setChangeCallback ([this] { refreshCurrentPreset(); });
}

PresetSession::~PresetSession()
{
    instrument.setChangeCallback (nullptr);
    auto& sessions = openSessions();
    sessions.erase (std::remove (sessions.begin(), sessions.end(), this), sessions.end());
}

void PresetSession::addListener (Listener& listener)
{
    if (std::find (listeners.begin(), listeners.end(), &listener) == listeners.end())
        listeners.push_back (&listener);
}

void PresetSession::removeListener (Listener& listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), &listener), listeners.end());
}

void PresetSession::tell (void (Listener::*call)())
{
    // Over a copy, so that a view may come or go while the others hear; one gone is not called.
    const auto listening = listeners;

    for (auto* listener : listening)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            (listener->*call)();
}

//==============================================================================
PresetSession::CurrentPreset PresetSession::readCurrent() const
{
    return { instrument.getPresetName(), instrument.getPresetKey(), instrument.isPresetModified(), false };
}

void PresetSession::refreshCurrentPreset()
{
    auto now = readCurrent();

    // Another preset's star is read from the file as it stands: another program may have written it.
    if (now.key != current.key)
    {
        if (auto onDisk = loadFavorites(); onDisk != favourites)
            takeFavourites (std::move (onDisk));
    }

    updateCurrent (std::move (now));
}

void PresetSession::updateCurrent (CurrentPreset now)
{
    now.favourite = now.key.isNotEmpty() && favourites.contains (now.key);

    if (now == current)
        return;

    current = std::move (now);
    tell (&Listener::currentPresetChanged);
}

//==============================================================================
void PresetSession::refresh()
{
    favourites = loadFavorites();
    updateCurrent (readCurrent());
    readList();
}

void PresetSession::readList()
{
    presets = listPresets();
    listUpToDate = true;
    tell (&Listener::presetListChanged);
}

const PresetInfo* PresetSession::findPreset (const juce::String& key)
{
    if (! listUpToDate)
        readList();

    const auto find = [this, &key]() -> const PresetInfo*
    {
        const auto found = std::find_if (presets.begin(), presets.end(), [&key] (const PresetInfo& p) { return p.key == key; });
        return found != presets.end() ? &*found : nullptr;
    };

    if (const auto* preset = find())
        return preset;

    if (key.isEmpty())
        return nullptr;

    // A preset saved or loaded since the list was read (a host may open a project that holds one).
    readList();
    return find();
}

//==============================================================================
void PresetSession::applyPreset (const PresetInfo& preset)
{
    instrument.applyPreset (preset);
    refreshCurrentPreset();
}

void PresetSession::stepPreset (int delta)
{
    if (! listUpToDate)
        readList();

    const auto key = instrument.getPresetKey();
    auto step = stepThrough (presets, key, delta);

    // Steps go through the list as it was last read; the folders are read again only when it is
    // plainly out of date: it lacks the current preset (a loaded project's, say), or the current
    // or the next own preset's file has gone. So no step lands on a file that is gone, and none
    // jumps to an end of the list from a preset that is still there.
    const auto outOfDate = (step.current < 0 && key.isNotEmpty())
                        || (step.current >= 0 && fileGone (presets[(size_t) step.current]))
                        || (step.target >= 0 && fileGone (presets[(size_t) step.target]));

    if (outOfDate)
    {
        readList();
        step = stepThrough (presets, key, delta);
    }

    if (step.target < 0)
        return;

    const auto target = presets[(size_t) step.target];
    applyPreset (target);
}

//==============================================================================
juce::String PresetSession::saveAs (const juce::String& name, const juce::String& category)
{
    const auto cleanName = makePresetFileName (name);
    const auto values = instrument.getAllParameterValues();
    const auto path = saveUserPreset (cleanName, category, values.data(), instrument.getPattern());

    if (path.isEmpty())
        return {};

    const juce::File file (path);
    const auto key = userPresetKey (file);

    // The file's own name, which is what the list shows for it.
    instrument.setPresetBaseline (key, file.getFileNameWithoutExtension());
    presetFilesChanged();
    refresh();
    return key;
}

void PresetSession::presetDeleted (const PresetInfo& preset)
{
    setFavourite (preset.key, false);
    presetFilesChanged();
    refresh();
}

void PresetSession::presetFilesChanged()
{
    for (auto* session : openSessions())
        session->listUpToDate = false;
}

//==============================================================================
void PresetSession::setFavourite (const juce::String& key, bool on)
{
    setFavorite (key, on);

    // What the file holds now, which may not be what was asked when it could not be written.
    const auto written = loadFavorites();

    for (auto* session : openSessions())
        session->takeFavourites (written);
}

void PresetSession::takeFavourites (juce::StringArray written)
{
    favourites = std::move (written);
    updateCurrent (current);
    tell (&Listener::favouritesChanged);
}

void PresetSession::toggleFavourite (const juce::String& key)
{
    setFavourite (key, ! favourites.contains (key));
}

void PresetSession::toggleFavourite()
{
    const auto key = instrument.getPresetKey();

    if (key.isEmpty())
    {
        refreshCurrentPreset();
        return;
    }

    setFavourite (key, ! loadFavorites().contains (key));
    refreshCurrentPreset();
}
