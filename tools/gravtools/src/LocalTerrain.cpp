/*
 * Matches points to stations by identifier, computes one correction per matched station and writes
 * the values as a whole channel. RunLocalTerrain checks the settings and resolves the output
 * channel before it reads any data, then the type of the identifier columns picks the text or the
 * numeric matcher. Both matchers hand their pairs to Groups, so both deliver the same kind of
 * list. The values are collected in memory and written in one go after the last group.
 */
#include "LocalTerrain.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>

#include "kv/gravity/grav_reduce.h"
#include "kv/prompt.h"

namespace kvgrav {
namespace {
// Numeric identifiers within this of each other are one identifier.
constexpr double kIdTolerance = 1e-5;

// Collects the groups in the order of their first point.
class Groups {
public:
    // The map holds each station's position in m_groups, an index that stays valid when push_back
    // reallocates the vector. Stations added as 7, 2, 7 give the groups 7 and 2, with the third
    // point going to position 0.
    void Add(long station, long point)
    {
        auto [it, inserted] = m_index.emplace(station, m_groups.size());
        if (inserted) m_groups.push_back({station, {}});
        m_groups[it->second].points.push_back(point);
    }
    // Moves the groups out and leaves m_index behind, so this has to be the last call on the
    // object.
    std::vector<StationPointGroup> Take() { return std::move(m_groups); }

private:
    std::map<long, std::size_t> m_index;
    std::vector<StationPointGroup> m_groups;
};

}  // namespace

std::vector<StationPointGroup> MatchNumericIds(const std::vector<double>& stationIds,
                                               const std::vector<double>& pointIds)
{
    // Sorts location indices rather than identifiers, so the file position survives. Unusable
    // identifiers stay out: a NaN among them would break the ordering that the sort and the binary
    // search rely on.
    std::vector<long> order;
    for (long k = 0; k < static_cast<long>(stationIds.size()); ++k)
        if (IsUsable(stationIds[k])) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) { return stationIds[a] < stationIds[b]; });
    Groups groups;
    for (long p = 0; p < static_cast<long>(pointIds.size()); ++p) {
        const double v = pointIds[p];
        if (!IsUsable(v)) continue;
        // Finds the first station not below the tolerance band. For identifiers 10, 11, 12 and a
        // point 11 the search stops at 11, because 10 is less than 10.99999.
        auto it = std::lower_bound(order.begin(), order.end(), v - kIdTolerance,
                                   [&](long k, double key) { return stationIds[k] < key; });
        std::vector<long> found;
        for (; it != order.end() && stationIds[*it] <= v + kIdTolerance; ++it)
            if (std::fabs(stationIds[*it] - v) <= kIdTolerance) found.push_back(*it);
        // Back from identifier order to file order, so that groups started by the same point
        // follow the stations' order in the file.
        std::sort(found.begin(), found.end());
        for (long s : found) groups.Add(s, p);
    }
    return groups.Take();
}

std::vector<StationPointGroup> MatchTextIds(const std::vector<std::string>& stationIds,
                                            const std::vector<std::string>& pointIds)
{
    std::size_t width = 0;
    for (const auto& t : stationIds) width = std::max(width, t.size());
    for (const auto& t : pointIds) width = std::max(width, t.size());
    // Takes its text by value, so the caller's identifier is not changed. With a width of 4, "A1"
    // and "A1  " become the same key.
    auto padded = [width](std::string t) {
        t.resize(width, ' ');
        return t;
    };
    // A multimap, because several locations may hold the same identifier and each of them gets the
    // point.
    std::multimap<std::string, long> sorted;
    for (long k = 0; k < static_cast<long>(stationIds.size()); ++k)
        if (!kvtools::IsBlankText(stationIds[k])) sorted.emplace(padded(stationIds[k]), k);
    Groups groups;
    for (long p = 0; p < static_cast<long>(pointIds.size()); ++p) {
        if (kvtools::IsBlankText(pointIds[p])) continue;
        auto range = sorted.equal_range(padded(pointIds[p]));
        std::vector<long> found;
        for (auto it = range.first; it != range.second; ++it) found.push_back(it->second);
        std::sort(found.begin(), found.end());
        for (long s : found) groups.Add(s, p);
    }
    return groups.Take();
}

