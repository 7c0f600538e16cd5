/*
 * Opens a survey file through the reader and returns its lines, channel names, numbers and texts
 * as standard containers that a test can compare. The constructor opens the file and sets ok, the
 * fetches of channel data check ok first, and the destructor closes the file. ReadSurvey() runs
 * the whole sequence and returns a plain copy that outlives the open file.
 */
#include "kv/testing/survey_readback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kvtest {

// With mayFail set, neither a failed open nor an open warning fails the test here; the caller
// looks at ok.
SurveyReadBack::SurveyReadBack(const std::string& path, bool mayFail)
{
    ok = f.SetFileName(path, SVY_READ_ONLY, nullptr) == 1;
    if (!mayFail) EXPECT_TRUE(ok) << "the core does not read " << path;
    // What the suite writes holds exactly the data its header describes.
    if (ok && !mayFail) EXPECT_EQ(f.GetOpenWarning(), "") << path;
}

SurveyReadBack::~SurveyReadBack()
{
    f.CloseCurFile();
}

std::vector<std::string> SurveyReadBack::Names() const
{
    std::vector<std::string> out;
    for (int c = 0; c < f.GetChannelNumber(); ++c) out.push_back(f.GetChannelName(c));
    return out;
}

int SurveyReadBack::Channel(const std::string& name, int nth) const
{
    // nth counts from zero and drops only on a matching name, so 1 finds the second channel of
    // that name. No match gives -1, which the fetches below turn into an empty result.
    for (int c = 0; c < f.GetChannelNumber(); ++c)
        if (f.GetChannelName(c) == name && nth-- == 0) return c;
    return -1;
}

std::vector<double> SurveyReadBack::Numbers(int channel, int line)
{
    long n = 0;
    double* values = nullptr;
    if (ok && channel >= 0) f.FillDblArrTotalChanData(channel, n, values, 0, line);
    // The array handed back is owned from here on and freed after its values are copied out.
    std::unique_ptr<double[]> owned(values);
    return values ? std::vector<double>(values, values + std::max(0L, n)) : std::vector<double>();
}

std::vector<double> SurveyReadBack::Numbers(const std::string& name, int nth)
{
    return Numbers(Channel(name, nth));
}

std::string SurveyReadBack::TextBytes(int channel)
{
    long n = 0;
    char* block = nullptr;
    if (ok && channel >= 0) f.FillCharArrTotalChanData(channel, n, block, 0, -1);
    std::unique_ptr<char[]> owned(block);
    const long width = channel >= 0 ? std::max(0, f.GetChannelArraySize(channel)) : 0;
    // n counts elements, not bytes: five texts of width 6 make 30 bytes.
    return block ? std::string(block, static_cast<std::size_t>(std::max(0L, n) * width)) : std::string();
}

std::vector<std::string> SurveyReadBack::Texts(int channel)
{
    const std::string t = TextBytes(channel);
    const std::size_t w = channel >= 0 ? static_cast<std::size_t>(std::max(0, f.GetChannelArraySize(channel))) : 0;
    std::vector<std::string> out;
    // A zero width must stop the loop, as the position would never advance. Padding blanks stay in
    // each text, and a last piece shorter than the width is dropped.
    for (std::size_t at = 0; w && at + w <= t.size(); at += w) out.push_back(t.substr(at, w));
    return out;
}

std::vector<std::string> SurveyReadBack::Texts(const std::string& name)
{
    return Texts(Channel(name));
}

std::vector<std::pair<std::string, long>> SurveyReadBack::Lines() const
{
    std::vector<std::pair<std::string, long>> out;
    for (int l = 0; l < f.GetProfileNumber(); ++l) {
        std::string name;
        long n = 0;
        int mark = 0;
        f.GetProfileInfo(l, name, n, mark);
        out.emplace_back(name, n);
    }
    return out;
}

std::string SurveyReadBack::LineCount(int line) const
{
    std::string name;
    long n = 0;
    int mark = 0;
    f.GetProfileInfo(line, name, n, mark);
    // A line L10 with two locations reads "L10:2".
    return name + ":" + std::to_string(n);
}

std::vector<std::string> SurveyReadBack::LineCounts() const
{
    std::vector<std::string> out;
    for (int l = 0; l < f.GetProfileNumber(); ++l) out.push_back(LineCount(l));
    return out;
}

ReadBack ReadSurvey(const std::string& path)
{
    ReadBack r;
    SurveyReadBack s(path, true);
    r.opened = s.ok;
    // A file that does not open is reported through opened alone, with no test failure.
    if (!r.opened) return r;
    // What an import writes holds exactly the data its header describes.
    EXPECT_EQ(s.f.GetOpenWarning(), "") << path;
    r.lines = s.LineCounts();
    r.names = s.Names();
    for (int c = 0; c < s.f.GetChannelNumber(); ++c) r.channels.push_back(s.Numbers(c));
    return r;
}

}  // namespace kvtest
