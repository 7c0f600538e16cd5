#pragma once
#include <string>

namespace kvtest {
// The fresh folder of the running test (also its HOME); removed when the test ends.
const std::string& TestDir();
// A path inside TestDir().
std::string TestPath(const std::string& name);
// Called by the test main before every test.
void MakeFreshTestDir();
// Whole-file bytes, for fixtures and checks (an unreadable file reads as empty).
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// A fixture file of the given bytes written into TestDir(); its path.
std::string WriteTestFile(const std::string& name, const std::string& bytes);
void RemoveTestDir();
}  // namespace kvtest
