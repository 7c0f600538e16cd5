// Every benchmark runs with a home of its own: before main, HOME and the XDG folders point into a new private folder
// of the temporary directory, removed when the program ends, so that no run writes into the user's settings (a
// recent-file list, the program's own folders) or reads what a session of the user left there. A benchmark that
// sets a home of its own in main still does so.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct PrivateHome {
    std::string folder;
    PrivateHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-bench-home.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        folder = pattern;
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder + "/.local/state").c_str(), 1);
    }
    ~PrivateHome()
    {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};
// Made before the program's own objects (the priority), gone after them.
__attribute__((init_priority(101))) PrivateHome home;
}  // namespace
