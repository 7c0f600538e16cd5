/*
 * Keeps one temporary folder for the running test and points the home and XDG variables at it, so
 * that code looking there finds an empty setup. g_dir holds the current folder; TestDir() makes
 * one on first use, and MakeFreshTestDir() replaces it. The byte helpers read and write whole
 * files.
 */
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
    // The old folder goes first, since its path is lost once g_dir is overwritten.
    RemoveTestDir();
    std::string tmpl = (fs::temp_directory_path() / "kvtest-XXXXXX").string();
    // mkdtemp fills in the X's in place, so tmpl then holds the real path; g_dir stays empty if it
    // fails.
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
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    // A file that cannot be opened reads the same as an empty one.
    if (!f) return {};
    const std::streamoff size = f.tellg();
    if (size <= 0) {
        // A file whose size is not known ahead (a pipe, a file of /proc) is read to its end.
        f.clear();
        f.seekg(0);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    f.seekg(0);
    f.read(bytes.data(), size);
    // Keeps only what was really read, in case the file shrank after its size was taken.
    bytes.resize(static_cast<std::size_t>(f.gcount()));
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    const std::string path = TestPath(name);
    WriteBytes(path, bytes);
    return path;
}

void RemoveTestDir()
{
    if (g_dir.empty()) return;
    std::error_code ec;
    // Errors are swallowed, and the path is forgotten either way.
    fs::remove_all(g_dir, ec);
    g_dir.clear();
}
}  // namespace kvtest
