// ChildProcess.h — runs one transfer program as a child in a process group of its own, within a
// time limit, ending it (and only it) when the time is up, the user cancels or we die.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ChildCommand {
    std::string program;                   // a full path (FindProgram)
    std::vector<std::string> arguments;    // after the program's name
    std::vector<std::string> environment;  // NAME=value added to ours
    std::string folder;                    // the child's working folder
    int input = -1;                        // the child's standard input (-1: /dev/null)
    int output = -1;  // its standard output (-1: the pipe we read, as its standard error is)
    // The signal the kernel sends the child should we die: SIGTERM lets it end in its own way;
    // SIGKILL for a program that passes over SIGTERM at moments, where the signal is lost.
    int deathSignal = SIGTERM;
    std::function<void(pid_t)> started;  // told the child's process id once it is made
};

enum class ChildEnd {
    Exited,      // status holds the exit code
    Signalled,   // status holds the signal that ended it
    TimedOut,    // our time limit ended it
    Cancelled,   // SIGINT, SIGTERM, SIGHUP or SIGQUIT came to us while it ran; we ended it
    NotStarted,  // error says why
};

struct ChildResult {
    ChildEnd end = ChildEnd::NotStarted;
    int status = 0;
    std::string output;  // what it wrote to the pipe (its last 64 KiB)
    std::string error;
};

// Runs the command for at most `seconds`; `onOutput` gets each piece it writes to the pipe and
// `onTick` is called about ten times a second while it runs, ending it as TimedOut when it
// returns false. Signals SIGINT, SIGTERM, SIGHUP and SIGQUIT are caught while it runs (our
// earlier handlers restored after), so a Ctrl+C or Ctrl+\ reaches us and we end the child's group:
// SIGTERM, then SIGKILL two seconds later. Should we die otherwise (SIGKILL), the child is sent
// its deathSignal by the kernel.
ChildResult RunChild(const ChildCommand& command, int seconds,
                     const std::function<void(std::string_view)>& onOutput,
                     const std::function<bool()>& onTick);

// The full path of `name` found in PATH; empty when it is not there.
std::string FindProgram(const std::string& name);
