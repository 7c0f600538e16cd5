#pragma once
// What the waveform tools' tests share: their result files read back, the files of a folder before and after a
// run, and the job texts and answers of the numpy reference script.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kv/sys/folders.h"
#include "kv/testing/survey_readback.h"
#include "kv/ui/controls.h"
#include "oracle.h"

namespace lotest {

// The names in a folder (none when it does not exist).
inline std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> out;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return out;
    while (dirent* e = readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.insert(name);
    }
    return out;
}

// The user's Kavrel "tmp" folder, where the tools keep their scratch files (and the session its work copy).
inline std::set<std::string> ScratchFiles()
{
    return FilesIn(KVUserKavrelTempFolder(false));
}

// The item of a list box that shows name; -1 when none does.
inline int ItemOf(CListBox& list, const std::string& name)
{
    for (int k = 0; k < list.GetCount(); ++k)
        if (list.GetText(k) == name) return k;
    return -1;
}

// Selects exactly the items that show the names.
inline void ChooseItems(CListBox& list, const std::vector<std::string>& names)
{
    if (list.GetCount() > 0) list.SelItemRange(FALSE, 0, list.GetCount() - 1);
    for (const std::string& name : names) list.SetSel(ItemOf(list, name), TRUE);
}

// n values from first on, step apart.
inline std::vector<double> Ramp(long n, double first, double step)
{
    std::vector<double> t(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) t[i] = first + static_cast<double>(i) * step;
    return t;
}

// The reference's job texts: the record counts of the lines, and the DataType of each named channel.
inline std::string JsonCounts(const std::vector<long>& counts)
{
    std::string out = "[";
    for (std::size_t k = 0; k < counts.size(); ++k) out += (k ? "," : "") + std::to_string(counts[k]);
    return out + "]";
}

inline std::string JsonTypes(const std::vector<std::pair<std::string, int>>& types)
{
    std::string out = "{";
    for (std::size_t k = 0; k < types.size(); ++k)
        out += (k ? ",\"" : "\"") + types[k].first + "\":" + std::to_string(types[k].second);
    return out + "}";
}

// {"a": [..], "b": [..]} of named number arrays.
inline std::string JsonTable(const std::vector<std::pair<std::string, std::vector<double>>>& columns)
{
    std::string out = "{";
    for (std::size_t k = 0; k < columns.size(); ++k)
        out += (k ? ",\"" : "\"") + columns[k].first + "\":" + JsonNumbers(columns[k].second);
    return out + "}";
}

// The numbers a JSON answer holds under key (a plain number, not an array).
inline double JsonNumber(const std::string& answer, const std::string& key)
{
    const std::size_t at = answer.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    return std::strtod(answer.c_str() + at + key.size() + 3, nullptr);
}

}  // namespace lotest
