/*
 * Exchanges named arrays of doubles with a Python script through two text files, one line per
 * array: name, count, values. RunOracle writes the input file, waits for the script and parses its
 * output. AddCase, called before it, and CaseOutput, called after it, share the name suffix _K, so
 * that one run serves several cases.
 */
#include "oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kv/testing/temp_dir.h"

namespace zdztest {

Arrays RunOracle(const std::string& command, const Arrays& inputs)
{
    static int serial = 0;
    const std::string stem = kvtest::TestPath("oracle_" + std::to_string(++serial));
    const std::string in = stem + ".in", out = stem + ".out";
    {
        // The block around f closes it, so the data is flushed before the script opens the file.
        std::ofstream f(in);
        char buf[40];
        for (const auto& [name, values] : inputs) {
            f << name << ' ' << values.size();
            for (double v : values) {
                // 17 significant digits bring a finite double back unchanged, which exact
                // comparisons need.
                std::snprintf(buf, sizeof buf, " %.17g", v);
                f << buf;
            }
            f << '\n';
        }
    }
    const std::string cmd = std::string(KV_PYTHON " '") + KV_FILTER_ORACLE_DIR + "/oracle.py' " + command + " '" + in +
                            "' '" + out + "'";
    const int rc = std::system(cmd.c_str());
    Arrays result;
    if (rc != 0) {
        ADD_FAILURE() << "oracle failed: " << cmd;
        return result;
    }
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string name;
        std::size_t count = 0;
        s >> name >> count;
        std::vector<double> values(count);
        for (std::size_t k = 0; k < count; ++k) {
            // strtod also reads nan and inf, which stream extraction into a double rejects.
            std::string token;
            s >> token;
            values[k] = std::strtod(token.c_str(), nullptr);
        }
        result[name] = std::move(values);
    }
    return result;
}

void AddCase(Arrays& inputs, int k, const Arrays& caseInputs)
{
    for (const auto& [name, values] : caseInputs) inputs[name + "_" + std::to_string(k)] = values;
}

const std::vector<double>& CaseOutput(const Arrays& outputs, const std::string& name, int k)
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<double> none;
    const auto it = outputs.find(name + "_" + std::to_string(k));
    if (it == outputs.end()) {
        ADD_FAILURE() << "oracle gave no " << name << " for case " << k;
        return none;
    }
    return it->second;
}

}  // namespace zdztest
