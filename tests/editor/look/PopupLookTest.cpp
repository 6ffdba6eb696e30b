#include "kits/BrowserTestKit.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "editor/widgets/Stepper.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// The surface that menus, message boxes and tooltips share, tinted by the skin.
const juce::Colour popupSurface { 0xff15171b };

/** The colour most pixels of a picture have: a window's background. */
juce::Colour mostCommonColour (const juce::Image& image)
{
    std::map<juce::uint32, int> counts;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    const auto most = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    return juce::Colour (most->first);
}

/** True when some pixel is near the gold of a highlighted item, drawn over the surface. */
bool showsGoldHighlight (const juce::Image& image)
{
    const auto gold = theme::palette::gold.withAlpha ((juce::uint8) 0xd9);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt (x, y);
                std::abs (pixel.getHue() - gold.getHue()) < 0.03f && pixel.getSaturation() > 0.7f && pixel.getBrightness() > 0.7f)
                return true;

    return false;
}

/** The open menu windows, the one opened first first. */
std::vector<juce::Component*> menuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isVisible())
            windows.push_back (window);

    return windows;
}

juce::Image pictureOf (juce::Component& window)
{
    return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
}
} // namespace

class PopupLook : public BrowserTest
{
public:
    /** The panel's window is the active one, as a window the user works in is: JUCE closes
        menus and shows no tips while the program is in the background. */
    void SetUp() override
    {
        BrowserTest::SetUp();
        pumpMessages (50);
        ASSERT_NE (panel->getPeer(), nullptr);
        panel->getPeer()->grabFocus();
        pumpMessages (20);
        ASSERT_TRUE (juce::Process::isForegroundProcess());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        BrowserTest::TearDown();
    }

    /** Moves the system's pointer, and tells the panel's window as the system would. */
    void movePointerTo (juce::Point<int> screenPosition)
    {
        juce::Desktop::setMousePosition (screenPosition);
        juce::ModifierKeys::currentModifiers = {};
        panel->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                            panel->getLocalPoint (nullptr, screenPosition).toFloat(), {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    /** Checks that a window draws on the skin's surface in the embedded typeface. */
    static void expectPanelLook (juce::Component& window, const char* what)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (mostCommonColour (pictureOf (window)).getARGB(), theme::tint (popupSurface).getARGB());
        auto& look = window.getLookAndFeel();
        EXPECT_EQ (look.getPopupMenuFont().getTypefacePtr().get(), theme::font (14.0f).getTypefacePtr().get());
        EXPECT_EQ (look.getAlertWindowTitleFont().getTypefacePtr().get(), theme::font (14.0f).getTypefacePtr().get());
    }
};

TEST_F (PopupLook, MenusAndTheUpdatesMessageFollowTheSkinInEveryOne)
{
    auto* space = dynamic_cast<Stepper*> (panel->controlFor (ParameterIndex::spaceMode));
    ASSERT_NE (space, nullptr);

    for (int skin = 0; skin < theme::skinCount(); ++skin)
    {
        SCOPED_TRACE (theme::skinNames()[skin]);
        theme::setSkin (skin); // the panel re-tints its look at once

        // The gear menu, then its Colour submenu, opened with the keys as a user may.
        panel->showOptionsMenu();
        pumpMessages (20);
        auto windows = menuWindows();
        ASSERT_EQ (windows.size(), 1u);
        expectPanelLook (*windows[0], "gear menu");
        windows[0]->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        windows[0]->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        pumpMessages (20);
        windows = menuWindows();
        ASSERT_EQ (windows.size(), 2u);
        EXPECT_TRUE (showsGoldHighlight (pictureOf (*windows[0]))) << "the highlighted Colour item";
        expectPanelLook (*windows[1], "Colour submenu");
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);

        space->showChoiceMenu();
        pumpMessages (20);
        windows = menuWindows();
        ASSERT_EQ (windows.size(), 1u);
        expectPanelLook (*windows[0], "stepper's menu");
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);

        // What "Check for updates now" shows when the maker's site cannot be reached.
        UpdateFlow::onUpdateCheckResult (&panel->getUpdateFlow(), true, false, {});
        pumpMessages (20);
        auto* message = openDialog();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getName(), "Plinkwell updates");
        expectPanelLook (*message, "updates message");
        answer (*message, 0);
    }
}

TEST_F (PopupLook, HoveringDoubleShowsItsTipInThePanelsLook)
{
    auto* tips = [this]() -> juce::TooltipWindow*
    {
        for (auto* child : panel->getChildren())
            if (auto* window = dynamic_cast<juce::TooltipWindow*> (child))
                return window;

        return nullptr;
    }();
    ASSERT_NE (tips, nullptr);

    juce::Component* doubleButton = nullptr;

    for (auto* child : panel->getChildren())
        if (auto* view = dynamic_cast<SequencerView*> (child))
            doubleButton = buttonIn (*view, "DOUBLE");

    ASSERT_NE (doubleButton, nullptr);

    for (const auto skin : { 0, 3, 7 })
    {
        SCOPED_TRACE (theme::skinNames()[skin]);
        theme::setSkin (skin); // the panel re-tints its look at once

        // The pointer rests on DOUBLE. The tip comes once it has rested for the delay; a sanitized
        // build, repainting the new skin, may take seconds longer to get there.
        const auto over = doubleButton->getScreenBounds().getCentre();
        movePointerTo (over);

        // The tip waits 700 ms for the pointer to rest; a sanitized build paints the re-tinted
        // panel first, which may take longer than that again.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return tips->isVisible(); }));
        EXPECT_TRUE (panel->getLocalBounds().contains (tips->getBounds())) << "inside the panel";
        EXPECT_TRUE (tips->getScreenBounds().expanded (30).contains (over)) << "beside the pointer";
        expectPanelLook (*tips, "tooltip");

        // Moving off, onto the panel between two cards, hides it again.
        movePointerTo (panel->localPointToGlobal (juce::Point<int> (300, 394)));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! tips->isVisible(); }));
    }
}
