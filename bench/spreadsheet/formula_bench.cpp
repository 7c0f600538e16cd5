// The formula calculator's Apply over a large line, run by hand (offscreen):
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_formula [folder for the survey file] [locations]
// One line of 10^7 double locations with the channels A, B and the target T. For "A*2+SIN(B)" and
// "A*ROW/1000+FROW" the rows of the line are computed and written into T on a warm work copy, from reading the
// input channels to the written target (the undo record apart: its time and memory are reported on their own).
// Beside it numpy (/usr/bin/python3) reads the same channel blocks with numpy.fromfile at their offsets,
// evaluates the formula (numpy.sin, numpy.arange for ROW and FROW) and writes the result into the target's
// block. Each side: median of five runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FormulaCalculatorDlg.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/testing/survey_fixture.h"
#include "open_sheet.h"

namespace {
double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const long kRows = argc > 2 ? std::atol(argv[2]) : 10000000;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    kvtest::SurveyFixture f;
    f.lines = {{"L1", kRows}};
    for (const char* name : {"A", "B", "T"}) {
        kvtest::FixtureChannel c;
        c.name = name;
        c.dataType = 1;
        c.values.resize(kRows);
        for (long k = 0; k < kRows; ++k) c.values[k] = std::sin(k * 0.001 + name[0]) * 1000.0;
        f.channels.push_back(c);
    }
    const std::string survey = f.Write(folder + "/formula-bench.kvt");

    kvbench::OpenSheet sheet;
    if (!sheet.Open(survey)) return 2;
    CFileSession* session = sheet.session;
    CKVSpreadSheetView& view = sheet.view;
    CFormulaCalculatorDlg calc(&view);
    if (!calc.Create(IDD_FORMULA_CALCULATOR, nullptr)) return 2;
    // A warm work copy: every block read once.
    for (int c = 0; c < 3; ++c) {
        long n = 0;
        double* values = nullptr;
        session->FillDblArrTotalChanData(c, n, values, 0, 0);
        delete[] values;
    }

    bool met = true;
    for (const char* formula : {"A*2+SIN(B)", "A*ROW/1000+FROW"}) {
        calc.FillResultColumns();
        calc.SelectResultColumn(3);
        calc.SetDlgItemText(IDC_FC_FORMULA, formula);
        calc.SetDlgItemText(IDC_FC_FROM, "1");
        calc.SetDlgItemText(IDC_FC_TO, std::to_string(kRows));
        calc.OnCheckFormula();
        if (calc.m_checkFailed) {
            std::printf("%s: check failed: %s\n", formula, calc.m_result.c_str());
            return 2;
        }
        std::vector<double> ours;
        for (int run = 0; run < 5; ++run) {
            std::printf("  run %d\n", run);
            long done = 0;
            calc.m_failedRows.clear();
            const auto t = std::chrono::steady_clock::now();
            calc.ComputeRows(0, 3, 1, kRows, kRows, done);
            ours.push_back(seconds(t));
        }
        auto t = std::chrono::steady_clock::now();
        const KVUndoInfo record = calc.BuildUndoRecord({0}, {1}, {kRows}, 0, 3);
        const double recordTime = seconds(t);
        double bytes = 0;
        for (const std::string& text : record.cellValue[0])
            bytes += sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 : 0);

        const std::string expression = std::string(formula) == "A*2+SIN(B)" ? "a*2+np.sin(b)" : "a*row/1000+row";
        const std::string python = "/usr/bin/python3 -c \"import time,numpy as np\n"
                                   "n=" +
                                   std::to_string(kRows) +
                                   "\ntimes=[]\n"
                                   "for run in range(5):\n"
                                   " t=time.perf_counter()\n"
                                   " a=np.fromfile('" +
                                   survey + "',dtype='<f8',count=n,offset=" + std::to_string(f.BlockStart(0)) +
                                   ")\n"
                                   " b=np.fromfile('" +
                                   survey + "',dtype='<f8',count=n,offset=" + std::to_string(f.BlockStart(1)) +
                                   ")\n"
                                   " row=np.arange(1,n+1,dtype=np.float64)\n"
                                   " r=" +
                                   expression +
                                   "\n"
                                   " with open('" +
                                   survey +
                                   "','r+b') as out:\n"
                                   "  out.seek(" +
                                   std::to_string(f.BlockStart(2)) +
                                   ")\n"
                                   "  out.write(r.tobytes())\n"
                                   " times.append(time.perf_counter()-t)\n"
                                   "times.sort()\nprint(times[2])\"";
        double numpy = -1;
        if (FILE* pipe = popen(python.c_str(), "r")) {
            if (std::fscanf(pipe, "%lf", &numpy) != 1) numpy = -1;
            pclose(pipe);
        }
        const double mine = median(ours);
        std::printf("%-16s ours %.3f s, numpy %.3f s, ratio %.2f; undo record %.3f s, about %.0f MB; failed rows %zu\n",
                    formula, mine, numpy, numpy > 0 ? mine / numpy : 0.0, recordTime, bytes / 1e6,
                    calc.m_failedRows.size());
        met = met && numpy > 0 && mine <= 4 * numpy;
    }
    calc.DestroyWindow();
    view.m_document = nullptr;
    std::printf("goal (within 4x of numpy): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
