#pragma once

#include "kits/DataFolderTestKit.h"
#include "kits/HeaderTestKit.h"
#include "kits/MessagePump.h"
#include "kits/MouseEventKit.h"

#include "editor/panel/MainPanel.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/look/Skins.h"
#include "engine/PlinkwellProcessor.h"
#include "model/FavoritesStore.h"
#include "model/PresetLibrary.h"
#include "model/UserPresetFile.h"

#include <gtest/gtest.h>

#include <memory>

/** A main panel in a real (Xvfb) window with its preset browser, over a clean data folder. */
class BrowserTest : public DataFolderTest
{
public:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        makePanel();
    }

    /** A fresh panel (an editor opened again) on the same processor and data folder. */
    void makePanel()
    {
        browser = nullptr;
        switchOffAutomaticUpdateCheck();
        panel = std::make_unique<MainPanel> (processor);
        panel->setBounds (0, 0, 1400, 900);
        panel->addToDesktop (0);
        panel->setVisible (true);

        for (auto* child : panel->getChildren())
            if (auto* found = dynamic_cast<PresetBrowser*> (child))
                browser = found;

        ASSERT_NE (browser, nullptr);
        browser->showInFileManager = [this] (const juce::File& file) { shownInFileManager.add (file); };
    }

    void TearDown() override
    {
        closeDialogs();
        panel.reset();
        theme::setSkin (0);
        DataFolderTest::TearDown();
    }

    /** The name button's way in. */
    void showBrowser()
    {
        panel->showBrowser();
        ASSERT_TRUE (browser->isVisible());
    }

    juce::TextButton* buttonIn (juce::Component& parent, const juce::String& text) const
    {
        for (auto* child : parent.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    /** Clicks a browser button as the mouse does (the callback runs at once). */
    void click (const juce::String& text)
    {
        auto* button = buttonIn (*browser, text);
        ASSERT_NE (button, nullptr) << text;
        button->onClick();
    }

    juce::TextButton& panelButton (juce::Rectangle<int> bounds) const
    {
        if (auto* button = panelButtonAt (*panel, bounds))
            return *button;

        throw std::runtime_error ("no header button there");
    }

    juce::TextButton& nameButton() const { return panelButton ({ 504, 15, 340, 32 }); }

    const std::vector<PresetInfo>& rows() const { return browser->getRows(); }

    int rowOf (const juce::String& key) const
    {
        for (size_t i = 0; i < rows().size(); ++i)
            if (rows()[i].key == key)
                return (int) i;

        return -1;
    }

    int selectedRow() { return browser->getList().getSelectedRow(); }

    /** A press and release on a list row at x (row coordinates), as the mouse sends them. */
    void clickRow (int row, float x, bool twice = false)
    {
        auto& list = browser->getList();
        list.scrollToEnsureRowIsOnscreen (row);
        // The list's own row component under the row's middle (it has no children of its own).
        auto* rowComponent = list.getComponentAt (list.getRowPosition (row, true).getCentre());
        ASSERT_NE (rowComponent, nullptr) << row;
        ASSERT_EQ (rowComponent->getHeight(), list.getRowHeight()) << row;
        const auto e = mousekit::at (*rowComponent, x, 14.0f);
        rowComponent->mouseDown (e);
        rowComponent->mouseUp (e);

        if (twice)
            rowComponent->mouseDoubleClick (e);
    }

    /** A key as the window delivers it: to the focused component, then up through its parents. */
    bool press (const juce::KeyPress& key)
    {
        auto* peer = panel->getPeer();
        const auto handled = peer != nullptr && peer->handleKeyPress (key);
        pumpMessages (5); // text boxes answer some keys asynchronously
        return handled;
    }

    void search (const juce::String& text)
    {
        browser->getSearchBox().setText (text);
        pumpMessages (5); // the text box announces changes asynchronously
    }

    /** An own preset written the way the save dialog writes it, with the current sound. */
    juce::File writeOwnPreset (const juce::String& name, const juce::String& category)
    {
        const auto values = processor.getAllParameterValues();
        return juce::File (saveUserPreset (name, category, values.data(), processor.getPattern()));
    }

    static juce::String ownKey (const juce::String& relativePath) { return "user:" + relativePath; }

    /** The open dialog on top, if any. */
    static juce::AlertWindow* openDialog()
    {
        auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating();
        return manager != nullptr ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0)) : nullptr;
    }

    /** Answers the open dialog and lets its completion run. */
    static void answer (juce::AlertWindow& dialog, int result)
    {
        dialog.exitModalState (result);
        pumpMessages (10);
    }

    static void closeDialogs()
    {
        for (int guard = 0; guard < 10; ++guard)
        {
            auto* dialog = openDialog();

            if (dialog == nullptr)
                break;

            answer (*dialog, 0);
        }
    }

    static juce::StringArray buttonTexts (juce::Component& dialog)
    {
        juce::StringArray texts;

        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());

        return texts;
    }

    PlinkwellProcessor processor;
    std::unique_ptr<MainPanel> panel;
    PresetBrowser* browser = nullptr;
    juce::Array<juce::File> shownInFileManager;
};
