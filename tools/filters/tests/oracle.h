#pragma once
// Runs a numpy/scipy oracle (Debian's /usr/bin/python3) on named arrays and reads its named results.
#include <map>
#include <string>
#include <vector>

namespace zdztest {

using Arrays = std::map<std::string, std::vector<double>>;

// Runs the oracle command `command` of oracles/oracle.py with the inputs; fails the current test (and
// returns an empty map) when the oracle cannot be run.
Arrays RunOracle(const std::string& command, const Arrays& inputs);

}  // namespace zdztest
