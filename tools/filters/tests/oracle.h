#pragma once
// Runs a numpy/scipy oracle (the oracle interpreter, KV_PYTHON) on named arrays and reads its named results.
#include <map>
#include <string>
#include <vector>

namespace zdztest {

using Arrays = std::map<std::string, std::vector<double>>;

// Runs the oracle command `command` of oracles/oracle.py with the inputs; fails the current test (and
// returns an empty map) when the oracle cannot be run.
// Inputs named NAME_K form case K of a run with several cases; its outputs come back as OUTPUT_K.
Arrays RunOracle(const std::string& command, const Arrays& inputs);

// Adds the arrays of case k to a run with several cases.
void AddCase(Arrays& inputs, int k, const Arrays& caseInputs);
// The output `name` of case k.
const std::vector<double>& CaseOutput(const Arrays& outputs, const std::string& name, int k);

}  // namespace zdztest
