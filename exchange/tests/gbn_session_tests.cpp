// GBN files through a session: imported with the library loaded from the program folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "gbn_fixture.h"
#include "kv/core/FileSession.h"
#include "kv/core/KVFileUtil.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

namespace {
namespace fs = std::filesystem;

// The entry is picked by position, so this has to change when types are added before it in the
// list.
constexpr int kGbnEntry = 4;  // "Geosoft GBN" in the import type list

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // Names that start with a point are left out. The rest is sorted because
        // directory_iterator gives the entries in no fixed order.
        if (name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Registers the answers for one import in the order in which the session asks: the file type, the
// source file, the target file, and the import dialog, which gets the given answer.
void expectImport(kvtest::Responder& r, const std::string& source, const std::string& target, std::intptr_t answer)
{
    r.ExpectModal("dialog", 4063, [](void* object) -> std::intptr_t {
        static_cast<CComboBox*>(static_cast<CDialog*>(object)->GetDlgItem(4084))->SetCurSel(kGbnEntry);
        return IDOK;
    });
    r.ExpectOpenFile({source});
    r.ExpectSaveFile(target);
    r.ExpectModal("dialog", 4059, [answer](void*) -> std::intptr_t { return answer; });
}

TEST(GbnSession, ImportWritesTheSurveyAndLeavesNoTemporaryFiles)
{
    const std::string folder = kvtest::TestPath("data");
    fs::create_directory(folder);
    GbnBytes f;
    f.header().channel("Mag", 4).line(1, 0, 7).data(0, 4, 3, 10.0, 2.0).f32(1.f).f32(2.f).f32(3.f).end();
    const std::string source = folder + "/survey.gbn";
    kvtest::WriteBytes(source, f.b);
    // These two files belong to the user and sit next to the source. Both runs have to leave them
    // in place, and the content of the first is compared at the end.
    kvtest::WriteBytes(folder + "/fiducial", "the user's own file");
    kvtest::WriteBytes(folder + "/survey.0", "another");
    const std::string target = folder + "/out.kvt";
    {
        kvtest::Responder r;
        expectImport(r, source, target, IDCANCEL);
        CFileSession session;
        std::string path;
        EXPECT_EQ(session.Open(OSM_IMPORT, nullptr, path, 0), 0);
    }
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"fiducial", "survey.0", "survey.gbn"}));
    kvtest::Responder r;
    expectImport(r, source, target, IDOK);
    CFileSession session;
    std::string path;
    ASSERT_EQ(session.Open(OSM_IMPORT, nullptr, path, 0), 1);
    // The session is still open here, so temporary files have to be gone by the time Open returns.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"fiducial", "out.kvt", "survey.0", "survey.gbn"}));
    EXPECT_EQ(kvtest::ReadBytes(folder + "/fiducial"), "the user's own file");
    CKVFileUtil out;
    ASSERT_EQ(out.SetFileName(target, SVY_READ_ONLY, nullptr), 1);
    ASSERT_EQ(out.GetChannelNumber(), 2);
    EXPECT_EQ(out.GetChannelName(0), "FIDUCIAL");
    long n = 0;
    double* v = nullptr;
    // The call allocates the array and the caller has to free it, so the values are copied to a
    // vector and v is deleted before the comparison. The values are 10 + k * 2 for the three
    // locations.
    out.FillDblArrTotalChanData(0, n, v, 0, -1);
    const std::vector<double> fid(v, v + n);
    delete[] v;
    EXPECT_EQ(fid, (std::vector<double>{10.0, 12.0, 14.0}));
}

}  // namespace
