// MakeScreenshots.cpp — makes the README's pictures from a real run through the script front end:
// the title while it zooms in and at full height, the browser, the filled-in dialogue and the
// frame on the sample picture, into the folder PICGROB_SCREENSHOTS names. Not part of the suite:
//   PICGROB_SCREENSHOTS=doc/screenshots build/tests/make_screenshots_en
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "main/ProgramState.h"
#include "platform/display/Render.h"
#include "tests/support/DialogueSupport.h"

namespace {

#if PICGROB_FRENCH
const std::string Language = "fr";
#else
const std::string Language = "en";
#endif

// Saves what the window would show at chosen key waits and zoom steps.
class ScreenshotScript : public WatchingScript {
public:
    std::string folder;
    std::map<std::size_t, std::string> atWait;   // key wait number -> picture name
    std::map<std::size_t, std::string> atSleep;  // zoom wait number -> picture name
    std::vector<std::string> failed;

    void WaitForInput() override {
        Save(atWait, waits.size());
        WatchingScript::WaitForInput();
    }
    void Sleep(unsigned milliseconds) override {
        Save(atSleep, sleeps.size());
        WatchingScript::Sleep(milliseconds);
    }

private:
    void Save(const std::map<std::size_t, std::string>& names, std::size_t index) {
        auto name = names.find(index);
        if (name == names.end()) return;
        const std::string path = folder + "/" + name->second + "-" + Language + ".png";
        std::string error;
        if (!SaveScreenPng(path.c_str(), error)) failed.push_back(path + ": " + error);
    }
};

TEST(Screenshots, TitleBrowserDialogueAndFrameOnTheSample) {
    const char* folder = std::getenv("PICGROB_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0')
        FAIL() << "set PICGROB_SCREENSHOTS=folder to make them";
    const std::string sample = ReadHostFile(PICGROB_BINARY_DIR "/samples/sample.pcx");
    ASSERT_FALSE(sample.empty()) << "build the samples target first";

    // Given a folder of pictures and subfolders, the sample among them
    TempDir pictures;
    for (const char* name : {"CAT.PCX", "SAMPLE.PCX", "SUNSET.PCX"}) pictures.File(name, sample);
    pictures.Dir("HOLIDAY");
    pictures.Dir("OLD");
    UseFolderAsDriveC(pictures);
    ScreenshotScript script;
    script.folder = folder;
    script.atSleep = {{2, "title-zoom-2"}, {5, "title-zoom-5"}, {9, "title-zoom-9"}};
    script.atWait = {{0, "title"}, {2, "browser"}, {4, "dialogue"}, {5, "frame"}};

    // When the user browses to SAMPLE.PCX, takes the default output name and moves the frame
    script.Key(KeyCode::Enter);         // wait 0: the title; Enter alone opens the browser
    script.ExtendedKey(KeyCode::Down);  // wait 1: Down to the second picture
    script.Key(KeyCode::Enter);         // wait 2: the browser, marker on SAMPLE.PCX
    script.TypeLine("");                // wait 3: default output name
    script.Key('n');                    // wait 4: the whole dialogue
    script.Mouse(0, 180, 150);
    script.Mouse(2, 180, 150);
    script.Mouse(2, 220, 180);
    script.Mouse(2, 250, 200);
    script.Mouse(0, 250, 200);
    script.Key('n');  // wait 5: the frame with its status line and the prompt
    script.KeyNow(KeyCode::Esc);

    RunResult result = RunProgram(script);

    // Then every picture was written
    ASSERT_FALSE(result.stuck) << result.why << "\n" << result.screen;
    EXPECT_TRUE(script.failed.empty()) << "could not write " << script.failed.size() << " pictures";
    EXPECT_EQ(PcxFileName, "C:\\SAMPLE.PCX");
    EXPECT_EQ(RowText(script.waits[2].text, 1).substr(0, 11), "---------- ");
    EXPECT_TRUE(script.waits[5].graphicsOn);
}

}  // namespace
