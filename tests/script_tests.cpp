// script_tests.cpp — the script front end's delivery rules (asked keys, keys during polling, mouse
// steps, Break, a script that runs out) and the run support built on it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/ScreenServices.h"
#include "platform/frontend/Script.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        script.stuckPollLimit = 1000;
    }
    ScriptFrontEnd script;
};

TEST_F(ScriptTest, AskedKeysWaitForABlockingRead) {
    // Given two keys typed when asked
    script.Type("ab");
    int pollsSeeingAKey = 0;
    RunResult result = RunScripted(script, [&] {
        // When the program polls first, then reads
        for (int n = 0; n < 50; ++n) pollsSeeingAKey += KeyWaiting() ? 1 : 0;
        EXPECT_EQ(ReadKeyCode(), 'a');
        EXPECT_FALSE(KeyWaiting());  // the second key is still the script's
        EXPECT_EQ(ReadKeyCode(), 'b');
    });
    // Then polling never brought them forward
    EXPECT_EQ(pollsSeeingAKey, 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stuck) << result.why;
    EXPECT_TRUE(script.Finished());
}

TEST_F(ScriptTest, NowKeysArriveAtTheNextPollOfAnyKind) {
    script.KeyNow(KeyCode::Esc);
    script.ExtendedKeyNow(KeyCode::Up);
    std::vector<int> codes;
    RunResult result = RunScripted(script, [&] {
        uint16_t buttons;
        int16_t column, row;
        MouseStatus(buttons, column, row);  // a mouse poll takes a key that is due as well
        EXPECT_TRUE(KeyWaiting());
        codes.push_back(ReadKeyCode());
        EXPECT_TRUE(KeyWaiting());  // the next poll brings the Up key
        codes.push_back(ReadKeyCode());
        EXPECT_TRUE(KeyWaiting());  // between the two codes of a key without a character
        codes.push_back(ReadKeyCode());
        EXPECT_FALSE(KeyWaiting());
    });
    EXPECT_EQ(result.exitCode, 0) << result.why;
    EXPECT_EQ(codes, (std::vector<int>{27, 0, 72}));
}

