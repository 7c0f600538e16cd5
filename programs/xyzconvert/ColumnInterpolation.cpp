/*
 * Fills the missing values of chosen columns while holding no more of a column than its open run.
 * Each chosen column gets a pass of its own, in which a RunFiller turns the fields into numbers
 * and streams them to a binary work file, one double per data record. A last pass rereads the
 * input and takes one double from each work file per record, so both sides stay in step only while
 * all passes classify lines alike. The passes share one reader, which is repositioned before each
 * of them.
 */
#include "ColumnInterpolation.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "FileCutter.h"

namespace xyz {

bool IsMissingField(std::string_view field)
{
    return field.empty() || field.find('*') != std::string_view::npos;
}

namespace {
void trim(std::string& text)
{
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::size_t end = text.size();
    while (end > 0 && blank(text[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && blank(text[begin])) ++begin;
    text = text.substr(begin, end - begin);
}

bool missingEnd(const std::string& trimmed)
{
    return trimmed.empty() || trimmed == "*";
}
}  // namespace

void FillGap(std::vector<std::string>& run)
{
    for (auto& text : run) trim(text);
    const std::size_t n = run.size();
    if (n == 0) return;
    if (missingEnd(run.front())) {
        // A run missing at both ends (a line missing throughout) keeps nothing, its last text neither.
        const std::string unfilled = FormatNumber("%e", kUnfilled);
        const std::size_t last = missingEnd(run.back()) ? n : n - 1;
        for (std::size_t j = 0; j < last; ++j) run[j] = unfilled;
    } else if (missingEnd(run.back())) {
        const std::string unfilled = FormatNumber("%e", kUnfilled);
        for (std::size_t j = 1; j < n; ++j) run[j] = unfilled;
    } else {
        const double a = LeadingNumber(run.front());
        const double b = LeadingNumber(run.back());
        // The step is the whole difference divided by the n - 1 gaps: 10, "", "", 16 has n = 4 and
        // a step of 2, which gives 12 and 14. The ends keep their own text. With one or two texts
        // the loop body does not run, so n = 1 never divides by zero.
        for (std::size_t j = 1; j + 1 < n; ++j)
            run[j] = FormatFixed(a + (b - a) / static_cast<double>(n - 1) * static_cast<double>(j), 7, 15);
    }
}

// Leaves out the last text, because Field keeps it as the start of the next run and it would
// otherwise be written twice.
void RunFiller::writeRun()
{
    for (std::size_t j = 0; j + 1 < m_run.size(); ++j) m_sink(LeadingNumber(m_run[j]));
}

void RunFiller::Field(std::string_view field)
{
    // The first field of a line only opens a run, known or not, as there is nothing before it to
    // join. Later a known field closes the run: 10, "", 14 hands on 10 and 12 and keeps 14. Values
    // reach the sink late, but after Close there has been exactly one per field.
    if (!IsMissingField(field) && !m_atLineStart) {
        m_run.emplace_back(field);
        FillGap(m_run);
        writeRun();
        std::string last = std::move(m_run.back());
        m_run.clear();
        m_run.push_back(std::move(last));
    } else {
        m_run.emplace_back(field);
        m_atLineStart = false;
    }
}

void RunFiller::Close()
{
    // Set even when no run is open, so several comment or header lines in a row do no harm.
    m_atLineStart = true;
    if (m_run.empty()) return;
    FillGap(m_run);
    // Doubling the last text makes writeRun, which skips the last one, hand on the whole run: a
    // lone 16 becomes 16, 16 and is written once.
    m_run.push_back(m_run.back());
    writeRun();
    m_run.clear();
}

namespace {

// The private folder of one run's work files, removed with everything in it when it goes.
class WorkFolder {
public:
    bool Make(const std::string& parent, std::string& error)
    {
        std::error_code ec;
        std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path(ec)
                                                    : std::filesystem::path(parent);
        if (ec) base = "/tmp";
        // mkdtemp replaces the X characters in place, so it needs a writable string. m_path is set
        // only once the folder exists, which keeps the destructor from removing anything after a
        // failure.
        std::string pattern = (base / "xyzconvert-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            error = "The work folder could not be made in " + base.string() + ":\n" + std::strerror(errno);
            return false;
        }
        m_path = pattern;
        return true;
    }
    ~WorkFolder()
    {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(std::size_t k) const { return m_path + "/dump_" + std::to_string(k) + ".dmp"; }

private:
    std::string m_path;
};

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kWorkBuffer = 1 << 16;

std::string workText(const char* what, const std::string& path, int error)
{
    return std::string("A work file could not be ") + what + ":\n" + path + "\n" + std::strerror(error ? error : EIO);
}

}  // namespace

InterpolationResult Interpolate(CXyzTextReader& reader, XyzOutput& out, const InterpolationSettings& settings,
                                const InterpolationProgress& progress)
{
    InterpolationResult result;
    auto fail = [&](std::string text) {
        result.workFailed = true;
        if (result.workError.empty()) result.workError = std::move(text);
        out.Cancel();
        return result;
    };
    // Declared before the work files and so destroyed after them: they are closed before the
    // folder is removed.
    WorkFolder folder;
    std::string error;
    if (!folder.Make(settings.workParent, error)) return fail(error);

    const std::int64_t length = reader.FileLength();
    int shown = -1;
    auto tell = [&] {
        const int value = ProgressPercent(reader.Position(), length);
        if (value != shown && progress.position) progress.position(value);
        shown = value;
    };
    auto caption = [&](const std::string& text) {
        if (progress.caption) progress.caption(text);
    };

    std::string line;
    std::vector<std::string> fields;
    std::int64_t number = 0;
    for (std::size_t k = 0; k < settings.columns.size(); ++k) {
        const std::int64_t column = settings.columns[k];
        const std::string heading = k < settings.headings.size() ? settings.headings[k] : std::string{};
        caption("Column Interpolation: " + heading);
        const std::string path = folder.File(k);
        File work(std::fopen(path.c_str(), "wb"));
        if (!work) return fail(workText("made", path, errno));
        std::setvbuf(work.get(), nullptr, _IOFBF, kWorkBuffer);
        int writeError = 0;
        RunFiller filler([&](double value) {
            unsigned char bytes[sizeof value];
            std::memcpy(bytes, &value, sizeof value);
            // The first error is kept and ends both the writing and the read loop below.
            if (!writeError && std::fwrite(bytes, 1, sizeof bytes, work.get()) != sizeof bytes)
                writeError = errno ? errno : EIO;
        });
        reader.SeekDataStart();
        shown = -1;
        tell();
        while (!writeError && reader.ReadLine(line, number)) {
            tell();
            const LineKind kind = Classify(line);
            if (kind == LineKind::Record) {
                SplitLine(line, settings.columnCount, fields);
                // A column outside the record counts as missing, so the work file still gets a
                // value for this record.
                filler.Field(column >= 0 && column < static_cast<std::int64_t>(fields.size())
                                 ? std::string_view(fields[static_cast<std::size_t>(column)])
                                 : std::string_view{});
            } else {
                if (kind == LineKind::Header) caption("Column Interpolation: " + heading + "  " + line);
                filler.Close();
            }
        }
        filler.Close();
        if (reader.ReadFailed()) {
            result.readFailed = true;
            out.Cancel();
            return result;
        }
        errno = 0;
        if (!writeError && std::fflush(work.get()) != 0) writeError = errno ? errno : EIO;
        // Buffered data may fail to reach the disk as late as the close, and FileCloser ignores
        // what fclose returns, so the file is released and closed by hand here.
        std::FILE* raw = work.release();
        if (std::fclose(raw) != 0 && !writeError) writeError = errno ? errno : EIO;
        if (writeError) return fail(workText("written", path, writeError));
    }

    // The last pass: the output from the input and the work files.
    caption("Save File");
    shown = -1;
    std::vector<File> works;
    for (std::size_t k = 0; k < settings.columns.size(); ++k) {
        const std::string path = folder.File(k);
        works.emplace_back(std::fopen(path.c_str(), "rb"));
        if (!works.back()) return fail(workText("read back", path, errno));
        std::setvbuf(works.back().get(), nullptr, _IOFBF, kWorkBuffer);
    }
    std::vector<bool> chosen(static_cast<std::size_t>(std::max<std::int64_t>(settings.columnCount, 0)), false);
    for (std::int64_t c : settings.columns)
        if (c >= 0 && c < settings.columnCount) chosen[static_cast<std::size_t>(c)] = true;
    std::vector<double> values(settings.columns.size());
    std::string record;
    reader.Rewind();
    tell();
    while (!out.Failed() && reader.ReadLine(line, number)) {
        tell();
        if (Classify(line) != LineKind::Record) {
            out.WriteLine(line);
            continue;
        }
        ++result.records;
        bool unfilled = false;
        // All work files are read for each record, even after one value turned out unfilled;
        // leaving the loop early would put the other files one value behind for the rest of the
        // pass.
        for (std::size_t k = 0; k < works.size(); ++k) {
            unsigned char bytes[sizeof(double)];
            if (std::fread(bytes, 1, sizeof bytes, works[k].get()) != sizeof bytes)
                return fail(workText("read back", folder.File(k), std::ferror(works[k].get()) ? errno : EIO));
            std::memcpy(&values[k], bytes, sizeof bytes);
            // Doubles next to 1e30 lie about 1.4e14 apart, so this tolerance matches kUnfilled
            // itself and no other value.
            if (std::fabs(values[k] - kUnfilled) < 0.001) unfilled = true;
        }
        if (unfilled) {
            ++result.leftOut;
            continue;
        }
        SplitLine(line, settings.columnCount, fields);
        record.clear();
        // k counts the chosen columns and c all of them: with columns 2 and 5, values[0] goes to
        // field 2 and values[1] to field 5. This relies on settings.columns being ascending and
        // without repeats.
        std::size_t k = 0;
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (chosen[c])
                AppendFixed(record, values[k++], 7, 15);
            else
                record += fields[c];
            record += '\t';
        }
        out.WriteLine(record);
    }
    // A failed read ends the loop just as the end of the input does, so it is checked before the
    // commit; otherwise a shortened output could be put in place.
    if (reader.ReadFailed()) {
        result.readFailed = true;
        out.Cancel();
        return result;
    }
    if (out.Failed()) {
        out.Cancel();
        return result;
    }
    result.written = out.Commit();
    if (result.written && progress.position && shown != 100) progress.position(100);
    return result;
}

}  // namespace xyz
