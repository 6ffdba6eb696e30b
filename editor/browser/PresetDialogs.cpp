#include "editor/browser/PresetDialogs.h"

#include "editor/platform/Trash.h"

namespace
{
constexpr int saveResult = 1;
constexpr int cancelResult = 0;
} // namespace

//==============================================================================
PresetSaveDialog::PresetSaveDialog (juce::Component& owner)
    : juce::AlertWindow ("Save preset", "Name your chords and pick a category.", juce::MessageBoxIconType::NoIcon, &owner)
{
}

int PresetSaveDialog::proposedCategoryIndex (PresetSession& session)
{
    const auto& categories = presetCategories();
    const auto* preset = session.findPreset (session.getCurrentPreset().key);
    return preset != nullptr ? juce::jmax (0, categories.indexOf (preset->category)) : categories.size() - 1;
}

void PresetSaveDialog::show (juce::Component& owner, PresetSession& session, std::function<void()> onSaved)
{
    std::unique_ptr<PresetSaveDialog> dialog (new PresetSaveDialog (owner));
    // The look comes first, so that the fields and buttons added below are sized in its fonts.
    dialog->setLookAndFeel (&owner.getLookAndFeel());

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
        box->setSelectedItemIndex (proposedCategoryIndex (session), juce::dontSendNotification);

    dialog->addButton ("SAVE", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("CANCEL", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    auto* window = dialog.get();
    // The session belongs to the owner's panel, so it is there whenever the owner still is.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [guard = SafePointer<juce::Component> (&owner), &session, owned = std::move (dialog),
                                  categories, saved = std::move (onSaved)] (int result) mutable
                                 {
                                     if (result != cancelResult && guard != nullptr)
                                         owned->save (session, categories, saved);

                                     owned.reset();
                                 }),
                             false);
    window->focusNameField();
}

void PresetSaveDialog::focusNameField()
{
    auto* field = getTextEditor ("name");

    if (field == nullptr || nameFocused)
        return;

    field->grabKeyboardFocus();
    nameFocused = field->hasKeyboardFocus (false);
}

void PresetSaveDialog::broughtToFront()
{
    juce::AlertWindow::broughtToFront();
    focusNameField();
}

void PresetSaveDialog::save (PresetSession& session, const juce::StringArray& categories, const std::function<void()>& onSaved)
{
    auto index = 0;

    if (auto* box = getComboBoxComponent ("category"))
        index = juce::jmax (0, box->getSelectedItemIndex());

    // The session lists the new file and makes it current; the list selects its row unapplied.
    if (session.saveAs (getTextEditorContents ("name"), categories[index]).isEmpty())
        return;

    if (onSaved != nullptr)
        onSaved();
}

//==============================================================================
void showPresetDeleteDialog (juce::Component& owner, PresetSession& session, const PresetInfo& preset)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Delete preset")
                                      .withMessage ("Move \"" + preset.name + "\" to the Trash?")
                                      .withButton ("Move to Trash")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (&owner),
                                  [guard = juce::Component::SafePointer<juce::Component> (&owner), &session, preset] (int result)
                                  {
                                      if (result == 0 || guard == nullptr)
                                          return;

                                      // Only ever a file that the list found below the presets folder.
                                      if (preset.file.isAChildOf (presetsFolder()))
                                          moveFileToTrash (preset.file);

                                      session.presetDeleted (preset);
                                  });
}

void showPresetDeleteRefusal (juce::Component& owner)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Delete preset",
                                            "Select one of your own presets to delete it. Factory presets stay.",
                                            "OK", &owner);
}
