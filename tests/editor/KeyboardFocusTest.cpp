#include "kits/DataFolderTestKit.h"
#include "kits/HeaderTestKit.h"
#include "kits/MessagePump.h"

#include "editor/widgets/ChordDisplay.h"
#include "editor/panel/MainPanel.h"
#include "editor/PlinkwellEditor.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/sequencer/SequencerView.h"
#include "editor/look/Skins.h"
#include "engine/PlinkwellProcessor.h"
#include "model/Pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace
{
/** A host's window around the editor, with a button of its own that wants the keyboard focus,
    as the stand-alone program's "Options" button does. */
struct HostWindow : juce::Component
{
    HostWindow()
    {
        options.onClick = [this] { ++optionsClicks; };
        addAndMakeVisible (options);
    }

    juce::TextButton options { "Options" };
    int optionsClicks = 0;
};

/** Everything a stray key could change: the sound, the pattern and the current preset. */
struct InstrumentState
{
    ParameterValues values;
    juce::String pattern;
    juce::String presetKey;

    explicit InstrumentState (const PlinkwellProcessor& processor)
        : values (processor.getAllParameterValues()),
          pattern (patternToJson (processor.getPattern())),
          presetKey (processor.getPresetKey())
    {
    }

    bool operator== (const InstrumentState& other) const
    {
        return values == other.values && pattern == other.pattern && presetKey == other.presetKey;
    }
};

juce::TextButton* buttonIn (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

template <typename ComponentType>
ComponentType* childOf (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;

    return nullptr;
}

/** The stand-alone program's situation in a real (Xvfb) window: the editor inside a host window. */
class KeyboardFocus : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        switchOffAutomaticUpdateCheck();
        editor = std::make_unique<PlinkwellEditor> (processor);
        editor->setScale (1.0f);
        host.options.setBounds (8, 6, 60, 20);
        host.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 30);
        host.setSize (editor->getWidth(), editor->getBottom());
        host.addToDesktop (0);
        host.setVisible (true);
        pumpMessages (50);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        host.removeChildComponent (editor.get());
        editor.reset();
        host.removeFromDesktop();
        theme::setSkin (0);
        DataFolderTest::TearDown();
    }

    MainPanel& panel() { return editor->getPanel(); }

    /** A press and release at the middle of a component, through the window as the mouse sends them. */
    void click (juce::Component& target, std::optional<juce::Point<float>> at = {})
    {
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = host.getLocalPoint (&target, at.value_or (target.getLocalBounds().getCentre().toFloat()));
        // A second apart, so that no two clicks make a double click.
        clickTime += 1000;

        for (const auto down : { true, false })
        {
            const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    clickTime + (down ? 0 : 80));
        }

        pumpMessages (20);
    }

    /** A key as the window delivers it: to the focused component, then up through its parents. */
    void press (const juce::KeyPress& key)
    {
        if (auto* peer = host.getPeer())
            peer->handleKeyPress (key);

        pumpMessages (10);
    }

    PlinkwellProcessor processor;
    HostWindow host;
    std::unique_ptr<PlinkwellEditor> editor;
    juce::int64 clickTime = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (KeyboardFocus, ReturnAndSpaceAfterAClickChangeNeitherThePatternNorTheSound)
{
    auto& view = *childOf<SequencerView> (panel());
    auto& browser = *childOf<PresetBrowser> (panel());

    const auto headerButton = [this] (juce::Rectangle<int> bounds) -> juce::Component*
    {
        return panelButtonAt (panel(), bounds);
    };

    const auto keycapOf = [this] (int index, const juce::String& text) -> juce::Component*
    {
        auto* control = panel().controlFor (index);
        return control != nullptr ? buttonIn (*control, text) : nullptr;
    };

    const struct
    {
        const char* what;
        std::function<juce::Component*()> find;
        std::optional<juce::Point<float>> at = {}; // the middle when not given
    } targets[] = {
        { "<", [&] { return headerButton ({ 470, 15, 30, 32 }); } },
        { ">", [&] { return headerButton ({ 882, 15, 30, 32 }); } },
        { "favourite star", [&] { return headerButton ({ 848, 15, 30, 32 }); } },
        { "preset name", [&] { return headerButton ({ 504, 15, 340, 32 }); } },
        { "BROWSE", [&] { return headerButton ({ 926, 15, 88, 32 }); } },
        { "gear", [&] { return headerButton ({ 1340, 14, 36, 34 }); } },
        { "GENERATE", [&] { return buttonIn (view, "GENERATE"); } },
        { "DICE ALL", [&] { return buttonIn (view, "DICE ALL"); } },
        { "POLY LENGTHS", [&] { return buttonIn (view, "POLY LENGTHS"); } },
        { "DOUBLE", [&] { return buttonIn (view, "DOUBLE"); } },
        { "CLEAR", [&] { return buttonIn (view, "CLEAR"); } },
        { "a sequencer step", [&] { return &view; } },
        { "MONO keycap", [&] { return keycapOf (ParameterIndex::playMode, "MONO"); } },
        { "DRIVE knob", [&] { return panel().controlFor (ParameterIndex::drive); } },
        { "OCTAVE stepper", [&] { return panel().controlFor (ParameterIndex::octave); } },
        { "FAT switch", [&] { return panel().controlFor (ParameterIndex::fat); } },
        { "the chord display", [&] { return childOf<ChordDisplay> (panel()); } },
        { "the panel between two cards", [&] { return &panel(); }, juce::Point<float> (300.0f, 394.0f) },
    };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.what);
        auto* component = target.find();
        ASSERT_NE (component, nullptr);

        // DOUBLE only works on lanes of 16 steps or fewer, so every case starts from short lanes
        // that three more DOUBLEs would stretch.
        auto shortLanes = makeDefaultPattern();

        for (auto& lane : shortLanes.lanes)
            lane.len = 2;

        processor.setPattern (shortLanes);
        pumpMessages (10);

        click (*component, target.at);
        const InstrumentState afterClick (processor);

        for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '),
                                 juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::returnKey) })
            press (key);

        EXPECT_TRUE (InstrumentState (processor) == afterClick);
        EXPECT_EQ (dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent()), nullptr)
            << "the focus stays off every button";
        EXPECT_EQ (host.optionsClicks, 0);

        juce::PopupMenu::dismissAllActiveMenus();
        browser.setVisible (false);
        pumpMessages (20);
    }
}

