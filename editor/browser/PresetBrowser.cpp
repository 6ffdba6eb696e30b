#include "editor/browser/PresetBrowser.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "editor/browser/PresetDialogs.h"
#include "editor/look/Skins.h"
#include "model/ChordTypes.h"

const juce::StringArray presetCategoryFilters { "ALL", "FAVORITES", "FACTORY", "MY PRESETS" };

namespace
{
namespace palette = theme::palette;

enum Filter { allFilter = 0, favouritesFilter = 1, factoryFilter = 2, ownFilter = 3 };

const juce::Identifier accentProperty { "accent" };

constexpr int rowHeight = 28;
// A click left of this x (row coordinates) lands on the row's star rather than its name.
constexpr int starHitWidth = 34;

juce::Path starPath (juce::Point<float> centre)
{
    juce::Path star;
    star.addStar (centre, 5, 3.4f, 7.8f);
    return star;
}

bool isPlainKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
}

/** Takes at most what is left of a length, so a tiny browser squeezes rather than overlaps. */
int takeUpTo (int& rest, int wanted)
{
    const auto got = juce::jmin (wanted, rest);
    rest -= got;
    return got;
}
} // namespace

juce::String presetSubtitle (const PresetInfo& preset)
{
    if (! preset.isFactory)
        return {};

    const auto chord = juce::jlimit (0, chordTypeCount - 1, juce::roundToInt (preset.values[ParameterIndex::chord]));
    juce::String symbol (chordTypes()[(size_t) chord].symbol);

    if (symbol.isEmpty())
        symbol = "maj";

    const auto& sources = getParameterSpec (ParameterIndex::source).choices;
    const auto source = sources[juce::jlimit (0, sources.size() - 1, juce::roundToInt (preset.values[ParameterIndex::source]))];

    return symbol + "  " + juce::String::charToString ((juce::juce_wchar) 0x00b7) + "  " + source;
}

//==============================================================================
PresetBrowser::PresetBrowser (PresetSession& s)
    : session (s)
{
    setWantsKeyboardFocus (true);

    for (int i = 0; i < presetCategoryFilters.size(); ++i)
    {
        auto* button = filterButtons.add (new juce::TextButton (presetCategoryFilters[i]));
        button->onClick = [this, i]
        {
            filterIndex = i;
            rebuildList();
        };
        addAndMakeVisible (button);
    }

    const auto& categories = presetCategories();

    for (int j = 0; j <= categories.size(); ++j)
    {
        auto* button = categoryButtons.add (new juce::TextButton (j == 0 ? juce::String ("ALL CATEGORIES")
                                                                         : categories[j - 1].toUpperCase()));
        button->getProperties().set (accentProperty, (juce::int64) palette::teal.getARGB());
        button->onClick = [this, j]
        {
            categoryFilter = j == 0 ? juce::String() : presetCategories()[j - 1];
            rebuildList();
        };
        addAndMakeVisible (button);
    }

    searchBox.setFont (theme::font (14.0f));
    searchBox.setIndents (10, 7);
    searchBox.setTextToShowWhenEmpty ("Search presets, chords, sources", palette::labelGrey);
    searchBox.onTextChange = [this] { rebuildList(); };
    searchBox.onEscapeKey = [this]
    {
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (searchBox);

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, palette::listWell);
    list.setOutlineThickness (0);
    addAndMakeVisible (list);

    saveButton.onClick = [this] { showSaveDialog(); };
    deleteButton.onClick = [this] { deleteSelected(); };
    showButton.onClick = [this] { revealSelected(); };
    closeButton.setToggleState (true, juce::dontSendNotification);
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    for (auto* button : { &saveButton, &deleteButton, &showButton, &closeButton })
        addAndMakeVisible (button);

    // A click on a button leaves the keyboard focus in the list or the search box, whose keys
    // the browser defines; a button holding it would act again on Return.
    for (auto* child : getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            button->setWantsKeyboardFocus (false);
            button->setMouseClickGrabsKeyboardFocus (false);
        }
    }

    session.addListener (*this);
}

PresetBrowser::~PresetBrowser()
{
    session.removeListener (*this);
    list.setModel (nullptr);
}

//==============================================================================
void PresetBrowser::refresh()
{
    session.refresh();
}

void PresetBrowser::presetListChanged()
{
    rebuildList();
}

void PresetBrowser::favouritesChanged()
{
    if (filterIndex == favouritesFilter)
        rebuildList();

    repaint();
}

