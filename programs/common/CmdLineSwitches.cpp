/*
 * Collects command-line arguments into a map from switch to values and answers lookups on it.
 * Parse has to run before the lookups, which only read the map. Names are matched exactly as
 * typed, dash and case included.
 */
#include "CmdLineSwitches.h"

#include <stdexcept>

bool CCmdLineSwitches::IsSwitch(const char* text)
{
    // A lone dash counts as a value. The test order matters: text[1] is read only once text[0] is
    // known to be a dash.
    if (text == nullptr || text[0] != '-' || text[1] == '\0') return false;
    // A digit after the dash makes a negative number such as -5 a value.
    return !(text[1] >= '0' && text[1] <= '9');
}

int CCmdLineSwitches::Parse(int argc, const char* const* argv)
{
    // Points at a key inside the map; std::map nodes do not move on insertion, so it stays valid.
    const std::string* current = nullptr;  // the switch that collects the values that follow it
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr) continue;
        if (IsSwitch(arg)) {
            std::vector<std::string> values;
            if (i + 1 < argc && argv[i + 1] != nullptr && !IsSwitch(argv[i + 1])) {
                // An empty first value is consumed but not stored.
                if (argv[i + 1][0] != '\0') values.emplace_back(argv[i + 1]);
                ++i;
            }
            // A repeated switch keeps its first entry; the value taken with the repetition is dropped.
            auto [it, inserted] = m_switches.try_emplace(arg, std::move(values));
            current = &it->first;
        } else if (current != nullptr) {
            // Arguments before the first switch never get here and are dropped.
            m_switches[*current].emplace_back(arg);
        }
    }
    return static_cast<int>(m_switches.size());
}

bool CCmdLineSwitches::HasSwitch(const std::string& name) const
{
    return m_switches.count(name) != 0;
}

int CCmdLineSwitches::GetArgumentCount(const std::string& name) const
{
    auto it = m_switches.find(name);
    // -1 tells an absent switch from one without values, which gives 0.
    return it == m_switches.end() ? -1 : static_cast<int>(it->second.size());
}

std::string CCmdLineSwitches::GetArgument(const std::string& name, int index) const
{
    auto it = m_switches.find(name);
    if (it == m_switches.end()) throw std::out_of_range("command-line switch " + name + " was not given");
    if (index < 0 || index >= static_cast<int>(it->second.size()))
        throw std::out_of_range("command-line switch " + name + " has no value " + std::to_string(index));
    return it->second[static_cast<size_t>(index)];
}

std::string CCmdLineSwitches::GetArgumentOrDefault(const std::string& name, int index,
                                                   const std::string& fallback) const
{
    auto it = m_switches.find(name);
    if (it == m_switches.end() || index < 0 || index >= static_cast<int>(it->second.size())) return fallback;
    return it->second[static_cast<size_t>(index)];
}
