#include "editor/panel/PanelCards.h"
#include "model/ParameterTable.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
juce::Rectangle<float> labelBox (const PanelLabel& label)
{
    return { label.x, label.y, label.width, label.fontHeight + 3.0f };
}

TEST (PanelCards, EachCardLiesOnTheCanvasApartFromTheOthersWithAllItHoldsInside)
{
    const juce::Rectangle<float> canvas { 0.0f, 0.0f, (float) panelCanvasWidth, (float) panelCanvasHeight };
    const auto& cards = panelCards();

    for (size_t i = 0; i < cards.size(); ++i)
    {
        const auto& card = cards[i];
        SCOPED_TRACE (card.title);
        EXPECT_FALSE (card.area.isEmpty());
        EXPECT_TRUE (canvas.contains (card.area));

        for (size_t j = i + 1; j < cards.size(); ++j)
            EXPECT_FALSE (card.area.intersects (cards[j].area)) << cards[j].title;

        for (const auto& control : card.controls)
        {
            SCOPED_TRACE (parameterSpecs()[(size_t) control.index].id);
            EXPECT_FALSE (control.bounds.isEmpty());
            EXPECT_TRUE (card.area.contains (control.bounds.toFloat()));
        }

        for (const auto& label : card.labels)
            EXPECT_TRUE (card.area.contains (labelBox (label))) << label.text;

        for (const auto& divider : card.dividers)
        {
            // The light line beside the dark one must stay on the card too.
            EXPECT_TRUE (card.area.reduced (1.0f).contains (divider.getStart()));
            EXPECT_TRUE (card.area.reduced (1.0f).contains (divider.getEnd()));
        }

        if (! card.helpArea.isEmpty())
        {
            EXPECT_TRUE (card.area.contains (card.helpArea.toFloat()));
        }
    }
}

TEST (PanelCards, NoParameterHasTwoControls)
{
    std::set<int> seen;

    for (const auto& card : panelCards())
    {
        for (const auto& control : card.controls)
        {
            SCOPED_TRACE (card.title);
            ASSERT_TRUE (juce::isPositiveAndBelow (control.index, parameterCount));
            EXPECT_TRUE (seen.insert (control.index).second) << parameterSpecs()[(size_t) control.index].id;
        }
    }
}

TEST (PanelCards, OnlyTheChordCardTakesItsColourFromTheChord)
{
    for (const auto& card : panelCards())
        EXPECT_EQ (card.accent.has_value(), &card != &panelCard (PanelCardId::chord)) << card.title;
}
} // namespace
