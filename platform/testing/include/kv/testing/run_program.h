#pragma once
// Runs an outside program (a peer reader, a command-line tool) for a test: no shell, arguments as given.
#include <string>
#include <vector>

namespace kvtest {
struct ProgramResult {
    int exitCode = -1;  // 128 + the signal for a program ended by one; -1 when it could not start
    std::string output;  // what it wrote to stdout and stderr, in order
};
// argv[0] is a path or a name looked for on PATH.
ProgramResult RunProgram(const std::vector<std::string>& argv);
}  // namespace kvtest
