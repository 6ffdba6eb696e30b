#include "editor/PresetBrowser.h"

#include "editor/Trash.h"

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
    const auto* preset = session.findPreset (session.getCurrentPreset().key);
    return preset != nullptr ? juce::jmax (0, categories.indexOf (preset->category)) : categories.size() - 1;
}

void PresetBrowser::showSaveDialog()
{
    auto dialog = std::make_unique<SaveDialog> ("Save preset", "Name your chords and pick a category.",
                                                juce::MessageBoxIconType::NoIcon, this);
    // The look comes first, so that the fields and buttons added below are sized in its fonts.
    dialog->setLookAndFeel (&getLookAndFeel());

    // Proposed from the preset as it is now, which a host may have changed a moment ago.
    session.refreshCurrentPreset();
    const auto& current = session.getCurrentPreset();
    auto name = current.name;

    if (current.key.startsWith ("factory:"))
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
    auto index = 0;

    if (auto* box = dialog.getComboBoxComponent ("category"))
        index = juce::jmax (0, box->getSelectedItemIndex());

    // The session lists the new file and makes it current; the list selects its row unapplied.
    if (session.saveAs (dialog.getTextEditorContents ("name"), categories[index]).isEmpty())
        return;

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

                                          browser->session.presetDeleted (preset);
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

    // The folder is created first, so there is something to show before the first preset is saved.
    if (folder != juce::File() && folder.createDirectory().wasOk())
        showInFileManager (folder);
}