void PresetBrowser::currentPresetChanged()
{
    // The gold dot marks the current preset.
    repaint();
}

void PresetBrowser::rebuildList()
{
    const auto query = searchBox.getText().trim();

    const auto& favourites = session.getFavourites();
    rows.clear();

    for (const auto& preset : session.getPresets())
    {
        if (filterIndex == favouritesFilter && ! favourites.contains (preset.key))
            continue;
        if (filterIndex == factoryFilter && ! preset.isFactory)
            continue;
        if (filterIndex == ownFilter && preset.isFactory)
            continue;
        if (categoryFilter.isNotEmpty() && preset.category != categoryFilter)
            continue;

        if (query.isNotEmpty()
            && preset.name.indexOfIgnoreCase (query) < 0
            && preset.category.indexOfIgnoreCase (query) < 0
            && presetSubtitle (preset).indexOfIgnoreCase (query) < 0)
            continue;

        rows.push_back (preset);
    }

    for (int i = 0; i < filterButtons.size(); ++i)
        filterButtons[i]->setToggleState (i == filterIndex, juce::dontSendNotification);

    for (int j = 0; j < categoryButtons.size(); ++j)
        categoryButtons[j]->setToggleState (j == 0 ? categoryFilter.isEmpty()
                                                   : presetCategories()[j - 1] == categoryFilter,
                                            juce::dontSendNotification);

    list.updateContent();

    const auto wasSuppressing = suppressSelection;
    suppressSelection = true;
    list.deselectAllRows();

    const auto& currentKey = session.getCurrentPreset().key;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].key == currentKey)
        {
            list.selectRow ((int) i);
            break;
        }
    }

    suppressSelection = wasSuppressing;
    repaint();
}

//==============================================================================
void PresetBrowser::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    for (int i = 0; i < filterButtons.size(); ++i)
        filterButtons[i]->setBounds (18, 66 + 32 * i, 170, 27);

    for (int j = 0; j < categoryButtons.size(); ++j)
        categoryButtons[j]->setBounds (18, 216 + 32 * j, 170, 27);

    constexpr int x = 206;
    constexpr int y = 44;
    const auto areaWidth = juce::jmax (0, juce::jmax (0, w - x) - 18);
    const auto areaHeight = juce::jmax (0, juce::jmax (0, h - y) - 16);

    auto rest = areaHeight;
    const auto searchHeight = takeUpTo (rest, 32);
    searchBox.setBounds (x, y, juce::jmax (0, areaWidth - 200), searchHeight);
    const auto gapAbove = takeUpTo (rest, 10);
    const auto rowBarHeight = takeUpTo (rest, 32);
    takeUpTo (rest, 10);
    const auto listHeight = rest;
    const auto listY = y + searchHeight + gapAbove;
    list.setBounds (x, listY, areaWidth, listHeight);

    const auto barY = y + areaHeight - rowBarHeight;
    auto widthLeft = areaWidth;
    const auto closeWidth = takeUpTo (widthLeft, 110);
    closeButton.setBounds (x + areaWidth - closeWidth, barY, closeWidth, rowBarHeight);
    takeUpTo (widthLeft, 8);

    auto left = x;
    for (auto [button, wanted] : { std::pair { &saveButton, 100 }, std::pair { &deleteButton, 100 },
                                   std::pair { &showButton, 160 } })
    {
        const auto buttonWidth = takeUpTo (widthLeft, wanted);
        button->setBounds (left, barY, buttonWidth, rowBarHeight);
        left += buttonWidth;

        if (button != &showButton)
            left += takeUpTo (widthLeft, 8);
    }
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (theme::tint (palette::browserBackdrop).withAlpha ((juce::uint8) 0xf7));
    g.fillRoundedRectangle (bounds, 12.0f);

    theme::drawSection (g, bounds, "PRESETS", palette::teal);

    g.setColour (palette::labelGrey);
    theme::drawCaption (g, "SHOW", { 18.0f, 48.0f, 170.0f, 14.0f }, 9.5f, 1.5f, juce::Justification::centredLeft);
    theme::drawCaption (g, "CATEGORY", { 18.0f, (float) (70 + 32 * filterButtons.size()), 170.0f, 14.0f },
                        9.5f, 1.5f, juce::Justification::centredLeft);

    g.setFont (theme::font (11.0f));
    g.drawText (juce::String ((int) rows.size()) + " PRESETS", juce::Rectangle<int> (getWidth() - 220, 16, 200, 16),
                juce::Justification::centredRight, false);

    const auto well = list.getBounds().expanded (3);
    theme::drawInset (g, well.withSize (juce::jmax (0, well.getWidth()), juce::jmax (0, well.getHeight())).toFloat(), 6.0f);
}

