/*
 * Shifts gravity readings by one constant so that the base station's reading becomes its known
 * absolute value, and builds the list from which that base station is picked. StationEntries gives
 * each entry a location counted over the whole channel, and RunAbsGravity uses that number as an
 * index into the reading channel, so both must count locations alike. The run checks its settings
 * and the base reading first, and resolves and writes the output channel only once the shifted
 * values are ready.
 */
#include "AbsGravity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "kv/core/KVDateTime.h"
#include "kv/prompt.h"

namespace kvgrav {

namespace {

std::string fixed(double v)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

std::string integer(long long v)
{
    return std::to_string(v);
}

}  // namespace

std::vector<StationEntry> StationEntries(CFileSession& session, int channel)
{
    std::vector<StationEntry> out;
    if (channel < 0 || channel >= session.GetChannelNumber()) return out;
    const DataType type = session.GetColumnDataType(channel);
    const DisplayFormat format = session.GetChannelDisplayFormat(channel);
    const int templateNumber = session.GetChannelTemplateFormat(channel);
    const int decimals = session.GetChannelNumDecPlaces(channel);
    // At least 1, because the text count below is divided by it.
    const int width = std::max(1, session.GetChannelArraySize(channel));

    const TypedChannel typed = ReadTyped(session, channel);
    const float* f = typed.f.get();
    const double* d = typed.d.get();
    const int* i = typed.i.get();
    const std::int32_t* l = typed.l.get();
    const char* s = typed.s.get();
    // Text comes as one run of characters: 80 characters at width 8 are 10 locations.
    const long n = type == DT_TEXT ? typed.count / width : typed.count;

    const CKVDateTime dt;
    auto textOf = [&](long k) -> std::string {
        switch (type) {
        case DT_FLOAT:
        case DT_DOUBLE: {
            const double v = type == DT_FLOAT ? static_cast<double>(f ? f[k] : 0) : (d ? d[k] : 0);
            std::string text;
            // A value that the date or time formatter turns down falls through to the plain "%f"
            // text.
            if (format == DF_DATE && dt.GetStringDate(v, templateNumber, text)) return text;
            if (format == DF_TIME && dt.GetStringTime(v, templateNumber, decimals, text)) return text;
            return fixed(v);
        }
        case DT_INT:
        case DT_LONG: return integer(l ? l[k] : 0);
        case DT_SHORT: return integer(i ? i[k] : 0);
        case DT_TEXT: return s ? std::string(s + k * width, static_cast<std::size_t>(width)) : std::string();
        }
        return {};
    };

    std::unordered_set<std::string> seen;
    long location = 0;
    const int lines = session.GetRealProfileNumber();
    for (int line = 0; line < lines && location < n; ++line) {
        const long locations = session.GetProfileLocationNum(line, 0);
        const bool lineDeleted = session.IsProfileMarkedToDelete(line) != 0;
        // The loop header advances location even when the body skips a deleted one: with locations
        // 0 and 1 deleted, the first entry carries 2. The test against n keeps textOf inside the
        // values read.
        for (long k = 0; k < locations && location < n; ++k, ++location) {
            if (lineDeleted || session.IsLocMarkedToDelete(line, k)) continue;
            std::string text = textOf(location);
            // The set keeps its own copy, so the text can be moved into the entry afterwards.
            if (seen.insert(text).second) out.push_back({std::move(text), location});
        }
    }
    std::sort(out.begin(), out.end(), [](const StationEntry& a, const StationEntry& b) { return a.text < b.text; });
    return out;
}

AbsGravityResult RunAbsGravity(CFileSession& session, const AbsGravitySettings& s, const KVToolProgress& progress)
{
    AbsGravityResult result;
    if (RefuseReadOnly(&session)) return result;
    if (s.stationChannel < 0) {
        AfxMessageBox("Set Reference Station Channel");
        return result;
    }
    if (s.readingChannel < 0) {
        AfxMessageBox("Set Gravity Reading Channel");
        return result;
    }
    if (s.referenceLocation < 0) {
        AfxMessageBox("Set Reference Station");
        return result;
    }
    if (RefuseOutput(s.output, MissingTarget::Refuse)) return result;

    std::vector<double> values = ReadChannel(session, s.readingChannel);
    // The location was found in the station channel, so it is checked against the length of the
    // reading channel before it is used as an index.
    if (s.referenceLocation >= static_cast<long>(values.size()) || IsMissing(values[s.referenceLocation])) {
        AfxMessageBox("The gravity reading at the reference station is missing");
        return result;
    }
    if (progress.Cancelled()) {
        result.status = KVToolStatus::Cancelled;
        return result;
    }
    // Copied before the loop, which overwrites the base station's own value too. With a base
    // reading of 3050 and an absolute gravity of 980000, a reading of 3062 becomes 980012.
    const double reference = values[s.referenceLocation];
    for (double& v : values) {
        const double tied = v - reference + s.absoluteGravity;
        // Missing readings stay missing instead of being shifted, and a sum that is not finite
        // becomes missing as well.
        v = IsMissing(v) || !std::isfinite(tied) ? kMissing : tied;
    }
    progress.Step(50);

    result.output = ResolveOutput(session, s.output, MissingTarget::Refuse, {s.readingChannel, "", 3});
    if (result.output < 0) {
        result.status = KVToolStatus::Failed;
        return result;
    }
    WriteWholeChannel(session, result.output, values);
    session.RefreshSSViews();
    progress.Step(100);
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvgrav
