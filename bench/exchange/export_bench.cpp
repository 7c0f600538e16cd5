// Exports of large surveys:
//   kv_bench_export survey <file.kvt> <megabytes>     a survey of 10 double channels (fixed, 3 decimals), 1 000 lines
//   kv_bench_export xyz <file.kvt> <out.xyz> [threads] the XYZ text export of every line and channel
//   kv_bench_export write <file> <copy>               the same bytes written with one large write() (the bound)
//   kv_bench_export check <file.kvt> <out.xyz>         the export's bytes against a record-by-record assembly of
//                                                      the same survey (one string per field and per record, as the
//                                                      export was written before it assembled in place)
//   kv_bench_export table <file.kvt> <out.f64>         the survey's values as rows of doubles, for the pandas peer
//   kv_bench_export sheet <rows> <columns> <out.xls>  a worksheet of that size; prints the peak resident size
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/excel_export.h"
#include "kv/exchange/export_common.h"
#include "kv/exchange/value_format.h"
#include "kv/exchange/xyz_export.h"

namespace {
double since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The peak covers the whole process and never falls, so sheet() has to take it before and after
// the export to tell the two apart.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Writes the structure first and the data after it: all lines and channels are added and saved
// before StartWriteData, and the blocks then have to add up to exactly the declared lines times
// channels. Values other than DT_SHORT are written as 8-byte doubles, so type must be DT_SHORT or
// a type of that layout.
int survey(const std::string& path, double megabytes, int channels, int lines, int type)
{
    // The size is counted at 8 bytes a value whatever the type. 1000 MB in 10 channels and 1000
    // lines give 1e9 / 80 / 1000 = 12500, plus 1 = 12501 locations a line; the added one keeps a
    // line from being empty.
    const long perLine = static_cast<long>(megabytes * 1e6 / (8.0 * channels) / lines) + 1;
    CKVFileUtil f;
    if (!f.SetFileName(path, SVY_CREATE, nullptr)) return 1;
    for (int l = 0; l < lines; ++l) f.AddProfileToStructure("L" + std::to_string(l + 1), perLine);
    for (int c = 0; c < channels; ++c)
        f.AddChannelToStructure("C" + std::to_string(c), "", static_cast<DataType>(type), RT_NUMERIC, 1, 0, DF_FIXED, 3,
                                -1);
    if (!f.SaveProfileStructure() || !f.SaveChannelStructure() || !f.StartWriteData()) return 1;
    std::vector<double> d(static_cast<std::size_t>(perLine));
    std::vector<std::int16_t> s(static_cast<std::size_t>(perLine));
    unsigned long long state = 99;
    // The channel is the outer loop because the file holds each channel as one block that runs
    // over all lines.
    for (int c = 0; c < channels; ++c)
        for (int l = 0; l < lines; ++l) {
            for (long k = 0; k < perLine; ++k) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                d[static_cast<std::size_t>(k)] = static_cast<double>(state >> 11) / 9007199254740992.0 * 20000.0 -
                                                 10000.0;
                // The shift leaves 14 bits, so the short lies in 0 to 16383 and is never negative.
                s[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(state >> 50);
            }
            if (type == DT_SHORT ? !f.WriteHuge(s.data(), s.size() * 2) : !f.WriteHuge(d.data(), d.size() * 8))
                return 1;
        }
    if (!f.EndWriteData()) return 1;
    return f.CloseCurFile() ? 0 : 1;
}

// Selects every line and every channel position and times Write alone; opening the survey and
// setting up the export stay outside the clock.
int xyz(const std::string& path, const std::string& out)
{
    CKVFileUtil f;
    if (!f.SetFileName(path, SVY_READ_ONLY, nullptr)) return 1;
    std::vector<int> lines, positions;
    for (int l = 0; l < f.GetProfileNumber(); ++l) lines.push_back(l);
    for (int c = 0; c < f.GetChannelNumber(); ++c) positions.push_back(c);
    CExportToXYZFile x(&f, out, nullptr);
    x.AdjustProfileToSelected(static_cast<int>(lines.size()), lines.data());
    const auto t = std::chrono::steady_clock::now();
    const int done = x.Write(positions, false, false, false);
    const double s = since(t);
    struct stat st { };
    ::stat(out.c_str(), &st);
    // The rate is in bytes of text produced, which makes it comparable with that of write() for
    // the same file.
    std::printf("xyz export: %s, %.3f s, %.1f MB of text, %.1f MB/s\n", done ? "done" : "FAILED", s, st.st_size / 1e6,
                st.st_size / 1e6 / s);
    return done ? 0 : 1;
}

// Gives the bound for an export of the same size: the bytes are already in memory when the clock
// starts, and the time ends with close, without a flush to disk. An empty source returns 1, since
// mmap refuses a length of 0.
int write(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    struct stat st { };
    if (in < 0 || ::fstat(in, &st) != 0) return 1;
    // MAP_POPULATE brings the pages in during this call, so reading the source does not fall into
    // the timed loop.
    void* bytes = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED | MAP_POPULATE, in, 0);
    if (bytes == MAP_FAILED) return 1;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto t = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(st.st_size)) {
        // The leading :: is needed, since this function hides the system call of the same name.
        // One call may take fewer bytes than asked (Linux stops a little below 2 GiB), so the loop
        // goes on from done.
        const ssize_t n = ::write(out, static_cast<const char*>(bytes) + done,
                                  static_cast<std::size_t>(st.st_size) - done);
        if (n <= 0) return 1;
        done += static_cast<std::size_t>(n);
    }
    ::close(out);
    const double s = since(t);
    std::printf("one write(): %.3f s, %.1f MB/s\n", s, st.st_size / 1e6 / s);
    return 0;
}

// The bench's survey (double channels in fixed notation, every line, no deleted locations) assembled as the export
// assembled it before: every field a string right-aligned to 20 characters and five blanks, every record a string.
std::string reference(CKVFileUtil& f)
{
    // The whole text is built in memory. With 10 channels a record has 2 + 10 * 25 + 2 = 254
    // bytes, so 1000 lines of 12501 locations need about 3.2 GB.
    std::string text = "/ ";
    const auto field = [&text](const std::string& t) {
        text += CExportToXYZFile::RFormatString(t, 20);
        text += "     ";
    };
    // The entries of cells and decimals run in parallel, both in the order of the titles in the
    // header.
    std::vector<kvx::ChannelCells> cells;
    std::vector<int> decimals;
    for (int c = 0; c < f.GetChannelNumber(); ++c) {
        const int channel = f.GetFileChanIndex(c);
        std::string title;
        // Parentheses are dropped from the title, so a name like "A(b)" is compared as "Ab".
        for (char ch : f.GetChannelFullName(channel))
            if (ch != '(' && ch != ')') title += ch;
        field(title);
        cells.emplace_back(f, channel);
        decimals.push_back(f.GetChannelNumDecPlaces(channel));
    }
    text += "\r\n";
    char number[kvx::kMaxNumberText];
    for (int l = 0; l < f.GetProfileNumber(); ++l) {
        std::string name;
        long locations = 0;
        int deleted = 0;
        f.GetProfileInfo(l, name, locations, deleted);
        text += "LINE " + name + "\r\n";
        // Cells are read one block at a time, and Missing and Number take k relative to first, not
        // to the line. The last block is shorter when the line is no multiple of kCellBlock.
        for (long first = 0; first < locations; first += kvx::kCellBlock) {
            const long n = std::min(kvx::kCellBlock, locations - first);
            for (auto& c : cells) c.Read(l, first, n);
            for (long k = 0; k < n; ++k) {
                std::string record = "  ";
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    // The number buffer is shared by all channels, so each text is copied into a
                    // string before the next one is formatted. FormatFixed gives the length, and
                    // no terminating null is relied on.
                    const std::string value = cells[c].Missing(k)
                                                  ? std::string("*")
                                                  : std::string(number, kvx::FormatFixed(cells[c].Number(k),
                                                                                         decimals[c], number));
                    record += CExportToXYZFile::RFormatString(value, 20) + "     ";
                }
                text += record + "\r\n";
            }
        }
    }
    return text;
}

// The export must come from the same survey with every line and channel, as xyz() writes it.
// Status 0 means identical bytes; a difference and a file that cannot be opened both give 1.
int check(const std::string& path, const std::string& out)
{
    CKVFileUtil f;
    if (!f.SetFileName(path, SVY_READ_ONLY, nullptr)) return 1;
    const std::string expected = reference(f);
    const int in = ::open(out.c_str(), O_RDONLY);
    struct stat st { };
    if (in < 0 || ::fstat(in, &st) != 0) return 1;
    std::string written(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < written.size()) {
        const ssize_t n = ::read(in, written.data() + got, written.size() - got);
        // A failed or early ended read leaves got short of the size, and the comparison below then
        // reports DIFFERENT.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(in);
    const bool same = got == written.size() && written == expected;
    std::printf("byte comparison of the export with the record-by-record assembly: %s (%zu and %zu bytes)\n",
                same ? "identical" : "DIFFERENT", written.size(), expected.size());
    return same ? 0 : 1;
}

// Turns the channel blocks of the survey into rows without any header: with 10 channels, row k
// starts at byte 80 * k, counted over all lines. The reader takes the row width from the channel
// count printed on stdout.
int table(const std::string& path, const std::string& out)
{
    CKVFileUtil f;
    if (!f.SetFileName(path, SVY_READ_ONLY, nullptr)) return 1;
    std::FILE* o = std::fopen(out.c_str(), "wb");
    if (!o) return 1;
    const int channels = f.GetChannelNumber();
    std::vector<kvx::ChannelCells> cells;
    for (int c = 0; c < channels; ++c) cells.emplace_back(f, f.GetFileChanIndex(c));
    std::vector<double> rows;
    for (int l = 0; l < f.GetProfileNumber(); ++l) {
        std::string name;
        long locations = 0;
        int deleted = 0;
        f.GetProfileInfo(l, name, locations, deleted);
        for (long first = 0; first < locations; first += kvx::kCellBlock) {
            const long n = std::min(kvx::kCellBlock, locations - first);
            for (auto& c : cells) c.Read(l, first, n);
            rows.clear();
            for (long k = 0; k < n; ++k)
                for (auto& c : cells) rows.push_back(c.Number(k));
            if (std::fwrite(rows.data(), sizeof(double), rows.size(), o) != rows.size()) return 1;
        }
    }
    std::printf("%d\n", channels);
    // The last buffered rows are written here, so the exit status has to be checked even when the
    // count was printed.
    return std::fclose(o) == 0 ? 0 : 1;
}

int sheet(long rows, int columns, const std::string& out)
{
    const std::string path = out + ".kvt";
    // survey() divides by 8 bytes a value, so the size is given at 8 although shorts take 2. For
    // 1000 rows and 10 columns that is 0.08 MB, which comes back as 1000 locations plus the added
    // one.
    if (survey(path, static_cast<double>(rows) * 8.0 * columns / 1e6, columns, 1, DT_SHORT) != 0) return 1;
    CKVFileUtil f;
    if (!f.SetFileName(path, SVY_READ_ONLY, nullptr)) return 1;
    std::vector<int> positions;
    for (int c = 0; c < columns; ++c) positions.push_back(c);
    int line = 0;
    CExportToExcel e(&f, out, nullptr);
    e.AdjustProfileToSelected(1, &line);
    // The peak already includes making the survey. If the figure after the export is the same, the
    // export stayed below that earlier peak.
    const long before = peakKiB();
    const int done = e.Write(positions, true, false);
    // The row count is read back from the survey, since the rounding in survey() can make it
    // differ from the one asked for.
    std::printf("sheet of %ld rows x %d columns: %s, peak resident %ld KiB (before the export %ld KiB)\n",
                f.GetProfileLocationNum(0, 1) + 1, columns, done ? "done" : "FAILED", peakKiB(), before);
    ::unlink(path.c_str());
    return done ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    // The variable is set before any mode runs, and the 0 lets a value from the environment stand.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "survey" && argc == 4) return survey(argv[2], std::atof(argv[3]), 10, 1000, DT_DOUBLE);
    if (mode == "xyz" && argc >= 4) return xyz(argv[2], argv[3]);
    if (mode == "write" && argc == 4) return write(argv[2], argv[3]);
    if (mode == "check" && argc == 4) return check(argv[2], argv[3]);
    if (mode == "table" && argc == 4) return table(argv[2], argv[3]);
    if (mode == "sheet" && argc == 5) return sheet(std::atol(argv[2]), std::atoi(argv[3]), argv[4]);
    std::fprintf(stderr, "usage: see the head of export_bench.cpp\n");
    return 2;
}