TEST_F(ScriptTest, MouseStepsAreTakenOnePerMouseStatusPoll) {
    script.Mouse(1, 10, 20);
    script.Mouse(0, 630, 470);
    std::vector<std::array<int, 3>> seen;
    RunResult result = RunScripted(script, [&] {
        EXPECT_FALSE(KeyWaiting());  // a key poll does not take a mouse step
        for (int n = 0; n < 3; ++n) {
            uint16_t buttons;
            int16_t column, row;
            MouseStatus(buttons, column, row);
            seen.push_back({buttons, column, row});
        }
    });
    EXPECT_EQ(result.exitCode, 0) << result.why;
    std::vector<std::array<int, 3>> expected{{1, 10, 20}, {0, 630, 470}, {0, 630, 470}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ScriptTest, MouseStepsPassAsMovementWhileTheProgramWaitsForAKey) {
    script.Mouse(1, 5, 6);
    script.Mouse(2, 7, 8);
    script.Key('x');
    RunResult result = RunScripted(script, [&] { EXPECT_EQ(ReadKeyCode(), 'x'); });
    EXPECT_EQ(result.exitCode, 0) << result.why;
    EXPECT_EQ(Pc.mouse.buttons, 2);
    EXPECT_EQ(Pc.mouse.column, 7);
    EXPECT_EQ(Pc.mouse.row, 8);
}

TEST_F(ScriptTest, BreakEndsTheRunWithCtrlCExit) {
    struct Case {
        const char* name;
        std::function<void()> body;
    };
    const Case cases[] = {
        {"busy poll",
         [] {
             for (;;) KeyWaiting();
         }},
        {"blocking read",
         [] {
             for (;;) ReadKeyCode();
         }},
        {"mouse poll",
         [] {
             uint16_t buttons;
             int16_t column, row;
             for (;;) MouseStatus(buttons, column, row);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMachine();
        ScriptFrontEnd breaking;
        breaking.Key('a');
        breaking.Break();
        RunResult result = RunScripted(breaking, [&] {
            EXPECT_EQ(ReadKeyCode(), 'a');  // Break comes after the keys before it
            WriteText("Working");
            EndTextLine();
            c.body();
        });
        EXPECT_FALSE(result.stuck) << result.why;
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_NE(result.screen.find("Working\n^C"), std::string::npos) << result.screen;
    }
}

TEST_F(ScriptTest, AnExhaustedScriptStopsTheRunInsteadOfHanging) {
    struct Case {
        const char* name;
        bool typeAskedKey;
        std::function<void()> body;
        const char* whyContains;
    };
    const Case cases[] = {
        {"blocking read, script finished", false, [] { ReadTextLine(); }, "waits for a key"},
        {"busy key poll, script finished", false,
         [] {
             for (;;) KeyWaiting();
         },
         "finished"},
        {"busy mouse poll, asked key next", true,
         [] {
             uint16_t buttons;
             int16_t column, row;
             for (;;) MouseStatus(buttons, column, row);
         },
         "blocking key read"},
        {"sleeping loop, script finished", false,
         [] {
             for (;;) WaitMilliseconds(10);
         },
         "finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMachine();
        ScriptFrontEnd running;
        running.stuckPollLimit = 1000;
        if (c.typeAskedKey) running.Key('q');
        RunResult result = RunScripted(running, [&] {
            WriteText("Name of the picture?");
            c.body();
        });
        EXPECT_TRUE(result.stuck);
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_NE(result.why.find(c.whyContains), std::string::npos) << result.why;
        EXPECT_EQ(result.screen, "Name of the picture?\n");
        EXPECT_EQ(Pc.frontEnd, nullptr);
    }
}

TEST_F(ScriptTest, StuckOnTheGraphicsScreenSaysSoInsteadOfAnEmptyScreen) {
    RunResult result = RunScripted(script, [] {
        StartGraphicsScreen();
        ReadKeyCode();
    });
    EXPECT_TRUE(result.stuck);
    EXPECT_NE(result.screen.find("graphics"), std::string::npos) << result.screen;
}

TEST_F(ScriptTest, WaitsTakeVirtualTimeAndAreRecorded) {
    RunResult result = RunScripted(script, [] {
        WaitMilliseconds(100);
        SetMaxScanLine(3);
        SetDirectTextOutput(false);
        WaitMilliseconds(250);
    });
    EXPECT_EQ(result.exitCode, 0) << result.why;
    EXPECT_EQ(Pc.clockMs, 350u);
    ASSERT_EQ(script.sleeps.size(), 2u);
    EXPECT_EQ(script.sleeps[0].clockMs, 0u);
    EXPECT_EQ(script.sleeps[0].milliseconds, 100u);
    EXPECT_EQ(script.sleeps[0].maxScanLine, 15);
    EXPECT_TRUE(script.sleeps[0].directOutput);
    EXPECT_EQ(script.sleeps[1].clockMs, 100u);
    EXPECT_EQ(script.sleeps[1].maxScanLine, 3);
    EXPECT_FALSE(script.sleeps[1].directOutput);
}

TEST_F(ScriptTest, RunScriptedGivesTheExitCodeAndTheFailureReport) {
    RunResult ended = RunScripted(script, [] { EndProgram(3); });
    EXPECT_EQ(ended.exitCode, 3);
    EXPECT_TRUE(ended.report.empty());

    RunResult failed = RunScripted(script, [] { IoFailureReport(IoCode::ShortWrite); });
    EXPECT_EQ(failed.exitCode, 101);
    EXPECT_EQ(failed.report.rfind("Runtime error 101 at ", 0), 0u) << failed.report;
    EXPECT_NE(failed.screen.find(failed.report), std::string::npos) << failed.screen;
}

}  // namespace
