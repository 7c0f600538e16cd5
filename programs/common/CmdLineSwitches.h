#pragma once
// The command-line switches of the Updater and of the main program: each switch (an argument of more than one
// character that begins with a dash and whose second character is not a digit) with the list of values that
// follow it. One source, compiled into both programs.
#include <map>
#include <string>
#include <vector>

class CCmdLineSwitches {
public:
    // Fills the map from the arguments after the program name; returns the number of distinct switches.
    int Parse(int argc, const char* const* argv);

    static bool IsSwitch(const char* text);
    bool HasSwitch(const std::string& name) const;
    // The number of values of a switch, -1 when it is absent.
    int GetArgumentCount(const std::string& name) const;
    // The value at an index; throws std::out_of_range for an absent switch or an index outside its list.
    std::string GetArgument(const std::string& name, int index) const;
    std::string GetArgumentOrDefault(const std::string& name, int index, const std::string& fallback = {}) const;

private:
    std::map<std::string, std::vector<std::string>> m_switches;
};
