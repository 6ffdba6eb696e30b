#pragma once

#include "editor/platform/Launcher.h"
#include "model/PresetLibrary.h"
#include "model/PresetSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** "ALL", "FAVORITES", "FACTORY", "MY PRESETS": the browser's filters; an index into this list
    is the browser's filter index. */
extern const juce::StringArray presetCategoryFilters;

/** A list row's second text: a factory preset's chord symbol ("maj" for the plain triad), two
    blanks, a middle dot, two blanks and its sound source, as in "m9  ·  ANALOG". Empty for a
    user preset, whose values are not read while listing. */
juce::String presetSubtitle (const PresetInfo& preset);

/** The overlay in which presets are found and chosen, a view of the editor's preset session:
    filters, categories, a search box and a list whose selected row is applied at once, with
    favourite stars and the save, delete and reveal actions on the user's own presets. */
class PresetBrowser : public juce::Component,
                      public juce::ListBoxModel,
                      private PresetSession::Listener
{
public:
    explicit PresetBrowser (PresetSession& session);
    ~PresetBrowser() override;

    /** Has the session read presets and favourites from disk again; the list follows. */
    void refresh();
    /** Applies the filter, category and search text to the presets the session read last, and
        selects the current preset's row without applying it. */
    void rebuildList();

    /** Opens the save dialog and returns at once. */
    void showSaveDialog();
    /** Asks before moving the selected own preset to the trash; explains when the selection is
        no own preset. Returns at once. */
    void deleteSelected();
    /** Shows the selected own preset's file, or else the presets folder, in the file manager. */
    void revealSelected();

    /** Called to close the browser; the owner hides it. */
    std::function<void()> onClose;
    /** Called after a preset was applied or saved. */
    std::function<void()> onLoaded;

    /** Opens the file manager on a file or folder. Replaceable so that tests can see what
        would be shown without starting one. */
    std::function<void (const juce::File&)> showInFileManager = [] (const juce::File& file) { revealInFileManager (file); };

    const std::vector<PresetInfo>& getRows() const noexcept { return rows; }
    int getFilterIndex() const noexcept { return filterIndex; }
    const juce::String& getCategoryFilter() const noexcept { return categoryFilter; }
    juce::ListBox& getList() noexcept { return list; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void selectedRowsChanged (int lastRow) override;
    void returnKeyPressed (int lastRow) override;

private:
    void currentPresetChanged() override;
    void presetListChanged() override;
    void favouritesChanged() override;

    PresetSession& session;
    std::vector<PresetInfo> rows;
    int filterIndex = 0;
    juce::String categoryFilter;
    bool suppressSelection = false;
    juce::TextEditor searchBox;
    juce::ListBox list { "presets" };
    juce::OwnedArray<juce::TextButton> filterButtons;
    juce::OwnedArray<juce::TextButton> categoryButtons;
    juce::TextButton saveButton { "SAVE..." };
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton showButton { "SHOW IN EXPLORER" };
    juce::TextButton closeButton { "CLOSE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
