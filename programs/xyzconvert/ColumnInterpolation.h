#pragma once
// The Column Interpolation tool's work without its dialog: the missing values of chosen columns filled along
// each survey line on the straight line between the known values around them (spaced by record count), and
// the records whose values cannot be filled (at the start or the end of a line) left out of the output. One
// pass per chosen column keeps that column's values in a binary work file; a last pass writes the output.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "XyzOutput.h"
#include "XyzTextReader.h"

namespace xyz {

// The value a work file holds where a column stays missing.
inline constexpr double kUnfilled = 1e30;

// While values are gathered, a field is missing when it is empty or holds "*" anywhere.
bool IsMissingField(std::string_view field);

// Fills a run of texts (from one known value to the next): every text trimmed; a first text that is empty or
// "*" makes all but the last text "%e" of 1e30 (the last too when it is missing as well), else a last one that
// is makes all but the first so; else the texts between become "%15.7f" of the straight line between the first
// and the last number.
void FillGap(std::vector<std::string>& run);

// Gathers one column's fields record by record and hands on one value per record, in file order, as the runs
// between known values close. Only the open run is held.
class RunFiller {
public:
    using Sink = std::function<void(double)>;
    explicit RunFiller(Sink sink) : m_sink(std::move(sink)) { }
    // The column's field of the next data record.
    void Field(std::string_view field);
    // A comment line, a line header or the end of the file: the open run is closed.
    void Close();
    std::size_t RunLength() const { return m_run.size(); }

private:
    void writeRun();
    Sink m_sink;
    std::vector<std::string> m_run;
    bool m_atLineStart = true;
};

struct InterpolationSettings {
    std::vector<std::int64_t> columns;  // ascending, below columnCount
    std::vector<std::string> headings;  // the heading of each chosen column, for the progress caption
    std::int64_t columnCount = 0;
    // The folder in which the private work folder is made; empty: the system's temporary folder.
    std::string workParent;
};

struct InterpolationResult {
    bool written = false;  // the output is whole and in place
    bool readFailed = false;  // the input could not be read to its end
    bool workFailed = false;  // a work file could not be made, written or read back
    std::string workError;  // what went wrong with the work files
    std::int64_t records = 0;  // data records read
    std::int64_t leftOut = 0;  // records left out because a chosen column stays missing there
};

struct InterpolationProgress {
    std::function<void(const std::string&)> caption;
    std::function<void(int)> position;
};

// Writes the interpolated file of the reader's file to out, which is open. The work files live in a private
// folder that is removed on every path; the output is committed only when every pass went through.
InterpolationResult Interpolate(CXyzTextReader& reader, XyzOutput& out, const InterpolationSettings& settings,
                                const InterpolationProgress& progress = {});

}  // namespace xyz