//==============================================================================
int PresetBrowser::getNumRows()
{
    return (int) rows.size();
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    const auto& preset = rows[(size_t) row];
    const auto current = preset.key == session.getCurrentPreset().key;

    if (selected)
    {
        g.setColour (palette::rowSelected);
        g.fillRect (0, 0, width, height);
        g.setColour (palette::rowSelectedBar);
        g.fillRect (0, 0, 3, height);
    }
    else if (row % 2 == 1)
    {
        g.setColour (palette::rowStripe);
        g.fillRect (0, 0, width, height);
    }

    const auto star = starPath ({ 20.0f, (float) height / 2.0f });

    if (session.getFavourites().contains (preset.key))
    {
        g.setColour (palette::gold);
        g.fillPath (star);
    }
    else
    {
        g.setColour (palette::dimGrey);
        g.strokePath (star, juce::PathStrokeType (1.0f));
    }

    g.setColour (selected ? juce::Colours::white : palette::text);
    g.setFont (theme::font (14.0f));
    g.drawText (preset.name, juce::Rectangle<int> (40, 0, width - 400, height), juce::Justification::centredLeft, true);

    const auto small = theme::font (11.0f);
    g.setFont (small);
    g.setColour (palette::subtitle);
    g.drawText (presetSubtitle (preset), juce::Rectangle<int> (width - 350, 0, 160, height),
                juce::Justification::centredLeft, false);

    g.setColour (palette::labelGrey);
    g.drawText (preset.category.toUpperCase(), juce::Rectangle<int> (width - 185, 0, 100, height),
                juce::Justification::centredLeft, false);
    g.drawText (preset.isFactory ? "FACTORY" : "MINE", juce::Rectangle<int> (width - 82, 0, 56, height),
                juce::Justification::centredLeft, false);

    if (current)
    {
        g.setColour (palette::gold);
        g.fillEllipse ((float) (width - 20), (float) height / 2.0f - 4.0f, 8.0f, 8.0f);
    }
}

void PresetBrowser::selectedRowsChanged (int lastRow)
{
    if (suppressSelection || ! juce::isPositiveAndBelow (lastRow, (int) rows.size()))
        return;

    session.applyPreset (rows[(size_t) lastRow]);

    if (onLoaded != nullptr)
        onLoaded();

    repaint();
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()) || e.x >= starHitWidth)
        return;

    // The session tells every view, this one too, which then shows the star (and under
    // FAVORITES, the list) as the file holds it now.
    session.toggleFavourite (rows[(size_t) row].key);
}

void PresetBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && onClose != nullptr)
        onClose();
}

void PresetBrowser::returnKeyPressed (int)
{
    if (onClose != nullptr)
        onClose();
}

//==============================================================================
bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey) && isPlainKey (key))
    {
        if (onClose != nullptr)
            onClose();

        return true;
    }

    if ((key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)) && isPlainKey (key))
    {
        const auto step = key.isKeyCode (juce::KeyPress::upKey) ? -1 : 1;
        const auto target = juce::jlimit (0, juce::jmax (0, (int) rows.size() - 1), list.getSelectedRow() + step);
        list.selectRow (target);
        return true;
    }

    const auto character = key.getTextCharacter();

    if (character < 0x20)
        return false;

    if (searchBox.hasKeyboardFocus (true))
        return false;

    searchBox.grabKeyboardFocus();
    searchBox.insertTextAtCaret (juce::String::charToString (character));
    return true;
}

void PresetBrowser::visibilityChanged()
{
    if (! isVisible())
        return;

    refresh();
    grabKeyboardFocus();
}

//==============================================================================
void PresetBrowser::showSaveDialog()
{
    PresetSaveDialog::show (*this, session, [this]
    {
        if (onLoaded != nullptr)
            onLoaded();
    });
}

void PresetBrowser::deleteSelected()
{
    const auto row = list.getSelectedRow();

    if (juce::isPositiveAndBelow (row, (int) rows.size()) && ! rows[(size_t) row].isFactory)
        showPresetDeleteDialog (*this, session, rows[(size_t) row]);
    else
        showPresetDeleteRefusal (*this);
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
