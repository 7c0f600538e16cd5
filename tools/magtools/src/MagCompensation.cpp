/*
 * Runs the heading compensation over the survey lines and writes one output channel per sensor.
 * RunCompensation first checks sensor count, coefficients and write access, then creates the
 * output channels if the caller has none yet. For each line it derives a heading from the
 * coordinates, reads fluxgate and sensor values, lets the MagCorrect call fill the result rows,
 * and writes these back around deleted locations. The status becomes Done only after the whole
 * loop, and CompensationDoneText turns the count of lines without a heading into the closing
 * message.
 */
#include "MagCompensation.h"

#include <cstdio>

#include "MagChannels.h"
#include "kv/prompt.h"

namespace kvmag {

std::string CompensationDoneText(int linesWithoutHeading)
{
    std::string text = "Magnetic compensation done.\nPlease check the KV_COMP data.";
    if (linesWithoutHeading > 0) {
        char more[120];
        std::snprintf(more, sizeof more, "\n%d line(s) had no heading; their KV_COMP values are missing.",
                      linesWithoutHeading);
        text += more;
    }
    return text;
}

CompResult RunCompensation(CFileSession& session, const CompSettings& s, const CompCoefficients& coefficients,
                           std::vector<int>& outputs, const KVToolProgress& progress,
                           const std::function<void(const std::string&)>& lineText)
{
    CompResult result;
    const int n = static_cast<int>(s.sensors.size());
    if (n < 1 || n > kMagSensors) return result;
    if (coefficients.setsRead == 0) {
        AfxMessageBox("No coefficient set was found in the file.");
        return result;
    }
    if (RefuseReadOnly(&session)) return result;

    // Channels are created only for an empty list, so a caller that keeps the vector reuses them
    // on its next run instead of adding more.
    if (outputs.empty()) {
        for (int k = 0; k < n; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%d", "KV_COMP", k + 1);
            const std::vector<int> added = InsertChannels(session, -1, {{name, ""}});
            if (added.empty()) {
                result.status = KVToolStatus::Failed;
                return result;
            }
            outputs.push_back(added[0]);
        }
        session.RefreshSSViews();
    }
    if (static_cast<int>(outputs.size()) < n) return result;

    // The call below works on these copies, so the caller's coefficients stay as they were.
    std::vector<double> store(coefficients.values, coefficients.values + kMagSensors * kMagSets * kMagTerms);
    int headings[kMagSets];
    for (int k = 0; k < kMagSets; ++k) headings[k] = coefficients.headings[k];

    const int lines = session.GetRealProfileNumber();
    auto at = [&](int line, double part) {
        progress.Step(static_cast<int>((line + part) * 100) / std::max(lines, 1));
    };
    for (int line = 0; line < lines; ++line) {
        session.SetCurrentProfile(line);
        const long m = session.GetCurProfileLocNumber();
        if (lineText) lineText("Calculation... Line: " + session.GetProfileName(line));
        at(line, 0.1);
        std::vector<double> x = ReadChannel(session, s.utmX, line), y = ReadChannel(session, s.utmY, line);
        // Such a line is left before its heading is determined, so it is not counted in
        // linesWithoutHeading and nothing is written for it.
        if (m <= 0 || static_cast<long>(x.size()) < m || static_cast<long>(y.size()) < m) continue;
        // Every line starts without a heading: one without a usable direction gets missing values, never the
        // heading of the line before it.
        double angle = -1.0;
        Export_Angle_Remove_Linear_Trend(x.data(), y.data(), static_cast<int>(m), &angle);
        // The fraction is cut off, so 90.9 becomes 90. A line with heading -1 still goes through
        // the calculation and gets its values written.
        const int heading = angle < 0 ? -1 : static_cast<int>(angle);
        if (heading < 0) ++result.linesWithoutHeading;
        at(line, 0.3);
        std::vector<double> fx = ReadChannel(session, s.fluxX, line), fy = ReadChannel(session, s.fluxY, line),
                            fz = ReadChannel(session, s.fluxZ, line);
        // Results start out as missing, so a location that the calculation does not fill is
        // written as missing, not as zero.
        std::vector<std::vector<double>> sensors(n), results(n, std::vector<double>(m, kMissing));
        std::vector<double*> sensorRows(n), resultRows(n);
        bool complete = static_cast<long>(fx.size()) >= m && static_cast<long>(fy.size()) >= m &&
                        static_cast<long>(fz.size()) >= m;
        for (int k = 0; k < n; ++k) {
            sensors[k] = ReadChannel(session, s.sensors[k], line);
            complete = complete && static_cast<long>(sensors[k].size()) >= m;
            // The row pointer must be taken after the read above, because that assignment replaces
            // the vector's buffer.
            sensorRows[k] = sensors[k].data();
            resultRows[k] = results[k].data();
        }
        if (!complete) continue;
        at(line, 0.5);
        Export_MagneticCompCorrection_KV_Tool(s.mode, fx.data(), fy.data(), fz.data(), sensorRows.data(),
                                              static_cast<int>(m), n, store.data(), headings, heading,
                                              resultRows.data());
        at(line, 0.9);
        // The computed doubles go in as they are, in runs between deleted locations (which keep their values).
        for (int k = 0; k < n; ++k) {
            // With 4 locations and location 1 deleted, the runs are 0 to 0 and 2 to 3: one value
            // written at 0, then two at 2.
            long first = 0;
            while (first < m) {
                while (first < m && session.IsLocMarkedToDelete(line, first)) ++first;
                long last = first;
                while (last < m && !session.IsLocMarkedToDelete(line, last)) ++last;
                // Deleted locations at the end of a line leave an empty run, which must not be
                // written.
                if (last > first)
                    session.WriteProfChanDataToFile(results[k].data() + first, last - first, outputs[k], line,
                                                    static_cast<int>(first));
                first = last;
            }
        }
        at(line, 0.95);
    }
    // The loop moved the current profile along, so it goes back to the first line before the views
    // are refreshed.
    session.SetCurrentProfile(0);
    session.SetCurrentChannel(outputs[n - 1]);
    session.RefreshPlotViews();
    session.RefreshGridViews();
    session.RefreshSSViews();
    progress.Step(100);
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvmag
