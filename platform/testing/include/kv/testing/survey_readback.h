#pragma once
// A survey file read back through the core, for the checks of whatever wrote it: its lines, its channels by index
// or by name, their values and texts. SurveyReadBack keeps the file open (f, for the header details a test looks
// at); ReadSurvey takes a copy of every line and channel at once.
#include <string>
#include <utility>
#include <vector>

#include "kv/core/KVFileUtil.h"

namespace kvtest {

class SurveyReadBack {
public:
    // Opens the file read-only; ok is false when the core refuses it (a test failure unless mayFail).
    explicit SurveyReadBack(const std::string& path, bool mayFail = false);
    ~SurveyReadBack();
    SurveyReadBack(const SurveyReadBack&) = delete;
    SurveyReadBack& operator=(const SurveyReadBack&) = delete;

    // The channel names in file order, and the index of the nth channel called name (-1 when there is none).
    std::vector<std::string> Names() const;
    int Channel(const std::string& name, int nth = 0) const;
    // A channel's values as doubles over one line (-1: all lines), deleted records included, missing as 1e30.
    std::vector<double> Numbers(int channel, int line = -1);
    std::vector<double> Numbers(const std::string& name, int nth = 0);
    // A text channel's records over all lines, each of the channel's width; and the same characters in one text.
    std::vector<std::string> Texts(int channel);
    std::vector<std::string> Texts(const std::string& name);
    std::string TextBytes(int channel);
    // The lines with their record counts; one line, and every line, as "<name>:<count>".
    std::vector<std::pair<std::string, long>> Lines() const;
    std::string LineCount(int line) const;
    std::vector<std::string> LineCounts() const;

    CKVFileUtil f;
    bool ok = false;
};

// Every line as "<name>:<count>", the channel names and every channel's values as doubles; opened is false when
// the core refuses the file.
struct ReadBack {
    bool opened = false;
    std::vector<std::string> lines, names;
    std::vector<std::vector<double>> channels;
};
ReadBack ReadSurvey(const std::string& path);

}  // namespace kvtest
