#pragma once
// Runs the numpy reference script on a job and reads the arrays of its answer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kv/testing/temp_dir.h"

namespace lotest {

inline std::string JsonNumbers(const std::vector<double>& v)
{
    std::string out = "[";
    char buffer[40];
    for (std::size_t k = 0; k < v.size(); ++k) {
        std::snprintf(buffer, sizeof buffer, "%.17g", v[k]);
        out += (k ? "," : "") + std::string(buffer);
    }
    return out + "]";
}

inline std::string JsonTexts(const std::vector<std::string>& v)
{
    std::string out = "[";
    for (std::size_t k = 0; k < v.size(); ++k) out += (k ? ",\"" : "\"") + v[k] + "\"";
    return out + "]";
}

// The answer of the script to the job (a JSON object), as text.
inline std::string RunOracle(const std::string& job)
{
    const std::string in = kvtest::TestPath("oracle-job.json");
    std::ofstream(in) << job;
    const std::string command = std::string(KV_PYTHON " '") + KV_LINEOPS_ORACLE + "' < '" + in + "'";
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
    return out;
}

// The numbers of the array named key in a JSON answer.
inline std::vector<double> JsonArray(const std::string& answer, const std::string& key)
{
    std::vector<double> out;
    const std::size_t at = answer.find("\"" + key + "\"");
    if (at == std::string::npos) return out;
    std::size_t p = answer.find('[', at);
    const std::size_t end = answer.find(']', p);
    if (p == std::string::npos || end == std::string::npos) return out;
    ++p;
    while (p < end) {
        char* stop = nullptr;
        const double v = std::strtod(answer.c_str() + p, &stop);
        if (stop == answer.c_str() + p) break;
        out.push_back(v);
        p = static_cast<std::size_t>(stop - answer.c_str());
        while (p < end && (answer[p] == ',' || answer[p] == ' ')) ++p;
    }
    return out;
}

}  // namespace lotest
