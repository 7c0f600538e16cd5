// The library as its callers load it: by path, looking the entries up by their plain names.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "kv/lineops/LineOps.h"

namespace {

std::string run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
    return out;
}

TEST(LineOpsLibrary, OpensAndGivesItsEntriesByName)
{
    void* h = dlopen(KV_LIB_LineOps, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_NE(reinterpret_cast<MergeFilesProc>(dlsym(h, "MergeFiles")), nullptr);
    EXPECT_NE(reinterpret_cast<AppendFilesProc>(dlsym(h, "AppendFiles")), nullptr);
    // The dialog base is the library's own: not looked up from outside.
    EXPECT_EQ(dlsym(h, "_ZN13CSizingDialog11ShowSizeGripEb"), nullptr);
    dlclose(h);
}

TEST(LineOpsLibrary, CarriesTheSizingDialogWithoutLinkingTheSpreadsheet)
{
    const std::string needed = run(std::string("readelf -d '") + KV_LIB_LineOps + "'");
    ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("KVSpreadSheet"), std::string::npos) << needed;
    // Defined inside, with local binding.
    const std::string symbols = run(std::string("nm -C '") + KV_LIB_LineOps + "' | grep 'CSizingDialog::ShowSizeGrip'");
    EXPECT_NE(symbols.find(" t CSizingDialog::ShowSizeGrip"), std::string::npos) << symbols;
}

}  // namespace
