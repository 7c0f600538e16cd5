#pragma once
// Which of the installation's programs run: the programs that must be closed before an update installs.
#include <string>
#include <vector>

class CUpdaterRegistry;

// The file names of the executables of every running process (all of them, however many).
std::vector<std::string> RunningExecutableNames();
// The program files of a folder: regular executable files whose names have no extension.
std::vector<std::string> ProgramFilesOf(const std::string& folder);
// The programs of the installation that run, as the dialog lists them: the program files of the current
// folder when the main program lies there, else of the program folder, else the main program alone; the
// Updater itself is left out; when none of them runs, the main program when it runs.
std::vector<std::string> RunningApplications(CUpdaterRegistry& registry, const std::string& currentFolder,
                                             const std::vector<std::string>& running);
