#include "editor/PlinkwellEditor.h"

#include "engine/PlinkwellProcessor.h"
#include "model/SettingsStore.h"

#include <cmath>
#include <cstdlib>

namespace
{
const juce::Identifier uiScaleProperty ("uiScale");

float clampScale (float s)
{
    return juce::jlimit (PlinkwellEditor::minimumScale, PlinkwellEditor::maximumScale, s);
}

/** The state's scale as a number. A restored state holds its properties as text, so text is
    read whole: anything that is not entirely a number gives NaN, never a silent 0. */
double scaleFromState (const juce::var& value)
{
    if (! value.isString())
        return (double) value;

    const auto text = value.toString().trim();
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const auto number = std::strtod (utf8.c_str(), &end);

    return text.isNotEmpty() && end == utf8.c_str() + utf8.size() ? number : std::nan ("");
}
} // namespace

PlinkwellEditor::PlinkwellEditor (PlinkwellProcessor& p)
    : juce::AudioProcessorEditor (p),
      instrument (p),
      panel (p)
{
    addAndMakeVisible (panel);
    panel.onScaleChange = [this] (float s) { setScale (s); };
    // The corner resizer is the editor's own child, outside the panel: it draws in the panel's look too.
    setLookAndFeel (&panel.getLook());
    // A click on a control that takes no keyboard focus hands it up to the editor, which keeps it
    // and ignores Return and Space, rather than to the window around it (the stand-alone's own
    // Options button would take it there and open its menu on Return).
    setWantsKeyboardFocus (true);
    setResizable (true, true);

    // The setting only gives the default for a state that carries no scale of its own.
    // Text that is no positive number (NaN included) gives the default; an overflow clamps to the top.
    auto stored = (float) getSetting (SettingsKey::uiScale, "0.8").getDoubleValue();
    stored = stored > 0.0f ? clampScale (stored) : defaultScale;

    setScale ((float) scaleFromState (instrument.getStateProperty (uiScaleProperty, (double) stored)));
}

PlinkwellEditor::~PlinkwellEditor()
{
    setLookAndFeel (nullptr);
    saveSettings ({ { SettingsKey::uiScale, juce::String (scale, 3) } });
}

void PlinkwellEditor::setScale (float newScale)
{
    const auto s = std::isfinite (newScale) ? clampScale (newScale) : defaultScale;
    scale = s;
    instrument.setStateProperty (uiScaleProperty, (double) s);

    const juce::ScopedValueSetter<bool> guard (settingScale, true);

    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio ((double) MainPanel::canvasWidth / (double) MainPanel::canvasHeight);

    setResizeLimits (juce::roundToInt ((float) MainPanel::canvasWidth * minimumScale),
                     juce::roundToInt ((float) MainPanel::canvasHeight * minimumScale),
                     juce::roundToInt ((float) MainPanel::canvasWidth * maximumScale),
                     juce::roundToInt ((float) MainPanel::canvasHeight * maximumScale));
    setSize (juce::roundToInt ((float) MainPanel::canvasWidth * s),
             juce::roundToInt ((float) MainPanel::canvasHeight * s));

    panel.setTransform (juce::AffineTransform::scale (s));
    panel.setBounds (0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight);
}

void PlinkwellEditor::resized()
{
    if (! settingScale)
    {
        scale = clampScale ((float) getWidth() / (float) MainPanel::canvasWidth);
        instrument.setStateProperty (uiScaleProperty, (double) scale);
    }

    panel.setTransform (juce::AffineTransform::scale (scale));
    panel.setBounds (0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight);
}

// Defined with the editor, so that the engine never includes the editor's headers.
juce::AudioProcessorEditor* PlinkwellProcessor::createEditor()
{
    return new PlinkwellEditor (*this);
}
