// The editor of a fresh instrument, painted for a table of skins, scales and states, against the
// pictures committed in tests/reference/. The renderer is JUCE's software one with the embedded
// typeface, so a build paints the same pixels on every machine; the tolerance only absorbs a
// level or two of anti-aliasing, while a card, a control or a text drawn wrongly fails.
//
// On a failure the test writes what it painted and a picture of the difference into the build
// (tests/reference-pictures/). After a deliberate change of the picture, write new references:
//
//     PLINKWELL_UPDATE_REFERENCES=1 ctest -R ReferencePictures      (in the build folder)

#include "kits/DataFolderTestKit.h"
#include "kits/EditorSceneKit.h"
#include "kits/MessagePump.h"

#include "editor/PlinkwellEditor.h"
#include "editor/look/Skins.h"
#include "engine/PlinkwellProcessor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <ostream>

namespace
{
enum class State
{
    fresh,   // as it opens
    playing, // a key held over a 32-step pattern whose lanes end at different lengths
    browser  // the preset browser open in front
};

struct Scene
{
    const char* skin;
    float scale;
    State state;
};

// Every state at the smallest and at the default scale, and each skin twice: a skin tints every
// panel alike, a scale moves every edge, a state brings its own parts.
const Scene scenes[] {
    { "GRAPHITE", 0.8f, State::fresh },   { "ROSE", 0.5f, State::fresh },
    { "DUB GREEN", 0.8f, State::playing }, { "GRAPHITE", 0.5f, State::playing },
    { "ROSE", 0.8f, State::browser },     { "DUB GREEN", 0.5f, State::browser },
};

juce::String stateName (State state)
{
    switch (state)
    {
        case State::fresh: return "fresh";
        case State::playing: return "playing";
        case State::browser: return "browser";
    }

    return {};
}

/** "dub-green-080-playing": the reference's file name without its extension. */
juce::String sceneName (const Scene& scene)
{
    return juce::String (scene.skin).toLowerCase().replaceCharacter (' ', '-') + "-"
           + juce::String (juce::roundToInt (scene.scale * 100.0f)).paddedLeft ('0', 3) + "-" + stateName (scene.state);
}

void PrintTo (const Scene& scene, std::ostream* out) { *out << sceneName (scene); }

/** The editor's picture once its timers have taken their first look and nothing changes any more. */
juce::Image settledPicture (PlinkwellEditor& editor)
{
    const auto paint = [&] {
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::RGB);
    };

    pumpMessages (300);
    auto picture = paint();

    for (int round = 0; round < 20; ++round)
    {
        pumpMessages (100);
        auto next = paint();
        juce::Image::BitmapData a (picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData b (next, juce::Image::BitmapData::readOnly);
        bool same = true;

        for (int y = 0; y < a.height && same; ++y)
            same = std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) == 0;

        if (same)
            break;

        picture = next;
    }

    return picture;
}

juce::Image paintScene (const Scene& scene)
{
    switchOffAutomaticUpdateCheck();
    theme::setSkin (theme::skinIndex (scene.skin));
    PlinkwellProcessor processor;

    if (scene.state == State::playing)
    {
        processor.setPattern (editorscene::pattern ("long"));
        editorscene::holdNote (processor, 57, 20);
    }

    PlinkwellEditor editor (processor);
    editor.setScale (scene.scale);

    if (scene.state == State::browser)
        editor.getPanel().showBrowser();

    return settledPicture (editor);
}

// A pixel counts as different when one of its channels moved by more than this: anti-aliasing
// noise moves edge pixels by a level or two, a missing or moved stroke by far more.
constexpr int pixelThreshold = 24;
// At most this share of the pixels may differ so.
constexpr double differentShareLimit = 0.0002;
// The mean of the largest channel difference over each 8 x 8 block may not exceed this. It finds
// what is small but whole: a digit changed, a control moved by a pixel, a colour shifted a little.
constexpr int blockSize = 8;
constexpr double blockMeanLimit = 2.0;

struct Comparison
{
    int differentPixels = 0;
    double worstBlockMean = 0.0;
    juce::Point<int> worstBlock;
    juce::Image difference;
};

int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** Both pictures are the same size. The difference picture shows the reference dimmed, with each
    pixel reddened by how far it moved. */
