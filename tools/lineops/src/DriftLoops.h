#pragma once
// Instrument drift from repeated station readings within one line: each next reading of a station closes a loop
// that the same reading may open again; loops nest. Every loop gives a drift rate (misfit over time) that is
// spread over the time steps of its own records, and the cumulative sum of those increments is the drift
// correction of each record.
//
// Loops are kept flat, their inner loops by index, and built and evaluated without recursion, so that loops
// nested thousands deep cost no stack.
#include <string>
#include <unordered_map>
#include <vector>

namespace kvlineops {

struct DriftLoop {
    long first = 0;  // a reading of the station
    long last = 0;  // its next reading
    double rate = 1.0;  // drift per unit of time, once evaluated
    std::vector<int> inner;  // indexes of the inner loops, in record order
};

struct DriftLoops {
    std::vector<DriftLoop> loops;
    std::vector<int> top;  // the top loops, in record order
};

// Finds the next reading of a record's station. Records that are not usable (a missing station, data value or
// time) are never found and find nothing.
class StationIndex {
public:
    // Text IDs match when equal.
    static StationIndex FromText(const std::vector<std::string>& ids, const std::vector<char>& usable);
    // Numeric IDs match when they differ by less than 0.001.
    static StationIndex FromNumbers(const std::vector<double>& ids, const std::vector<char>& usable);
    // The first record j with i < j <= last of the same station as i; -1 when there is none.
    long Next(long i, long last) const;
    long Size() const { return static_cast<long>(m_usable.size()); }

private:
    std::vector<char> m_usable;
    std::vector<double> m_numbers;
    bool m_numeric = false;
    // Per record: its group (a text, or a numeric bucket of width 0.001) and its place in that group.
    std::vector<int> m_group;
    std::vector<long> m_place;
    std::vector<std::vector<long>> m_members;
    std::vector<double> m_bucket;  // numeric: the bucket of each group
    std::vector<int> m_below, m_above;  // numeric: the groups of the buckets beside it (-1: none)
    std::unordered_map<double, int> m_byBucket;
};

// The loops over the records 0 ... n-1.
DriftLoops BuildDriftLoops(const StationIndex& stations);

// Evaluates every loop (its rate; 0 for a loop whose time is at most 1e-5) and returns the cumulative drift of
// each record. step[k] is the time from record k-1 to record k (0 where a time is missing; step[0] unused).
std::vector<double> CumulativeDrift(DriftLoops& loops, const std::vector<double>& data,
                                    const std::vector<double>& step);

}  // namespace kvlineops
