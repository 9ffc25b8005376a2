// RunRounds.cpp — runs commands side by side for the benchmarks: ROUNDS rounds, each RUNS runs of
// every command in turn, each started with posix_spawn (no shell forked for it, so that what is
// timed is the command's own start and work), and prints each command's milliseconds per run.
//
// usage: run_rounds ROUNDS RUNS COMMAND [';' COMMAND]...
//   A word `{}` in a command is replaced by the run's number, a word `>PATH` sends the command's
//   standard output to PATH (else to /dev/null; standard error always goes there). Files named
//   with `{}` are removed after each run, outside the time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::vector<std::string> words;  // as given, `{}` not yet replaced
    std::string output = "/dev/null";
    double milliseconds = 0;
};

double NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string WithRun(const std::string& word, long run, bool& numbered) {
    const std::size_t at = word.find("{}");
    if (at == std::string::npos) return word;
    numbered = true;
    return word.substr(0, at) + std::to_string(run) + word.substr(at + 2);
}

// Runs the command once as run `run`; false when it could not start or did not exit 0.
bool RunOnce(Command& command, long run) {
    std::vector<std::string> words;
    std::vector<std::string> numberedFiles;
    for (const std::string& word : command.words) {
        bool numbered = false;
        words.push_back(WithRun(word, run, numbered));
        if (numbered && words.back()[0] != '-') numberedFiles.push_back(words.back());
    }
    bool numberedOutput = false;
    const std::string output = WithRun(command.output, run, numberedOutput);
    if (numberedOutput) numberedFiles.push_back(output);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = NowMilliseconds();
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (failed == 0) waitpid(child, &status, 0);
    command.milliseconds += NowMilliseconds() - start;
    posix_spawn_file_actions_destroy(&actions);
    for (const std::string& file : numberedFiles) unlink(file.c_str());
    return failed == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: run_rounds ROUNDS RUNS COMMAND [';' COMMAND]...\n");
        return 2;
    }
    const long rounds = std::strtol(argv[1], nullptr, 10);
    const long runs = std::strtol(argv[2], nullptr, 10);
    std::vector<Command> commands(1);
    for (int i = 3; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == ";") {
            commands.emplace_back();
        } else if (word.size() > 1 && word[0] == '>') {
            commands.back().output = word.substr(1);
        } else {
            commands.back().words.push_back(word);
        }
    }
    for (const Command& command : commands)
        if (command.words.empty() || rounds < 1 || runs < 1) {
            std::fprintf(stderr, "run_rounds: an empty command or no rounds\n");
            return 2;
        }
    long run = 0;
    // One run of each first, unmeasured: the files and programs in the page cache.
    for (Command& command : commands) {
        if (!RunOnce(command, run++)) {
            std::fprintf(stderr, "run_rounds: %s failed\n", command.words[0].c_str());
            return 1;
        }
        command.milliseconds = 0;
    }
    for (long round = 0; round < rounds; ++round)
        for (Command& command : commands)
            for (long n = 0; n < runs; ++n)
                if (!RunOnce(command, run++)) {
                    std::fprintf(stderr, "run_rounds: %s failed\n", command.words[0].c_str());
                    return 1;
                }
    for (const Command& command : commands)
        std::printf("%.3f\n", command.milliseconds / static_cast<double>(rounds * runs));
    return 0;
}
