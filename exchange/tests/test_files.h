#pragma once
// Files of the importer tests: fixtures written into the test folder and outputs read back whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/testing/temp_dir.h"

namespace kvtest {

inline std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    const std::string path = TestPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline std::string BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A survey file read back through the core: its lines as "name:count", its channel names and every channel's
// values as doubles. opened is false when the core refuses the file.
struct ReadBack {
    bool opened = false;
    std::vector<std::string> lines, names;
    std::vector<std::vector<double>> channels;
};

inline ReadBack ReadSurvey(const std::string& path)
{
    ReadBack r;
    CKVFileUtil o;
    r.opened = o.SetFileName(path, SVY_READ_ONLY, nullptr) == 1;
    if (!r.opened) return r;
    // What an import writes holds exactly the data its header describes.
    EXPECT_EQ(o.GetOpenWarning(), "") << path;
    for (int l = 0; l < o.GetProfileNumber(); ++l) {
        std::string name;
        long count = 0;
        int deleted = 0;
        o.GetProfileInfo(l, name, count, deleted);
        r.lines.push_back(name + ":" + std::to_string(count));
    }
    for (int c = 0; c < o.GetChannelNumber(); ++c) {
        r.names.push_back(o.GetChannelName(c));
        long n = 0;
        double* v = nullptr;
        o.FillDblArrTotalChanData(c, n, v, 0, -1);
        r.channels.emplace_back(v, v + n);
        delete[] v;
    }
    return r;
}

}  // namespace kvtest
