// ConverterRun.cpp — pcx2grob run in-process on a command line, with what it printed.
#include "tests/support/ConverterRun.h"

#include <gtest/gtest.h>

#include "tools/pcx2grob/Options.h"
#include "tools/pcx2grob/Pcx2Grob.h"

ConverterOutcome RunConverter(std::vector<std::string> args) {
    args.insert(args.begin(), "pcx2grob");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ConverterOutcome outcome;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    outcome.code = RunPcx2Grob(static_cast<int>(args.size()), argv.data());
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
}

bool IsOneLineUsageError(const std::string& err) {
    const std::string end = std::string("\n") + TryHelpLine;
    return err.rfind("pcx2grob: ", 0) == 0 && err.size() > end.size() &&
           err.compare(err.size() - end.size(), end.size(), end) == 0 &&
           err.find('\n') == err.size() - end.size();
}
