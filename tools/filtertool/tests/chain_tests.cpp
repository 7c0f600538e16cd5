// Runs of the filter tool on real survey files: the worker chain, its temporary files and its results against
// numpy and scipy.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "filter_fixture.h"
#include "kv/filters/zuduzuvado.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"

using namespace kvfilter;
using fttest::M;

namespace {

using fttest::kPi;

std::vector<double> sines(int n, double offset, std::vector<std::pair<double, double>> parts, double noise = 0,
                          unsigned seed = 3)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> v(n, offset);
    for (int i = 0; i < n; ++i) {
        for (auto [amplitude, frequency] : parts) v[i] += amplitude * std::sin(2 * kPi * frequency * i);
        v[i] += noise * g(random);
    }
    return v;
}

std::string json(std::initializer_list<std::pair<const char*, double>> numbers, const char* kind = nullptr)
{
    std::string out = "{";
    char buffer[64];
    for (auto [key, value] : numbers) {
        std::snprintf(buffer, sizeof buffer, "\"%s\": %.17g, ", key, value);
        out += buffer;
    }
    out += std::string("\"kind\": \"") + (kind ? kind : "") + "\"}";
    return out;
}

double maxAbs(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v)
        if (std::isfinite(x)) m = std::max(m, std::fabs(x));
    return m;
}

struct Session {
    explicit Session(const kvtest::SurveyFixture& f) : o(f) { loaded = o.ok && m.Load(o.s); }
    ~Session() { o.s.changed = FALSE; }
    fttest::Opened o;
    CFilterModel m;
    bool loaded = false;
};

}  // namespace

// The spectra and the filtered rows of every Butterworth filter against a numpy reference of the whole scheme.
TEST(FilterRun, FrequencyFiltersMatchTheNumpyScheme)
{
    const int n = 300;
    const std::vector<double> x = sines(n, 50.0, {{3.0, 0.02}, {0.5, 0.31}, {0.2, 0.7}}, 0.05);
    Session r(fttest::Survey({{"L1", n}}, {fttest::Numeric("G", x)}));
    ASSERT_TRUE(r.loaded);
    const double dt = 0.5;
    r.m.interval = dt;
    r.m.SetAllLines(false);
    r.m.SetSelectAll(false);
    r.m.SetRows(11, 290);
    ASSERT_EQ(r.m.TypeFftLength(64), "");
    ASSERT_EQ(r.m.TypeReplaceCount(24), "");
    const LineSelection sel = r.m.selections[0];
    ASSERT_EQ(sel.fftLength, 64);
    ASSERT_EQ(sel.replaceCount, 24);

    struct Case {
        FilterKind kind;
        const char* name;
        std::string params;
    };
    FilterParameters low, high, band, stop;
    low.kind = FilterKind::LowPass;
    low.lowCut = 0.1f;
    low.lowOrder = 6;
    high.kind = FilterKind::HighPass;
    high.highCut = 0.3f;
    high.highOrder = 3;
    band.kind = FilterKind::BandPass;
    band.bandLow = 0.05;
    band.bandHigh = 0.4;
    band.bandOrder = 4;
    stop = band;
    stop.kind = FilterKind::BandRemove;
    const std::vector<std::pair<FilterParameters, std::string>> cases = {
        {low, json({{"cut", 0.1}, {"order", 6}}, "low")},
        {high, json({{"cut", 0.3}, {"order", 3}}, "high")},
        {band, json({{"lo", 0.05}, {"hi", 0.4}, {"order", 4}}, "bandpass")},
        {stop, json({{"lo", 0.05}, {"hi", 0.4}, {"order", 4}}, "bandstop")},
    };
    for (const auto& [p, params] : cases) {
        SCOPED_TRACE(FilterName(p.kind));
        CFilterChain chain(r.o.s, fttest::SettingsOf(r.m, p, 0));
        ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
        const std::string base = params.substr(0, params.size() - 1) +
                                 ", \"N\": 64, \"r\": 24, \"a\": 10, \"b\": 289, \"dt\": 0.5}";
        const std::vector<double> ref = fttest::Oracle("scheme", base, x);
        const std::size_t points = static_cast<std::size_t>(sel.segmentCount) * 64;
        ASSERT_EQ(ref.size(), 3 * points + n);
        const std::vector<double> freq = fttest::FileValues(chain.SpectrumFile(), 0, 0);
        const std::vector<double> re = fttest::FileValues(chain.SpectrumFile(), 1, 0);
        const std::vector<double> im = fttest::FileValues(chain.SpectrumFile(), 2, 0);
        const std::vector<double> fre = fttest::FileValues(chain.SpectrumFile(), 3, 0);
        const std::vector<double> coeff = fttest::FileValues(chain.SpectrumFile(), 5, 0);
        const std::vector<double> filtered = fttest::FileValues(chain.FilteredFile(), 0, 0);
        ASSERT_EQ(freq.size(), points);
        ASSERT_EQ(filtered.size(), static_cast<std::size_t>(n));
        const double scale = std::max(maxAbs(std::vector<double>(ref.begin() + points, ref.begin() + 3 * points)), 1.0);
        for (std::size_t i = 0; i < points; ++i) {
            ASSERT_NEAR(freq[i], ref[i], 1e-12) << i;
            ASSERT_NEAR(re[i], ref[points + i], 1e-10 * scale) << i;
            ASSERT_NEAR(im[i], ref[2 * points + i], 1e-10 * scale) << i;
            ASSERT_DOUBLE_EQ(fre[i], re[i] * coeff[i]) << i;
        }
        const double amplitude = 3.7;
        for (int row = 0; row < n; ++row) {
            if (row < sel.firstRow || row > sel.lastRow) {
                EXPECT_EQ(filtered[row], M) << row;
                continue;
            }
            ASSERT_NEAR(filtered[row], ref[3 * points + row], 1e-6 * amplitude) << row;
        }
    }
}

