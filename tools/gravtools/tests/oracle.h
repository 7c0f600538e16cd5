/*
 * Feeds text rows to a Python process through a shell and turns each line it prints into one row
 * of doubles. A nonzero exit or a wrong number of rows is recorded as a test failure without
 * stopping the caller, which still gets what was read.
 */
#pragma once
// The test oracle (gravtools_oracle.py, run with the Python of the build): rows in, rows of numbers out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kv/testing/temp_dir.h"

namespace gravtest {

inline std::vector<std::vector<double>> Oracle(const std::string& mode, const std::vector<std::string>& rows)
{
    const std::string input = kvtest::TestPath("oracle-" + mode + ".txt");
    {
        // The enclosing block destroys the stream, so the file is flushed and closed before the
        // command reads it.
        std::ofstream out(input);
        for (const std::string& r : rows) out << r << "\n";
    }
    const std::string command = std::string("KV_TIDE_REFERENCE='") + KV_TIDE_REFERENCE + "' " + KV_PYTHON + " '" +
                                KV_GRAVTOOLS_ORACLE + "' " + mode + " < '" + input + "'";
    std::vector<std::vector<double>> result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    EXPECT_EQ(pclose(pipe), 0) << command;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v) row.push_back(v);
        result.push_back(row);
    }
    EXPECT_EQ(result.size(), rows.size()) << command;
    return result;
}

}  // namespace gravtest
