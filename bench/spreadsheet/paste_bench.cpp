// Paste into the spreadsheet over a large line, run by hand (offscreen):
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_ss_paste [folder for the files]
// One double line of 10^6 locations and two channels of full-precision values; a text of 10^6 lines of two
// tab-separated numbers is pasted from the first location, then undone. Beside it, in the same run, pandas reads
// the same text (read_csv, tab-separated, no header) with /usr/bin/python3. The record's time and its memory on
// the heap are reported apart.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>

#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/spreadsheet/SSClipboard.h"
#include "kv/testing/survey_fixture.h"
#include "open_sheet.h"

namespace {
double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    constexpr long kRows = 1000000;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", kRows}};
    for (const char* name : {"A", "B"}) {
        kvtest::FixtureChannel c;
        c.name = name;
        c.dataType = 1;
        // Values of full precision, so that the undo record holds texts of every digit.
        c.values.resize(kRows);
        for (long k = 0; k < kRows; ++k) c.values[static_cast<std::size_t>(k)] = k * 0.37 + 0.123456789;
        f.channels.push_back(c);
    }
    const std::string survey = f.Write(folder + "/paste-bench.kvt");
    std::string text;
    text.reserve(kRows * 40);
    char cell[64];
    for (long k = 0; k < kRows; ++k) {
        std::snprintf(cell, sizeof cell, "%.17g\t%.17g\n", k * 0.001 + 0.1, k * -0.5 + 1e-7);
        text += cell;
    }
    const std::string textPath = folder + "/paste-bench.txt";
    std::ofstream(textPath, std::ios::binary) << text;

    kvbench::OpenSheet sheet;
    if (!sheet.Open(survey)) return 2;
    CFileSession* session = sheet.session;
    CKVSpreadSheetDoc& doc = sheet.doc;
    CKVSpreadSheetView& view = sheet.view;
    session->SetDisplayCurrentChannel(0);
    session->prevLocation = session->currentLocation = 0;

    std::vector<long> locations(kRows);
    for (long k = 0; k < kRows; ++k) locations[k] = k;
    // The heap in use, blocks of their own mapping included.
    auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const std::size_t heapBefore = heap();
    auto t = std::chrono::steady_clock::now();
    doc.RecordStoredTexts(0, 0, 0, 0, locations, {1});
    const double record = seconds(t);
    const double recordMB = static_cast<double>(heap() - heapBefore) / 1e6;
    session->RemoveUndoInfo(0);
    t = std::chrono::steady_clock::now();
    const KVPastePlan plan = KVPlanPaste(text, 0, 1, kRows, 0, 2);
    const double planning = seconds(t);
    t = std::chrono::steady_clock::now();
    view.PasteText(text);
    const double paste = seconds(t);
    t = std::chrono::steady_clock::now();
    view.OnUndo(0, 0);
    const double undo = seconds(t);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17g", (kRows - 1) * 0.37 + 0.123456789);
    const bool restored = doc.GetStoredCellText(0, 0, kRows - 1) == expected &&
                          doc.GetStoredCellText(0, 1, kRows - 1) == expected;
    view.m_document = nullptr;

    const std::string python = "/usr/bin/python3 -c \"import time,pandas;t=time.perf_counter();"
                               "pandas.read_csv('" +
                               textPath +
                               "',sep='\\t',header=None);"
                               "print(time.perf_counter()-t)\"";
    double pandas = -1;
    if (FILE* pipe = popen(python.c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &pandas) != 1) pandas = -1;
        pclose(pipe);
    }
    std::printf("planning alone %.3f s (%zu columns)\n", planning, plan.table.size());
    std::printf("paste %.3f s (record alone %.3f s, %.0f MB on the heap), undo %.3f s, pandas.read_csv %.3f s, "
                "ratio %.2f, restored %s\n",
                paste, record, recordMB, undo, pandas, pandas > 0 ? paste / pandas : 0.0, restored ? "yes" : "NO");
    const bool met = restored && pandas > 0 && paste <= 4 * pandas;
    std::printf("goal (paste within 4x of pandas): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