LocalTerrainResult RunLocalTerrain(CFileSession& session, CKVFileUtil& points, const LocalTerrainSettings& s,
                                   const KVToolProgress& progress)
{
    LocalTerrainResult result;
    if (RefuseReadOnly(&session)) return result;
    if (s.dataStation < 0 || s.pointStation < 0) return result;
    if (s.dataX < 0 || s.dataY < 0 || s.dataZ < 0 || s.pointX < 0 || s.pointY < 0 || s.pointZ < 0) return result;
    if (RefuseOutput(s.output, MissingTarget::Refuse)) return result;
    // From here on result.output is set even if the matching below refuses the run, which lets the
    // caller show a channel that was just created.
    result.output = ResolveOutput(session, s.output, MissingTarget::Refuse, {});
    if (result.output < 0) {
        result.status = KVToolStatus::Failed;
        return result;
    }

    const bool dataText = session.GetColumnDataType(s.dataStation) == DT_TEXT;
    const bool pointText = points.GetChannelDataType(s.pointStation) == DT_TEXT;
    if (dataText != pointText) {
        AfxMessageBox("StationID channels have different data type.\nCorrection could not be done.");
        return result;
    }
    result.groups = dataText
                        ? MatchTextIds(ReadTexts(session, s.dataStation), ReadTexts(points, s.pointStation))
                        : MatchNumericIds(ReadChannel(session, s.dataStation), ReadChannel(points, s.pointStation));
    if (result.groups.empty()) {
        AfxMessageBox("StationID values are not matched");
        return result;
    }
    // Only a warning: the run goes on, and the small groups keep the value 0 further down.
    if (std::any_of(result.groups.begin(), result.groups.end(), [](const auto& g) { return g.points.size() < 3; }))
        AfxMessageBox("There are stations with less then 3 correctional points in respective file.\nCorrection "
                      "result will be set to 0.");

    const long n = session.GetTotalLocationNum(0);
    std::vector<double> values(static_cast<std::size_t>(std::max(n, 0L)), 0.0);
    const auto sx = ReadChannel(session, s.dataX), sy = ReadChannel(session, s.dataY),
               sz = ReadChannel(session, s.dataZ);
    const auto px = ReadChannel(points, s.pointX), py = ReadChannel(points, s.pointY),
               pz = ReadChannel(points, s.pointZ);
    const std::size_t G = result.groups.size();
    std::vector<double> x, y, z, d;
    for (std::size_t g = 0; g < G; ++g) {
        progress.Step(static_cast<int>(g * 100 / G));
        const StationPointGroup& group = result.groups[g];
        const auto st = static_cast<std::size_t>(group.station);
        if (st >= values.size()) continue;
        if (st >= sx.size() || st >= sy.size() || st >= sz.size() || !IsUsable(sx[st]) || !IsUsable(sy[st]) ||
            !IsUsable(sz[st])) {
            values[st] = kMissing;
            ++result.missing;
            continue;
        }
        x.clear(), y.clear(), z.clear();
        for (long p : group.points) {
            const auto k = static_cast<std::size_t>(p);
            if (k >= px.size() || k >= py.size() || k >= pz.size()) continue;
            if (!IsUsable(px[k]) || !IsUsable(py[k]) || !IsUsable(pz[k])) continue;
            // Offsets from the station, which becomes the origin; z is positive for a point higher
            // than the station.
            x.push_back(px[k] - sx[st]);
            y.push_back(py[k] - sy[st]);
            z.push_back(pz[k] - sz[st]);
        }
        d.assign(x.size(), s.density);
        double c = 0;
        // Counted again because unusable points have been dropped by now: a group of 4 points with
        // 2 missing elevations has 2 left and keeps 0.
        if (x.size() >= 3)
            Export_CalculateInnerMostTerrainCorrection(static_cast<int>(x.size()), x.data(), y.data(), z.data(),
                                                       d.data(), c);
        values[st] = std::isfinite(c) ? c : kMissing;
    }
    WriteWholeChannel(session, result.output, values);
    progress.Step(0);
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvgrav
