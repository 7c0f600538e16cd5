#include "kv/testing/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

void RemoveTestDir()
{
    if (g_dir.empty()) return;
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    g_dir.clear();
}
}  // namespace kvtest