// A low pass of order 8 over segments of 256 (replacing 128) keeps to scipy's zero-phase filter (order 4 run
// forwards and backwards) away from the line's ends, as closely as the scheme itself does: the two differ by the
// digital filter's warped gain at 0.3 (about 1.4e-4 of the amplitude) and by the segments' leakage, which the numpy
// scheme measures; the tool may add no more than its single-precision gains.
TEST(FilterRun, LowPassKeepsToScipysZeroPhaseFilter)
{
    const int n = 2048;
    const std::vector<double> x = sines(n, 0.0, {{1.0, 0.01}, {1.0, 0.3}});
    Session r(fttest::Survey({{"L1", n}}, {fttest::Numeric("V", x)}));
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.m.TypeFftLength(256), "");
    ASSERT_EQ(r.m.TypeReplaceCount(128), "");
    FilterParameters p;
    p.kind = FilterKind::LowPass;
    p.lowCut = 0.1f;
    p.lowOrder = 8;
    CFilterChain chain(r.o.s, fttest::SettingsOf(r.m, p, 0));
    ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
    const std::vector<double> ours = fttest::FileValues(chain.FilteredFile(), 0, 0);
    const std::vector<double> ref = fttest::Oracle("sosfiltfilt", json({{"cut", 0.1}, {"dt", 1.0}}), x);
    const std::vector<double> scheme = fttest::Oracle(
        "scheme",
        json({{"cut", 0.1}, {"order", 8}, {"N", 256}, {"r", 128}, {"a", 0}, {"b", n - 1}, {"dt", 1.0}}, "low"), x);
    ASSERT_EQ(ours.size(), ref.size());
    ASSERT_GE(scheme.size(), ref.size());
    const double* filtered = scheme.data() + scheme.size() - ref.size();
    double worst = 0, known = 0;
    for (int i = 256; i < n - 256; ++i) {
        worst = std::max(worst, std::fabs(ours[i] - ref[i]));
        known = std::max(known, std::fabs(filtered[i] - ref[i]));
    }
    EXPECT_GT(known, 1.4e-4);
    EXPECT_LT(known, 2e-4);
    EXPECT_LE(worst, known + 1e-6);
}

