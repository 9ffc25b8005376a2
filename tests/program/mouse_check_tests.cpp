// mouse_check_tests.cpp — the start-up check: without a mouse driver the program ends at once,
// silently, with exit code 0; with one it goes on.
#include <gtest/gtest.h>

#include <cstring>

#include "mouse/MouseCheck.h"
#include "platform/ScreenServices.h"
#include "tests/support/ProgramRun.h"

namespace {

class MouseCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        // What DOS left on the screen before the program: it must stay as it is.
        WriteText("C:\\PICS>picgrob");
        EndTextLine();
    }

    RunResult RunStartup() {
        return RunScripted(script, [&] {
            MouseStartup();
            wentOn = true;
        });
    }

    ScriptFrontEnd script;
    bool wentOn = false;
};

TEST_F(MouseCheckTest, WithoutDriverEndsSilentlyWithExitCodeZero) {
    // Given no pointing device and a text screen as DOS left it
    PointingDevicePresent(false);
    const TextScreen before = Pc.text;
    const uint64_t versionBefore = Pc.screenVersion;
    // When the start-up check runs
    RunResult result = RunStartup();
    // Then the program ended there with 0, printing and changing nothing
    EXPECT_FALSE(MousePresent());
    EXPECT_FALSE(result.stuck) << result.why;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(wentOn);
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(Pc.consoleLog, "");
    EXPECT_EQ(result.screen, "C:\\PICS>picgrob\n");
    EXPECT_EQ(Pc.screenVersion, versionBefore);
    EXPECT_EQ(std::memcmp(Pc.text.cells, before.cells, sizeof before.cells), 0);
    EXPECT_EQ(Pc.text.cursorRow, before.cursorRow);
    EXPECT_EQ(Pc.text.mode, before.mode);
    EXPECT_FALSE(Pc.vga.graphicsOn);
}

TEST_F(MouseCheckTest, WithDriverReturns) {
    RunResult result = RunStartup();
    EXPECT_TRUE(MousePresent());
    EXPECT_FALSE(result.stuck) << result.why;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(wentOn);
}

}  // namespace
