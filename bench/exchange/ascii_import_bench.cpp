// The ASCII XYZ import end to end on a large file (settings as detected, the progress window offscreen), and one
// pass that only splits every data line and converts every token: the parse limit of the same file.
//   kv_bench_ascii_import generate <file> <megabytes>
//   kv_bench_ascii_import import <file> <output.kvt>
//   kv_bench_ascii_import parse <file>
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/ascii_text.h"
#include "kv/exchange/engine.h"
#include "kv/exchange/line_source.h"
#include "kv/testing/responder.h"

namespace {
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// On Linux ru_maxrss is in KiB and is the high-water mark of the whole process, so memory freed
// before the call still counts.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int generate(const std::string& path, double megabytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fputs("/ benchmark survey: 10 channels\n", f);
    const double target = megabytes * 1e6;
    // The target is split over the 1000 lines and divided by 91: 100 MB give 1e8 / 1000 / 91 =
    // 1098 after truncation, plus 1 = 1099 rows. The added row keeps a tiny size from leaving the
    // lines empty.
    const long rowsPerLine = static_cast<long>(target / 1000 / 91) + 1;
    unsigned long long state = 12345;
    char row[256];
    for (int line = 1; line <= 1000; ++line) {
        std::fprintf(f, "LINE %d\n", line);
        for (long r = 0; r < rowsPerLine; ++r) {
            int n = 0;
            for (int c = 0; c < 10; ++c) {
                // The fixed start value and the wrap of unsigned arithmetic at 64 bits give the
                // same file for the same size on every run.
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                // The upper 53 bits fit a double exactly; divided by 2^53 they lie in [0, 1), so v
                // lies in [-10000, 10000). A field then has at most 10 characters, and ten of them
                // with 9 blanks and the newline need 110 of the 256 bytes of row.
                const double v = static_cast<double>(state >> 11) / 9007199254740992.0 * 20000.0 - 10000.0;
                n += std::snprintf(row + n, sizeof row - static_cast<std::size_t>(n), c ? " %.3f" : "%.3f", v);
            }
            // The newline takes the place of the terminating null, which fwrite does not need
            // because it gets the length.
            row[n++] = '\n';
            std::fwrite(row, 1, static_cast<std::size_t>(n), f);
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

int parse(const std::string& path)
{
    kvx::CLineSource source;
    if (!source.Open(path)) return 1;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string_view> tokens;
    std::string_view line;
    std::int64_t after = 0;
    double sum = 0.0;
    long values = 0;
    while (source.Next(line, after)) {
        if (!kvx::IsDataLine(line)) continue;
        kvx::SplitTokens(line, kvx::kBlankSeparators, tokens);
        for (auto t : tokens) {
            // A token that from_chars cannot convert leaves v at 0: it adds nothing to the sum but
            // still counts as a value.
            double v = 0.0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            sum += v;
            ++values;
        }
    }
    const double s = seconds(start);
    std::printf("parse limit: %.3f s, %.1f MB/s, %ld values (checksum %.3f)\n", s, source.Length() / 1e6 / s, values,
                sum);
    return 0;
}

int import(const std::string& path, const std::string& output)
{
    std::filesystem::remove(output);
    kvtest::Responder responder;
    responder.ExpectSaveFile(output);
    responder.ExpectModal("dialog", 4003, [](void*) -> std::intptr_t { return IDOK; });
    CKVFileUtil file;
    CRazIdiEngine engine(&file);
    std::string chosen;
    const auto start = std::chrono::steady_clock::now();
    const int done = engine.RunImport(path, IF_ASCII_XYZ, &chosen, nullptr);
    const double s = seconds(start);
    // The rate counts the bytes of the source text, not those of the survey written.
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf("import: %s in %.3f s, %.1f MB/s, peak resident %ld KiB\n", done ? "done" : "FAILED", s, mb / s,
                peakKiB());
    return done ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4) return generate(argv[2], std::atof(argv[3]));
    if (mode == "parse" && argc == 3) return parse(argv[2]);
    if (mode == "import" && argc == 4)
        return import(std::filesystem::absolute(argv[2]).string(), std::filesystem::absolute(argv[3]).string());
    std::fprintf(stderr, "usage: %s generate <file> <MB> | import <file> <out.kvt> | parse <file>\n", argv[0]);
    return 2;
}