// The running filters in blocks equal one call over the whole line bit for bit, and scipy's filters at the
// interior rows; values of the size of gravity readings keep their double precision.
TEST(FilterRun, RunningFiltersInBlocksEqualTheWholeLine)
{
    const int n = 5000;
    const std::vector<double> x = sines(n, 979800.0, {{2.0, 0.003}}, 0.01, 5);
    Session r(fttest::Survey({{"L1", n}}, {fttest::Numeric("G", x)}));
    ASSERT_TRUE(r.loaded);
    struct Case {
        FilterKind kind;
        int halfWidth;
        double sigma;
        const char* name;
    };
    for (const Case& c : {Case{FilterKind::Mean, 2, 0, "mean"}, Case{FilterKind::Median, 3, 0, "median"},
                          Case{FilterKind::Gaussian, 4, 4.0 / 3.0, "gaussian"}}) {
        SCOPED_TRACE(c.name);
        r.m.SetFilter(c.kind);
        FilterParameters p;
        p.kind = c.kind;
        p.halfWidth = c.halfWidth;
        p.deviation = c.sigma;
        CFilterChain chain(r.o.s, fttest::SettingsOf(r.m, p, 0));
        ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
        EXPECT_EQ(chain.BlockRows(), 50);
        EXPECT_EQ(chain.Pieces(), 100);
        const std::vector<double> ours = fttest::FileValues(chain.FilteredFile(), 0, 0);
        std::vector<double> in = x, whole(n);
        switch (c.kind) {
        case FilterKind::Mean: Export_OneD_Mean_Filter_Double_Version(in.data(), whole.data(), n, c.halfWidth); break;
        case FilterKind::Median:
            Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(in.data(), whole.data(), n, c.halfWidth);
            break;
        default: Export_OneD_Gaussian_Filter_Double_Version(in.data(), whole.data(), n, c.sigma, c.halfWidth); break;
        }
        ASSERT_EQ(ours, whole);
        const std::vector<double> ref = fttest::Oracle("running",
                                                       json({{"w", c.halfWidth}, {"sigma", c.sigma}}, c.name), x);
        for (int i = c.halfWidth; i < n - c.halfWidth; ++i) ASSERT_NEAR(ours[i], ref[i], 1e-12 * 979800.0) << i;
    }
}

// A deleted location, an integer channel's missing marker and a value that is no finite number stop the segments
// whose windows hold them: they are listed, and their replaced rows keep 1e30.
TEST(FilterRun, SegmentsWithMissingValuesAreListedAndLeftOut)
{
    const int n = 64;
    std::vector<double> v = sines(n, 100.0, {{10.0, 0.05}});
    for (double& d : v) d = std::round(d);
    const struct {
        const char* what;
        int type;
        std::pair<int, long> missing[2];  // line and row
        double second;  // the value at the second line's row
        bool deleteFirst;  // the first line's row is a deleted location, else it holds no number
    } cases[] = {
        {"a deleted location and an integer's marker", 2, {{0, 20}, {1, 40}}, M, true},
        {"no number and an infinity in doubles", 1, {{0, 20}, {1, 40}}, HUGE_VAL, false},
        {"an infinity in floats", 0, {{0, 5}, {1, 63}}, -HUGE_VAL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> all = v, second = v;
        if (!c.deleteFirst) all[c.missing[0].second] = std::nan("");
        second[c.missing[1].second] = c.second;
        all.insert(all.end(), second.begin(), second.end());
        Session r(fttest::Survey({{"L1", n}, {"L2", n}}, {fttest::Numeric("V", all, c.type)}));
        ASSERT_TRUE(r.loaded);
        if (c.deleteFirst) r.o.s.MarkLocation(0, c.missing[0].second, 1);
        ASSERT_EQ(r.m.TypeFftLength(16), "");
        FilterParameters p;
        p.kind = FilterKind::LowPass;
        p.lowCut = 0.2f;
        CFilterChain chain(r.o.s, fttest::SettingsOf(r.m, p, 0));
        ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
        std::vector<SegmentError> expected;
        for (auto [line, row] : c.missing) {
            const LineSelection& s = r.m.selections[line];
            for (int k = 0; k < s.segmentCount; ++k) {
                const SegmentWindow w = WindowOf(s, k);
                if (row >= w.start && row < w.start + s.fftLength)
                    expected.push_back({line, k, static_cast<std::int32_t>(w.start),
                                        static_cast<std::int32_t>(w.start + s.fftLength - 1)});
            }
        }
        ASSERT_EQ(chain.Errors().size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(chain.Errors()[k].line, expected[k].line);
            EXPECT_EQ(chain.Errors()[k].segment, expected[k].segment);
            EXPECT_EQ(chain.Errors()[k].first, expected[k].first);
            EXPECT_EQ(chain.Errors()[k].last, expected[k].last);
        }
        for (int line = 0; line < 2; ++line) {
            const std::vector<double> f = fttest::FileValues(chain.FilteredFile(), 0, line);
            const std::vector<double> spectrum = fttest::FileValues(chain.SpectrumFile(), 1, line);
            const LineSelection& s = r.m.selections[line];
            for (int k = 0; k < s.segmentCount; ++k) {
                const SegmentWindow w = WindowOf(s, k);
                const bool failed = std::any_of(expected.begin(), expected.end(), [&](const SegmentError& e) {
                    return e.line == line && e.segment == k;
                });
                for (long row = w.first; row <= w.last; ++row) {
                    if (failed)
                        EXPECT_EQ(f[row], M) << line << " " << row;
                    else
                        EXPECT_LT(std::fabs(f[row]), 1000.0) << line << " " << row;
                }
                EXPECT_EQ(spectrum[k * s.fftLength] == M, failed) << line << " " << k;
            }
        }
        r.o.s.changed = FALSE;
    }
}

// A line with an FFT length but no segment is skipped: nothing is written for it and the percentage ends at
// 100.
TEST(FilterRun, LinesWithoutSegmentsAreSkipped)
{
    Session r(fttest::Survey({{"L1", 200}, {"L2", 6}}, {fttest::Numeric("V", sines(206, 5.0, {{1.0, 0.05}}))}));
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.m.TypeFftLength(128), "");
    // The short line's replace count trunc(4 * 16 / 128) is 0.
    ASSERT_EQ(r.m.TypeReplaceCount(16), "");
    ASSERT_EQ(r.m.selections[1].fftLength, 4);
    ASSERT_EQ(r.m.selections[1].segmentCount, 0);
    FilterParameters p;
    p.kind = FilterKind::LowPass;
    p.lowCut = 0.2f;
    CFilterChain chain(r.o.s, fttest::SettingsOf(r.m, p, 0));
    std::vector<int> percents;
    KVToolProgress progress;
    progress.step = [&](int percent) {
        percents.push_back(percent);
    };
    ASSERT_EQ(RunFilter(chain, progress), KVToolStatus::Done);
    EXPECT_EQ(chain.Processed(), chain.Total());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_LE(*std::max_element(percents.begin(), percents.end()), 100);
    EXPECT_TRUE(fttest::FileValues(chain.SpectrumFile(), 0, 1).empty());
    for (double v : fttest::FileValues(chain.FilteredFile(), 0, 1)) EXPECT_EQ(v, M);
}

// Cancel asked between two segments stops the run once the segment in work has reported.
TEST(FilterRun, CancelStopsAfterTheRunningSegment)
{
    Session r(fttest::Survey({{"L1", 512}}, {fttest::Numeric("V", sines(512, 0.0, {{1.0, 0.05}}))}));
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.m.TypeFftLength(32), "");
    FilterParameters p;
    p.lowCut = 0.2f;
    CFilterChain chain(r.o.s, fttest::SettingsOf(r.m, p, 0));
    KVToolProgress progress;
    progress.cancel = [] {
        return true;
    };
    EXPECT_EQ(RunFilter(chain, progress), KVToolStatus::Cancelled);
    EXPECT_EQ(chain.Pieces(), 2);
    EXPECT_EQ(chain.Processed(), 64);
    EXPECT_FALSE(chain.IsRunning());
}

// Each chain makes its own pair of files in the user's Kavrel tmp folder, prefilled with 1e30; a transform
// alone makes no filtered file and leaves the filtered spectrum at 1e30; the files go with the chain.
TEST(FilterRun, TemporaryFilesAreUniqueAndRemoved)
{
    Session r(fttest::Survey({{"L1", 40}, {"L2", 3}}, {fttest::Numeric("V", sines(43, 1.0, {{1.0, 0.1}}))}));
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.m.TypeFftLength(16), "");
    FilterParameters p;
    p.lowCut = 0.2f;
    std::string spectrum, filtered, onlySpectrum;
    {
        CFilterChain a(r.o.s, fttest::SettingsOf(r.m, p, 0));
        CFilterChain b(r.o.s, fttest::SettingsOf(r.m, p, 0, true));
        ASSERT_EQ(a.CreateFiles(), "");
        ASSERT_EQ(b.CreateFiles(), "");
        spectrum = a.SpectrumPath();
        filtered = a.FilteredPath();
        onlySpectrum = b.SpectrumPath();
        EXPECT_NE(spectrum, onlySpectrum);
        EXPECT_TRUE(b.FilteredPath().empty());
        EXPECT_EQ(b.FilteredFile(), nullptr);
        for (const std::string& path : {spectrum, filtered, onlySpectrum}) {
            EXPECT_EQ(path.rfind(KVUserKavrelTempFolder(false) + "/", 0), 0u) << path;
            EXPECT_EQ(::access(path.c_str(), F_OK), 0) << path;
        }
        EXPECT_NE(spectrum.find("TempSpectrum"), std::string::npos);
        EXPECT_NE(filtered.find("TempFiltered"), std::string::npos);
        const std::vector<double> prefilled = fttest::FileValues(a.SpectrumFile(), 4, 0);
        EXPECT_EQ(prefilled.size(), static_cast<std::size_t>(r.m.selections[0].segmentCount) * 16);
        for (double v : prefilled) EXPECT_EQ(v, M);
        EXPECT_EQ(fttest::FileValues(a.FilteredFile(), 0, 1).size(), 3u);

        ASSERT_EQ(RunFilter(b), KVToolStatus::Done);
        for (int c : {3, 4, 5})
            for (double v : fttest::FileValues(b.SpectrumFile(), c, 0)) EXPECT_EQ(v, M);
        for (double v : fttest::FileValues(b.SpectrumFile(), 1, 0)) EXPECT_NE(v, M);
    }
    for (const std::string& path : {spectrum, filtered, onlySpectrum})
        EXPECT_NE(::access(path.c_str(), F_OK), 0) << path;
}

// A tmp folder that cannot be made: each file's own message, and no file left.
TEST(FilterRun, UnwritableTmpFolderIsReported)
{
    Session r(fttest::Survey({{"L1", 40}}, {fttest::Numeric("V", sines(40, 1.0, {{1.0, 0.1}}))}));
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.m.TypeFftLength(16), "");
    const std::string tmp = KVUserKavrelTempFolder(true);
    ASSERT_FALSE(tmp.empty());
    // The folder (which holds the session's work copy) moves aside and a plain file takes its name.
    const std::string aside = tmp + "-aside";
    ASSERT_EQ(::rename(tmp.c_str(), aside.c_str()), 0);
    {
        std::ofstream(tmp) << "not a folder";
    }
    FilterParameters p;
    p.lowCut = 0.2f;
    CFilterChain both(r.o.s, fttest::SettingsOf(r.m, p, 0));
    EXPECT_EQ(both.CreateFiles(), "Unable to create temporary file to store filtered data.");
    CFilterChain spectrum(r.o.s, fttest::SettingsOf(r.m, p, 0, true));
    EXPECT_EQ(spectrum.CreateFiles(), "Unable to create temporary file to store spectrum information.");
    {
        kvtest::Responder responder;
        responder.Expect("Unable to create temporary file to store spectrum information.", IDOK);
        EXPECT_EQ(RunFilter(spectrum), KVToolStatus::Failed);
    }
    EXPECT_TRUE(both.FilteredPath().empty());
    ::unlink(tmp.c_str());
    ::rename(aside.c_str(), tmp.c_str());
}

// The views repaint from the session while the workers run: the user-interface thread reads the whole channel
// each time a piece has been handed over (the next worker running), and the results stay what a quiet run gives.
TEST(FilterRun, SessionReadsDuringTheRunLeaveTheResults)
{
    const int n = 1024;
    Session r(fttest::Survey({{"L1", n}, {"L2", n}}, {fttest::Numeric("V", sines(2 * n, 10.0, {{1.0, 0.02}}, 0.1))}));
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.m.TypeFftLength(64), "");
    for (FilterKind kind : {FilterKind::LowPass, FilterKind::Gaussian}) {
        r.m.SetFilter(kind);
        FilterParameters p;
        p.kind = kind;
        p.lowCut = 0.1f;
        p.deviation = 1.0;
        CFilterChain quiet(r.o.s, fttest::SettingsOf(r.m, p, 0));
        ASSERT_EQ(RunFilter(quiet), KVToolStatus::Done);
        CFilterChain busy(r.o.s, fttest::SettingsOf(r.m, p, 0));
        int repaints = 0;
        KVToolProgress progress;
        progress.cancel = [&] {
            ++repaints;
            return kvtest::SessionValues(r.o.s, 0).size() != static_cast<std::size_t>(2 * n);
        };
        ASSERT_EQ(RunFilter(busy, progress), KVToolStatus::Done);
        EXPECT_GT(repaints, 10);
        for (int line = 0; line < 2; ++line)
            EXPECT_EQ(fttest::FileValues(busy.FilteredFile(), 0, line),
                      fttest::FileValues(quiet.FilteredFile(), 0, line));
    }
}