TEST_F (KeyboardFocus, TheBrowsersListAndSearchBoxKeepTheirKeysAfterButtonClicks)
{
    auto& browser = *childOf<PresetBrowser> (panel());
    panel().showBrowser();
    pumpMessages (20);

    // A filter click leaves the focus where it was, so typing still searches.
    browser.getSearchBox().grabKeyboardFocus();
    click (*buttonIn (browser, "FACTORY"));
    EXPECT_EQ (browser.getFilterIndex(), 2);
    EXPECT_TRUE (browser.getSearchBox().hasKeyboardFocus (false));
    press (juce::KeyPress ('r', {}, 'r'));
    press (juce::KeyPress ('i', {}, 'i'));
    EXPECT_EQ (browser.getSearchBox().getText(), "ri");

    // A click on a row gives the list the focus, and the arrow keys then move through it.
    browser.getSearchBox().clear();
    pumpMessages (10);
    auto& list = browser.getList();
    auto* firstRow = list.getComponentAt (list.getRowPosition (0, true).getCentre());
    ASSERT_NE (firstRow, nullptr);
    click (*firstRow);
    EXPECT_TRUE (list.hasKeyboardFocus (true));
    EXPECT_EQ (list.getSelectedRow(), 0);
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (list.getSelectedRow(), 1);
    EXPECT_EQ (processor.getPresetKey(), browser.getRows()[1].key) << "the arrow applied the next preset";

    // Clicking a category keeps the list's focus, so the next arrow still moves the selection.
    click (*buttonIn (browser, "ALL CATEGORIES"));
    EXPECT_TRUE (list.hasKeyboardFocus (true));
}
