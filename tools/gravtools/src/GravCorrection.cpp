/*
 * Computes the checked gravity corrections for each location, writes each into its own channel,
 * and does the calendar arithmetic the tide needs. RunGravCorrection first makes its refusal
 * checks, then resolves the outputs, and only then computes and writes, one correction at a time.
 * Local dates and times go through DayOfDate and TimeOfDay into minutes since 1970, are shifted by
 * the GMT offset and come back through CivilFromDays. A location that cannot be computed stays
 * kMissing in the output.
 */
#include "GravCorrection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kv/core/helpers.h"
#include "kv/gravity/grav_reduce.h"
#include "kv/prompt.h"

namespace kvgrav {

namespace {

// The checks of the chosen channels, in algorithm order; true after the first missing one's message.
bool refuseMissingChannels(const GravCorrectionSettings& s)
{
    // need answers true for a missing channel, so the || chains below stop at the first one and
    // show a single message.
    auto need = [](int channel, const char* message) {
        if (channel >= 0) return false;
        AfxMessageBox(message);
        return true;
    };
    const char* lat = "Please, specify Latitude channel";
    const char* lon = "Please, specify Longitude channel";
    const char* elev = "Please, specify Elevation channel";
    for (int a = 0; a < kAlgorithmCount; ++a) {
        if (!s.checked[a]) continue;
        switch (a) {
        case kTheoretical:
            if (need(s.latitude, lat) || need(s.elevation, elev)) return true;
            break;
        case kFreeAir:
        case kBouguer:
            if (need(s.elevation, elev)) return true;
            break;
        case kTidal:
            if (need(s.latitude, lat) || need(s.longitude, lon) || need(s.date, "Please, specify Date channel") ||
                need(s.time, "Please, specify Time channel") || need(s.elevation, elev))
                return true;
            break;
        }
    }
    return false;
}

double finiteOrMissing(int status, double value)
{
    return status == 1 && std::isfinite(value) ? value : kMissing;
}

}  // namespace

bool DayOfDate(double date, long long& days)
{
    // The bound is 10001 rather than 10000 because 10000.0 still names a day: it steps back to 31
    // December 9999. The range check also keeps the cast below from overflowing.
    if (!std::isfinite(date) || date < 0 || date >= 10001) return false;
    auto length = [](long long y) {
        return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 366 : 365;
    };
    long long year = static_cast<long long>(date);
    // 2024 + 60/366 gives d = 60, which is 29 February; 2024.0 gives d = 0 and becomes day 365 of
    // 2023.
    long long d = GetRoundLong((date - static_cast<double>(year)) * length(year));
    if (d == 0 && year > 0) {
        // A whole number is the last day of the year before.
        --year;
        d = length(year);
    }
    if (year > 9999 || d < 1) return false;
    days = DaysFromCivil(year, 1, 1) + d - 1;
    return true;
}

bool TimeOfDay(double hours, long long& h, long long& m)
{
    if (!std::isfinite(hours) || hours < 0 || hours >= 24) return false;
    h = static_cast<long long>(hours);
    // Rounding to whole microseconds undoes the loss of the subtraction: 10.1 - 10 is slightly
    // under 0.1 and would truncate to minute 5, but it rounds to 360e6 and gives 6.
    const double rest = std::round((hours - static_cast<double>(h)) * 3600e6);
    // Just under a full hour the rounding can reach 3600e6, which is minute 60; the cap keeps it
    // at 59, so the hour needs no carry.
    m = std::min(59LL, static_cast<long long>(rest / 60e6));
    return true;
}

float RoundGmtDifference(float hours)
{
    if (!std::isfinite(hours)) return 0;
    const float whole = std::trunc(hours);
    const float d = std::fabs(hours - whole);
    if (d < 0.0001f) return hours;
    if (d <= 0.499f) return whole;
    // The sign comes from hours because whole is zero for -0.7, which must give -0.5.
    return hours > 0 ? whole + 0.5f : whole - 0.5f;
}

long long DaysFromCivil(long long y, int m, int d)
{
    // Years are counted from March, so the leap day comes last and one formula fits the month
    // lengths. January and February belong to the year before: 1 January 1970 is day 306 (from 0)
    // of 1969, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, long long& year, int& month, int& day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

namespace {

// The Greenwich moments of one run: the offset in minutes (taken once) and the last date value's day (dates
// repeat from one location to the next).
class GreenwichClock {
public:
    explicit GreenwichClock(float gmtDifference)
    {
        long long h = 0, m = 0;
        // TimeOfDay splits the magnitude, so an offset of 24 hours or more, or one that is not a
        // number, makes every At call fail. An offset of 3.5 gives 210 minutes and a shift of
        // -210.
        m_offsetValid = TimeOfDay(std::fabs(static_cast<double>(gmtDifference)), h, m);
        const long long offset = h * 60 + m;
        m_shift = gmtDifference > 0 ? -offset : offset;
    }

    bool At(double date, double time, CivilMinute& out)
    {
        if (!m_offsetValid) return false;
        if (!(date == m_lastDate && m_lastValid)) {
            m_lastDate = date;
            m_lastValid = DayOfDate(date, m_lastDays);
        }
        if (!m_lastValid) return false;
        long long hour = 0, minute = 0;
        if (!TimeOfDay(time, hour, minute)) return false;
        const long long minutes = m_lastDays * 1440 + hour * 60 + minute + m_shift;
        // Integer division truncates towards zero, so negative totals are rounded down by hand. On
        // 1 January 1970 at 02:15 with a shift of -210 the total is -75, which gives day -1 and
        // minute 1365, or 22:45 on 31 December 1969.
        const long long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
        const long long inDay = minutes - days * 1440;
        long long y = 0;
        int mo = 0, d = 0;
        CivilFromDays(days, y, mo, d);
        if (y < -2147483647LL || y > 2147483647LL) return false;
        out = {static_cast<int>(y), mo, d, static_cast<int>(inDay / 60), static_cast<int>(inDay % 60)};
        return true;
    }

private:
    bool m_offsetValid = false;
    long long m_shift = 0;
    double m_lastDate = 0;
    bool m_lastValid = false;
    long long m_lastDays = 0;
};

}  // namespace

bool GreenwichTime(double date, double time, float gmtDifference, CivilMinute& out)
{
    return GreenwichClock(gmtDifference).At(date, time, out);
}

GravCorrectionResult RunGravCorrection(CFileSession& session, const GravCorrectionSettings& s,
                                       const KVToolProgress& progress)
{
    GravCorrectionResult result;
    // The early returns leave the status at its initial Refused, and they come before
    // ResolveOutput, where new channels are made.
    if (RefuseReadOnly(&session)) return result;
    bool any = false;
    for (bool c : s.checked) any = any || c;
    if (!any) return result;
    if (refuseMissingChannels(s)) return result;
    for (int a = 0; a < kAlgorithmCount; ++a)
        if (s.checked[a] && RefuseOutput(s.outputs[a], MissingTarget::CreateUnderscored)) return result;
    if (progress.Cancelled()) {
        result.status = KVToolStatus::Cancelled;
        return result;
    }

    // The outputs in algorithm order, each new one after the one before (an overwritten one too), the first
    // after the channel last in file order.
    int after = session.GetChannelNumber() - 1;
    for (int a = 0; a < kAlgorithmCount; ++a) {
        if (!s.checked[a]) continue;
        result.outputs[a] = ResolveOutput(session, s.outputs[a], MissingTarget::CreateUnderscored, {after, "mG", -1});
        // No output the file could not take: nothing is written at all.
        if (result.outputs[a] < 0) {
            session.RefreshSSViews();
            result.status = KVToolStatus::Failed;
            return result;
        }
        after = result.outputs[a];
    }

    const long n = session.GetTotalLocationNum(0);
    auto read = [&](int channel) {
        std::vector<double> v = channel >= 0 ? ReadChannel(session, channel) : std::vector<double>();
        // An unselected channel becomes a column of missing values and a short one is padded, so
        // the loops below can index each column up to n.
        v.resize(static_cast<std::size_t>(n), kMissing);
        return v;
    };
    // Latitude, longitude and elevation are read once, before any output is written.
    const std::vector<double> latitude = read(s.latitude), longitude = read(s.longitude), elevation = read(s.elevation);

    // Because these inputs are read before the first write, an output may overwrite one of them:
    // with the elevation channel as the free-air target, the tidal and Bouguer steps still use the
    // old elevations.
    std::vector<double> out(static_cast<std::size_t>(n));
    int done = 0, total = 0;
    for (bool c : s.checked) total += c ? 1 : 0;
    for (int a = 0; a < kAlgorithmCount; ++a) {
        if (!s.checked[a]) continue;
        // The corrections share this buffer, so it is cleared here; a skipped location then stays
        // missing instead of keeping the previous correction's value.
        std::fill(out.begin(), out.end(), kMissing);
        switch (a) {
        case kTheoretical:
            for (long i = 0; i < n; ++i) {
                if (IsMissing(latitude[i]) || IsMissing(elevation[i])) continue;
                double g = kMissing;
                const int status = LatitudeCorrectionWithElevation(s.formula, latitude[i], elevation[i], g);
                out[i] = finiteOrMissing(status, g);
            }
            break;
        case kFreeAir:
            for (long i = 0; i < n; ++i) {
                if (IsMissing(elevation[i])) continue;
                double c = kMissing;
                const int status = Export_Free_Air_Correction(elevation[i], c);
                out[i] = finiteOrMissing(status, c);
            }
            break;
        case kTidal: {
            // The date and time are read now, after the outputs before the tide are written.
            const std::vector<double> date = read(s.date), time = read(s.time);
            GreenwichClock clock(s.gmtDifference);
            for (long i = 0; i < n; ++i) {
                if (IsMissing(date[i]) || IsMissing(time[i]) || IsMissing(latitude[i]) || IsMissing(longitude[i]) ||
                    IsMissing(elevation[i]))
                    continue;
                CivilMinute g;
                if (!clock.At(date[i], time[i], g)) continue;
                double tide = kMissing;
                Export_TIDAL(g.year, g.month, g.day, g.hour, g.minute, latitude[i], longitude[i], elevation[i], tide);
                // The channel takes the tide with its sign changed: 0.08 is written as -0.08.
                out[i] = std::isfinite(tide) ? -tide : kMissing;
            }
            break;
        }
        case kBouguer:
            for (long i = 0; i < n; ++i) {
                // A density that is not finite leaves the whole channel missing, and the run still
                // ends as Done.
                if (IsMissing(elevation[i]) || !std::isfinite(s.density)) continue;
                double c = kMissing;
                const int status = Export_SimpleBouguerAnomaly(s.density, elevation[i], c);
                out[i] = finiteOrMissing(status, c);
            }
            break;
        }
        WriteWholeChannel(session, result.outputs[a], out);
        // total is at least 1 because a run with nothing checked returned earlier; three
        // corrections report 33, 66 and 100.
        progress.Step(100 * ++done / total);
    }
    session.RefreshSSViews();
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvgrav
