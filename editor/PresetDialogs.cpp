#include "editor/PresetBrowser.h"

#include "editor/Trash.h"
#include "engine/PlinkwellProcessor.h"
#include "model/FavoritesStore.h"
#include "model/UserPresetFile.h"

// The browser's save, delete and reveal actions. Every dialog is asynchronous; each completion
// holds a safe pointer to the browser and does nothing once the browser is gone.

namespace
{
constexpr int saveResult = 1;
constexpr int cancelResult = 0;

/** The save dialog. Its name field takes the keyboard focus, with the proposed name selected,
    as soon as the dialog's window can take it (a window the system has not shown yet cannot),
    so that typing replaces the name at once and Return saves it. */
class SaveDialog : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    void focusNameField()
    {
        auto* field = getTextEditor ("name");

        if (field == nullptr || nameFocused)
            return;

        field->grabKeyboardFocus();
        nameFocused = field->hasKeyboardFocus (false);
    }

private:
    // Also called once the system has put the window on screen, where the focus can go to it.
    void broughtToFront() override
    {
        juce::AlertWindow::broughtToFront();
        focusNameField();
    }

    bool nameFocused = false;
};
} // namespace

//==============================================================================
int PresetBrowser::proposedCategoryIndex() const
{
    const auto& categories = presetCategories();
    const auto key = processor.getPresetKey();

    const auto categoryIndexIn = [&] (const std::vector<PresetInfo>& presets)
    {
        for (const auto& preset : presets)
            if (preset.key == key)
                return juce::jmax (0, categories.indexOf (preset.category));

        return -1;
    };

    auto index = categoryIndexIn (allPresets);

    // The main panel's SAVE works before the browser was ever shown, when nothing is listed yet.
    if (index < 0 && key.isNotEmpty())
        index = categoryIndexIn (listPresets());

    return index >= 0 ? index : categories.size() - 1;
}

void PresetBrowser::showSaveDialog()
{
    auto dialog = std::make_unique<SaveDialog> ("Save preset", "Name your chords and pick a category.",
                                                juce::MessageBoxIconType::NoIcon, this);
    // The look comes first, so that the fields and buttons added below are sized in its fonts.
    dialog->setLookAndFeel (&getLookAndFeel());

    auto name = processor.getPresetName();

    if (processor.getPresetKey().startsWith ("factory:"))
        name += " (mine)";

    dialog->addTextEditor ("name", name, "Name");

    const auto categories = presetCategories();
    dialog->addComboBox ("category", categories, "Category");

    if (auto* box = dialog->getComboBoxComponent ("category"))
        box->setSelectedItemIndex (proposedCategoryIndex(), juce::dontSendNotification);

    dialog->addButton ("SAVE", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("CANCEL", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    auto* window = dialog.get();
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [browser = SafePointer<PresetBrowser> (this), owned = std::move (dialog), categories] (int result) mutable
                                 {
                                     if (result != cancelResult && browser != nullptr)
                                         browser->finishSave (result, *owned, categories);

                                     owned.reset();
                                 }),
                             false);
    window->focusNameField();
}

void PresetBrowser::finishSave (int, juce::AlertWindow& dialog, const juce::StringArray& categories)
{
    const auto name = makePresetFileName (dialog.getTextEditorContents ("name"));

    auto index = 0;

    if (auto* box = dialog.getComboBoxComponent ("category"))
        index = juce::jmax (0, box->getSelectedItemIndex());

    const auto values = processor.getAllParameterValues();
    const auto path = saveUserPreset (name, categories[index], values.data(), processor.getPattern());

    if (path.isEmpty())
        return;

    const juce::File file (path);
    const auto key = userPresetKey (file);

    // The file's own name, which is what the list shows for it.
    processor.setPresetBaseline (key, file.getFileNameWithoutExtension());
    refresh();

    if (onLoaded != nullptr)
        onLoaded();
}

//==============================================================================
void PresetBrowser::deleteSelected()
{
    const auto row = list.getSelectedRow();

    if (juce::isPositiveAndBelow (row, (int) rows.size()) && ! rows[(size_t) row].isFactory)
    {
        const auto preset = rows[(size_t) row];

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle ("Delete preset")
                                          .withMessage ("Move \"" + preset.name + "\" to the Trash?")
                                          .withButton ("Move to Trash")
                                          .withButton ("Cancel")
                                          .withAssociatedComponent (this),
                                      [browser = SafePointer<PresetBrowser> (this), preset] (int result)
                                      {
                                          if (result == 0 || browser == nullptr)
                                              return;

                                          // Only ever a file that the list found below the presets folder.
                                          if (preset.file.isAChildOf (presetsFolder()))
                                              moveFileToTrash (preset.file);

                                          setFavorite (preset.key, false);
                                          browser->refresh();
                                      });
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Delete preset",
                                            "Select one of your own presets to delete it. Factory presets stay.",
                                            "OK", this);
}

void PresetBrowser::revealSelected()
{
    if (showInFileManager == nullptr)
        return;

    const auto row = list.getSelectedRow();

    if (juce::isPositiveAndBelow (row, (int) rows.size()) && ! rows[(size_t) row].isFactory)
    {
        showInFileManager (rows[(size_t) row].file);
        return;
    }

    const auto folder = presetsFolder();

    if (folder != juce::File() && folder.createDirectory().wasOk())
        showInFileManager (folder);
}
