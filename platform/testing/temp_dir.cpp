#include "kv/testing/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kvtest {
namespace {
std::string g_dir;
}

const std::string& TestDir()
{
    if (g_dir.empty()) MakeFreshTestDir();
    return g_dir;
}

std::string TestPath(const std::string& name)
{
    return TestDir() + "/" + name;
}

void MakeFreshTestDir()
{
    RemoveTestDir();
    std::string tmpl = (fs::temp_directory_path() / "kvtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a test folder");
    g_dir = tmpl;
    const std::string config = g_dir + "/.config", data = g_dir + "/.local/share";
    fs::create_directories(config);
    fs::create_directories(data);
    setenv("HOME", g_dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
}

void RemoveTestDir()
{
    if (g_dir.empty()) return;
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    g_dir.clear();
}
}  // namespace kvtest
