// FarEnd.h — test support for sends over a line: the far end's processes (socat's pseudo-terminal
// pair, receivers), each under `timeout` in a group of its own, and the HP 48's parameters.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

// Our stand-in for an HP 48 receiving (tests/transfer/hp48_standin.py).
extern const std::string StandIn;

// A process of the test at the far end, started in `folder` under `timeout 60` in a group of its
// own, ended with its group when the test is done with it.
class FarProcess {
public:
    FarProcess(const std::vector<std::string>& command, const std::string& folder);
    ~FarProcess();
    FarProcess(const FarProcess&) = delete;
    FarProcess& operator=(const FarProcess&) = delete;
    pid_t pid() const { return pid_; }
    // Its exit status once it ends within `seconds`; -1 when it is still running.
    int Wait(int seconds);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// A C-Kermit at the far end set as the HP 48 is (packets of at most 94 bytes, block check 3, '#'
// before control characters, timeout 10; the line "far" of the folder, files into its folder
// "in", its packet log in received.log), then running `commands`: the script `script` written
// in the folder.
FarProcess FarKermit(TempDir& dir, const std::string& script, const std::string& commands);

// Waits up to five seconds for the path to exist.
bool AwaitPath(const std::string& path);

// A pseudo-terminal pair made by socat: `port` is the computer's end, `far` the calculator's,
// both in the folder.
struct LinePair {
    explicit LinePair(const TempDir& dir);
    std::string port;
    std::string far;
    FarProcess socat;
};

// How many kermit processes run with `port` as the line our transfer gave them.
int KermitsOn(const std::string& port);

// Waits until `count` kermit processes run on `port` (KermitsOn), at most 30 seconds: a bound
// for a loaded machine, met at once on a quiet one. False when the count was not reached.
bool AwaitKermits(const std::string& port, int count);
