#include "DriftLoops.h"

#include <algorithm>
#include <cmath>

namespace kvlineops {

namespace {

double bucketOf(double id)
{
    return std::floor(id * 1000.0);
}

}  // namespace

StationIndex StationIndex::FromText(const std::vector<std::string>& ids, const std::vector<char>& usable)
{
    StationIndex s;
    s.m_usable = usable;
    const long n = static_cast<long>(std::min(ids.size(), usable.size()));
    s.m_usable.resize(static_cast<std::size_t>(n));
    s.m_group.assign(static_cast<std::size_t>(n), -1);
    s.m_place.assign(static_cast<std::size_t>(n), -1);
    std::unordered_map<std::string, int> groups;
    for (long k = 0; k < n; ++k) {
        if (!s.m_usable[static_cast<std::size_t>(k)]) continue;
        auto [it, added] = groups.emplace(ids[static_cast<std::size_t>(k)], static_cast<int>(s.m_members.size()));
        if (added) s.m_members.emplace_back();
        std::vector<long>& members = s.m_members[static_cast<std::size_t>(it->second)];
        s.m_group[static_cast<std::size_t>(k)] = it->second;
        s.m_place[static_cast<std::size_t>(k)] = static_cast<long>(members.size());
        members.push_back(k);
    }
    return s;
}

StationIndex StationIndex::FromNumbers(const std::vector<double>& ids, const std::vector<char>& usable)
{
    StationIndex s;
    s.m_numeric = true;
    const long n = static_cast<long>(std::min(ids.size(), usable.size()));
    s.m_usable.assign(usable.begin(), usable.begin() + n);
    s.m_numbers.assign(ids.begin(), ids.begin() + n);
    s.m_group.assign(static_cast<std::size_t>(n), -1);
    s.m_place.assign(static_cast<std::size_t>(n), -1);
    for (long k = 0; k < n; ++k) {
        const double id = s.m_numbers[static_cast<std::size_t>(k)];
        if (!s.m_usable[static_cast<std::size_t>(k)] || !std::isfinite(id)) {
            s.m_usable[static_cast<std::size_t>(k)] = 0;
            continue;
        }
        const double b = bucketOf(id);
        auto [it, added] = s.m_byBucket.emplace(b, static_cast<int>(s.m_members.size()));
        if (added) {
            s.m_members.emplace_back();
            s.m_bucket.push_back(b);
        }
        std::vector<long>& members = s.m_members[static_cast<std::size_t>(it->second)];
        s.m_group[static_cast<std::size_t>(k)] = it->second;
        s.m_place[static_cast<std::size_t>(k)] = static_cast<long>(members.size());
        members.push_back(k);
    }
    // The groups of the neighbouring buckets, found once.
    s.m_below.assign(s.m_members.size(), -1);
    s.m_above.assign(s.m_members.size(), -1);
    for (std::size_t g = 0; g < s.m_members.size(); ++g) {
        auto below = s.m_byBucket.find(s.m_bucket[g] - 1.0), above = s.m_byBucket.find(s.m_bucket[g] + 1.0);
        if (below != s.m_byBucket.end()) s.m_below[g] = below->second;
        if (above != s.m_byBucket.end()) s.m_above[g] = above->second;
    }
    return s;
}

long StationIndex::Next(long i, long last) const
{
    if (i < 0 || i >= Size() || !m_usable[static_cast<std::size_t>(i)]) return -1;
    last = std::min(last, Size() - 1);
    const int own = m_group[static_cast<std::size_t>(i)];
    if (!m_numeric) {
        const std::vector<long>& members = m_members[static_cast<std::size_t>(own)];
        const std::size_t next = static_cast<std::size_t>(m_place[static_cast<std::size_t>(i)] + 1);
        return next < members.size() && members[next] <= last ? members[next] : -1;
    }
    // Numeric: the station may also lie in a neighbouring bucket.
    const double id = m_numbers[static_cast<std::size_t>(i)];
    long best = -1;
    auto search = [&](const std::vector<long>& members, std::vector<long>::const_iterator it) {
        for (; it != members.end(); ++it) {
            if (*it > last || (best >= 0 && *it >= best)) return;
            if (std::fabs(m_numbers[static_cast<std::size_t>(*it)] - id) < 0.001) {
                best = *it;
                return;
            }
        }
    };
    const std::vector<long>& members = m_members[static_cast<std::size_t>(own)];
    search(members, members.begin() + m_place[static_cast<std::size_t>(i)] + 1);
    for (int neighbour : {m_below[static_cast<std::size_t>(own)], m_above[static_cast<std::size_t>(own)]}) {
        if (neighbour < 0) continue;
        const std::vector<long>& near = m_members[static_cast<std::size_t>(neighbour)];
        search(near, std::upper_bound(near.begin(), near.end(), i));
    }
    return best;
}

DriftLoops BuildDriftLoops(const StationIndex& stations)
{
    DriftLoops out;
    // A scan over the records first ... last, for the inner loops of owner (-1: the top loops).
    struct Scan {
        int owner;
        long i, last;
    };
    std::vector<Scan> work{{-1, 0, stations.Size() - 1}};
    while (!work.empty()) {
        Scan& scan = work.back();
        if (scan.i > scan.last) {
            work.pop_back();
            continue;
        }
        const long i = scan.i;
        const long j = stations.Next(i, scan.last);
        if (j < 0) {
            ++scan.i;
            continue;
        }
        const int id = static_cast<int>(out.loops.size());
        DriftLoop loop;
        loop.first = i;
        loop.last = j;
        out.loops.push_back(std::move(loop));
        (scan.owner < 0 ? out.top : out.loops[static_cast<std::size_t>(scan.owner)].inner).push_back(id);
        // The closing reading can open the next loop; the records between are scanned for inner loops first.
        scan.i = j;
        if (j - i > 1) work.push_back({id, i + 1, j - 1});
    }
    return out;
}

std::vector<double> CumulativeDrift(DriftLoops& all, const std::vector<double>& data, const std::vector<double>& step)
{
    const long n = static_cast<long>(std::min(data.size(), step.size()));
    std::vector<double> inc(static_cast<std::size_t>(n), 0.0);
    auto dt = [&](long k) {
        return k > 0 && k < n ? step[static_cast<std::size_t>(k)] : 0.0;
    };

    // A loop's own records: s+1 ... e, an inner loop passed over from its first record to its last (again when
    // that last record opens the next inner loop). Each record belongs to exactly one loop's walk, so the loops
    // can be evaluated in any order.
    std::vector<long> walk;
    for (DriftLoop& loop : all.loops) {
        if (loop.first < 0 || loop.last >= n) continue;  // records the data does not have
        walk.clear();
        std::size_t next = 0;
        for (long k = loop.first + 1; k <= loop.last && k < n; ++k) {
            walk.push_back(k);
            while (next < loop.inner.size() && all.loops[static_cast<std::size_t>(loop.inner[next])].first == k) {
                k = all.loops[static_cast<std::size_t>(loop.inner[next])].last;
                ++next;
            }
        }
        double misfit = data[static_cast<std::size_t>(loop.first)] - data[static_cast<std::size_t>(loop.last)];
        for (int inner : loop.inner) {
            const DriftLoop& in = all.loops[static_cast<std::size_t>(inner)];
            misfit -= data[static_cast<std::size_t>(in.first)] - data[static_cast<std::size_t>(in.last)];
        }
        double time = 0.0;
        for (long k : walk) time += dt(k);
        if (std::fabs(time) <= 1e-5) {
            // No time to spread the misfit over: no drift from this loop, nor after it.
            loop.rate = 0.0;
            continue;
        }
        loop.rate = misfit / time;
        for (long k : walk) inc[static_cast<std::size_t>(k)] = dt(k) * loop.rate;
    }
    // Between two top loops the drift goes on at the rate of the earlier one.
    for (std::size_t t = 0; t + 1 < all.top.size(); ++t) {
        const DriftLoop& loop = all.loops[static_cast<std::size_t>(all.top[t])];
        const long nextFirst = all.loops[static_cast<std::size_t>(all.top[t + 1])].first;
        if (loop.last >= n) break;
        for (long k = loop.last + 1; k <= nextFirst && k < n; ++k) inc[static_cast<std::size_t>(k)] = dt(k) * loop.rate;
    }
    // The cumulative drift, in place of the increments.
    double sum = 0.0;
    for (double& v : inc) v = sum += v;
    return inc;
}

}  // namespace kvlineops