Comparison compare (const juce::Image& actual, const juce::Image& reference)
{
    const auto width = actual.getWidth(), height = actual.getHeight();
    Comparison result;
    result.difference = juce::Image (juce::Image::RGB, width, height, false);
    std::vector<int> moved ((size_t) (width * height));

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto was = reference.getPixelAt (x, y);
            const auto d = largestChannelDifference (actual.getPixelAt (x, y), was);
            moved[(size_t) (y * width + x)] = d;
            result.differentPixels += d > pixelThreshold ? 1 : 0;

            const auto dim = (juce::uint8) (was.getPerceivedBrightness() * 80.0f);
            result.difference.setPixelAt (x, y, juce::Colour ((juce::uint8) juce::jmin (255, dim + 4 * d), dim, dim));
        }
    }

    for (int top = 0; top < height; top += blockSize)
    {
        for (int left = 0; left < width; left += blockSize)
        {
            long sum = 0;
            int count = 0;

            for (int y = top; y < std::min (height, top + blockSize); ++y)
                for (int x = left; x < std::min (width, left + blockSize); ++x, ++count)
                    sum += moved[(size_t) (y * width + x)];

            if (const auto mean = (double) sum / count; mean > result.worstBlockMean)
            {
                result.worstBlockMean = mean;
                result.worstBlock = { left, top };
            }
        }
    }

    return result;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

const juce::File referenceFolder = juce::File (PLINKWELL_SOURCE_DIR).getChildFile ("tests/reference");
const juce::File outputFolder (PLINKWELL_REFERENCE_OUTPUT_DIR);

class EditorPicture : public DataFolderTest, public ::testing::WithParamInterface<Scene>
{
protected:
    void TearDown() override
    {
        theme::setSkin (0);
        DataFolderTest::TearDown();
    }
};

TEST_P (EditorPicture, MatchesItsReference)
{
    const auto& scene = GetParam();
    const auto name = sceneName (scene);
    const auto referenceFile = referenceFolder.getChildFile (name + ".png");
    const auto actualFile = outputFolder.getChildFile (name + ".actual.png");
    const auto differenceFile = outputFolder.getChildFile (name + ".difference.png");
    actualFile.deleteFile();
    differenceFile.deleteFile();

    const auto actual = paintScene (scene);
    ASSERT_EQ (actual.getWidth(), juce::roundToInt (MainPanel::canvasWidth * scene.scale));
    ASSERT_EQ (actual.getHeight(), juce::roundToInt (MainPanel::canvasHeight * scene.scale));

    if (juce::SystemStats::getEnvironmentVariable ("PLINKWELL_UPDATE_REFERENCES", {}) == "1")
    {
        ASSERT_TRUE (writePng (actual, referenceFile)) << referenceFile.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);

    if (! reference.isValid() || reference.getBounds() != actual.getBounds())
    {
        writePng (actual, actualFile);
        FAIL() << (reference.isValid() ? "the reference is " + reference.getBounds().toString() + " in size: "
                                       : juce::String ("no reference picture: "))
               << referenceFile.getFullPathName() << "\nthe editor painted " << actualFile.getFullPathName()
               << "\n(PLINKWELL_UPDATE_REFERENCES=1 writes the references anew)";
    }

    const auto result = compare (actual, reference);
    const auto pixelLimit = (int) (differentShareLimit * actual.getWidth() * actual.getHeight());
    const auto matches = result.differentPixels <= pixelLimit && result.worstBlockMean <= blockMeanLimit;

    juce::String where;

    if (! matches)
    {
        writePng (actual, actualFile);
        writePng (result.difference, differenceFile);
        where << "\nthe editor painted " << actualFile.getFullPathName() << "\nagainst " << referenceFile.getFullPathName()
              << "\ndifference " << differenceFile.getFullPathName();
    }

    EXPECT_LE (result.differentPixels, pixelLimit) << "pixels off by more than " << pixelThreshold << " levels" << where;
    EXPECT_LE (result.worstBlockMean, blockMeanLimit)
        << "mean difference of the " << blockSize << " px block at " << result.worstBlock.toString() << where;
}

INSTANTIATE_TEST_SUITE_P (ReferencePictures, EditorPicture, ::testing::ValuesIn (scenes),
                          [] (const ::testing::TestParamInfo<Scene>& scene)
                          { return sceneName (scene.param).replaceCharacter ('-', '_').toStdString(); });
} // namespace
