/*
 * Opens a survey file read-only for the lifetime of a Survey and copies its content into plain
 * vectors for comparison. Channel turns a name into the index that Numbers and Texts read by. A
 * failed open shows only in ok.
 */
#pragma once
// A survey file a tool wrote, read back through the core: its lines, its channels by name.
#include <string>
#include <utility>
#include <vector>

#include "MergeRead.h"
#include "kv/core/KVFileUtil.h"

namespace lotest {

// A survey file read back through the core.
struct Survey {
    explicit Survey(const std::string& path) { ok = f.SetFileName(path, SVY_READ_ONLY, nullptr) != 0; }
    ~Survey() { f.CloseCurFile(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int c = 0; c < f.GetChannelNumber(); ++c) out.push_back(f.GetChannelName(c));
        return out;
    }
    int Channel(const std::string& name, int nth = 0) const
    {
        // nth drops only on a matching name, because && stops earlier otherwise: nth 1 passes the
        // first match and returns the second.
        for (int c = 0; c < f.GetChannelNumber(); ++c)
            if (f.GetChannelName(c) == name && nth-- == 0) return c;
        return -1;
    }
    std::vector<double> Numbers(const std::string& name, int nth = 0)
    {
        return kvlineops::readNumbers(&f, Channel(name, nth));
    }
    std::vector<std::string> Texts(const std::string& name)
    {
        const int c = Channel(name);
        const std::vector<char> t = kvlineops::readTexts(&f, c);
        const std::size_t w = static_cast<std::size_t>(f.GetChannelArraySize(c));
        std::vector<std::string> out;
        // Cuts w bytes per text and drops an incomplete tail: w 8 and 20 bytes give two. Width 0
        // skips the loop, which would never advance.
        for (std::size_t at = 0; w && at + w <= t.size(); at += w) out.emplace_back(t.data() + at, w);
        return out;
    }
    std::vector<std::pair<std::string, long>> Lines() const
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
    CKVFileUtil f;
    bool ok = false;
};

}  // namespace lotest
