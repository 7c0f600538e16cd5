// Binary record files: the conversion of each read format to each output type, the dialog's refusals, and whole
// imports with their lines, fiducial channel, cut last record and status-bar texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/binary_import.h"
#include "kv/exchange/engine.h"
#include "kv/sys/folders.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/user_messages.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

// Copies the value in the machine's own byte order, which is therefore the order the reader is
// expected to use. T must be trivially copyable.
template <class T>
std::string bytes(T v)
{
    std::string s(sizeof(T), '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

// The element ConvertValue writes, read back as a double.
double converted(const std::string& in, int format, int type, int got = -1)
{
    unsigned char out[8] = {};
    // A got below zero means the whole value was read; a smaller count than the value's size
    // stands for a value cut by the end of the file. The result is the number of bytes written,
    // which the switch checks before it reads them back.
    const int n = CBinaryFileRead::ConvertValue(reinterpret_cast<const unsigned char*>(in.data()),
                                                got < 0 ? static_cast<int>(in.size()) : got, format, type, out);
    switch (type) {
    case DT_LONG: {
        EXPECT_EQ(n, 4);
        std::int32_t v;
        std::memcpy(&v, out, 4);
        return v;
    }
    case DT_SHORT: {
        EXPECT_EQ(n, 2);
        std::int16_t v;
        std::memcpy(&v, out, 2);
        return v;
    }
    case DT_FLOAT: {
        EXPECT_EQ(n, 4);
        float v;
        std::memcpy(&v, out, 4);
        return v;
    }
    case DT_DOUBLE: {
        EXPECT_EQ(n, 8);
        double v;
        std::memcpy(&v, out, 8);
        return v;
    }
    // A text type is not converted: no bytes are written, and the 0 returned here is what the
    // table expects for it.
    default: EXPECT_EQ(n, 0); return 0;
    }
}

// The dialog as a user fills it: columns by read button (0 int32, 1 int16, 2 float64, 3 float32), points per
// line, the fiducial box and frequency.
struct Settings {
    // Each entry is an index into readIds of fillDialog, one per column in file order.
    std::vector<int> reads;
    long perLine = 0;
    int fiducial = 0;
    int frequency = 1;
};

// Plays the user's steps by calling the handlers directly. The order counts: the number of columns
// is set first, then each column gets its read format, and the line and fiducial settings come
// last. IDOK is returned as the dialog's result.
std::intptr_t fillDialog(CBinaryImportDlg& dlg, const Settings& s)
{
    dlg.SetDlgItemInt(4028, static_cast<UINT>(s.reads.size()));
    dlg.OnSet();
    const int readIds[] = {4029, 4066, 4021, 4020};
    for (std::size_t i = 0; i < s.reads.size(); ++i) {
        // CheckDlgButton changes one button and sends no click, so the other three have to be
        // cleared here and OnReadFormat called by hand.
        for (int id : readIds) dlg.CheckDlgButton(id, id == readIds[s.reads[i]]);
        dlg.OnReadFormat();
        // Just row i may stay selected, otherwise OnSetForSelected would also give this format to
        // columns set earlier.
        for (int row = 0; row < dlg.m_list.GetItemCount(); ++row)
            dlg.m_list.SetItemState(row, row == static_cast<int>(i) ? LVIS_SELECTED : 0, LVIS_SELECTED);
        dlg.OnSetForSelected();
    }
    // With 0 the field is left as the dialog filled it; no zero is typed in.
    if (s.perLine) dlg.SetDlgItemInt(4033, static_cast<UINT>(s.perLine));
    dlg.CheckDlgButton(4040, s.fiducial);
    dlg.SetDlgItemInt(4041, static_cast<UINT>(s.frequency));
    return IDOK;
}

// The status texts are filled in after a failed import too, but lines, names and channels stay
// empty then.
struct Imported {
    int ok = 0;
    std::vector<std::string> lines, names;
    std::vector<std::vector<double>> channels;
    std::vector<std::string> status;
};

// Runs a whole import through the engine and returns what the saved file holds. The answers for
// the save dialog, the settings dialog and the optional warning must be in place before RunImport,
// which opens them while it runs.
Imported importBinary(const std::string& data, const Settings& s, const char* warning = nullptr)
{
    const std::string source = kvtest::WriteTestFile("records.bin", data);
    const std::string target = kvtest::TestPath("records.kvt");
    // Removes the result of an earlier import, so that the values read back can only come from
    // this one.
    fs::remove(target);
    kvtest::Responder responder;
    responder.ExpectSaveFile(target);
    responder.ExpectDialog<CBinaryImportDlg>(4004, [&](CBinaryImportDlg& dlg) { return fillDialog(dlg, s); });
    if (warning) responder.Expect(warning, IDOK);
    kvtest::RecordingTarget bar;
    // Has both message parameters kept as text, which the loop below joins into entries such as
    // "START 0".
    bar.TextParams(UM_STATUS_PROGRESS, true, true);
    CKVFileUtil file;
    std::string chosen;
    Imported r;
    r.ok = CRazIdiEngine(&file).RunImport(source, IF_BINARY_XYZ, &chosen, &bar);
    for (const auto& m : bar.Messages(UM_STATUS_PROGRESS)) r.status.push_back(m.wText + " " + m.lText);
    if (!r.ok) return r;
    const kvtest::ReadBack back = kvtest::ReadSurvey(target);
    EXPECT_TRUE(back.opened);
    r.lines = back.lines;
    r.names = back.names;
    r.channels = back.channels;
    return r;
}

// Records of two floats and a short: (i, i / 2, -i).
std::string records(int count)
{
    // Each record takes 4 + 4 + 2 = 10 bytes, which matches the read formats {3, 3, 1}.
    std::string s;
    for (int i = 0; i < count; ++i)
        s += bytes(static_cast<float>(i)) + bytes(static_cast<float>(i) / 2) + bytes(static_cast<std::int16_t>(-i));
    return s;
}
}  // namespace

TEST(BinaryImport, ConversionsKeepOnlyWhatTheTypeHolds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string in;
        int format;
        int type;
        double value;
    } cases[] = {
        {bytes(3.99), BRF_FLOAT64, DT_LONG, 3},
        {bytes(-3.99), BRF_FLOAT64, DT_LONG, -3},
        {bytes(std::int32_t{70000}), BRF_INT32, DT_SHORT, 32767},
        {bytes(std::int32_t{70000}), BRF_INT32, DT_LONG, 70000},
        {bytes(std::int32_t{-32768}), BRF_INT32, DT_SHORT, -32768},
        {bytes(std::int32_t{32767}), BRF_INT32, DT_SHORT, 32767},
        {bytes(std::int32_t{-70000}), BRF_INT32, DT_DOUBLE, -70000},
        {bytes(std::int32_t{16777217}), BRF_INT32, DT_FLOAT, 16777216},
        {bytes(1e30), BRF_FLOAT64, DT_LONG, 2147483647},
        {bytes(2147483647.0), BRF_FLOAT64, DT_LONG, 2147483647},
        {bytes(-2147483648.0), BRF_FLOAT64, DT_LONG, -2147483648.0},
        {bytes(-2147483649.0), BRF_FLOAT64, DT_LONG, 2147483647},
        {bytes(1e39), BRF_FLOAT64, DT_FLOAT, static_cast<double>(1e30f)},
        {bytes(0.1), BRF_FLOAT64, DT_FLOAT, static_cast<double>(0.1f)},
        {bytes(0.1), BRF_FLOAT64, DT_DOUBLE, 0.1},
        {bytes(nan), BRF_FLOAT64, DT_DOUBLE, 1e30},
        {bytes(std::numeric_limits<float>::infinity()), BRF_FLOAT32, DT_FLOAT, static_cast<double>(1e30f)},
        {bytes(static_cast<float>(nan)), BRF_FLOAT32, DT_SHORT, 32767},
        {bytes(2.5f), BRF_FLOAT32, DT_DOUBLE, 2.5},
        {bytes(-40000.5f), BRF_FLOAT32, DT_SHORT, 32767},
        {bytes(std::int16_t{-5}), BRF_INT16, DT_LONG, -5},
        {bytes(std::int16_t{-5}), BRF_INT16, DT_FLOAT, -5},
        {bytes(1.0), BRF_FLOAT64, DT_TEXT, 0},
    };
    // The comparison is exact, which is why the table passes 0.1 and 1e30 through float where the
    // output type is float.
    for (const auto& c : cases)
        EXPECT_EQ(converted(c.in, c.format, c.type), c.value) << c.format << " -> " << c.type << " of " << c.value;
    // A value cut by the end of the file, or not read at all, is missing in every type.
    for (int got : {0, 1, 3})
        for (auto [type, missing] : {std::pair{DT_LONG, 2147483647.0},
                                     {DT_SHORT, 32767.0},
                                     {DT_DOUBLE, 1e30},
                                     {DT_FLOAT, static_cast<double>(1e30f)}})
            EXPECT_EQ(converted(bytes(std::int32_t{-1}), BRF_INT32, type, got), missing) << got << " " << type;
}

TEST(BinaryImport, RecordsCutIntoLinesWithAFiducialChannel)
{
    // Lines of 50 cut the 120 records into 50, 50 and 20. The fiducial channel comes first and
    // shifts the data by one, so channels[2] is Ch2, where record 7 holds 7 / 2 = 3.5.
    const Imported r = importBinary(records(120), {{3, 3, 1}, 50, 1, 10});
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"LINE1:50", "LINE2:50", "LINE3:20"}));
    EXPECT_EQ(r.names, (std::vector<std::string>{"Fid", "Ch1", "Ch2", "Ch3"}));
    ASSERT_EQ(r.channels[0].size(), 120u);
    EXPECT_EQ(r.channels[0][0], 0);
    // A frequency of 10 gives steps of 0.1, held in single precision.
    EXPECT_EQ(r.channels[0][1], static_cast<double>(0.1f));
    // The fiducial runs on across line breaks: record 119 lies in LINE3 and still has 119 steps.
    // The expected value is one float product; a running sum of 0.1f could gather rounding errors
    // and fail the exact comparison.
    EXPECT_EQ(r.channels[0][119], static_cast<double>(119 * 0.1f));
    EXPECT_EQ(r.channels[2][7], 3.5);
    EXPECT_EQ(r.channels[3][119], -119);
    // START, the caption, a percentage that never falls (one text per column copied at the end), FINISH.
    ASSERT_GE(r.status.size(), 5u);
    EXPECT_EQ(r.status[0], "START 0");
    EXPECT_EQ(r.status[1], "Importing... 0");
    EXPECT_EQ(r.status.back(), "FINISH 0");
    int last = -1;
    // Leaves out START and FINISH, which carry no percentage. Starting last at -1 lets a first
    // value of 0 pass.
    for (std::size_t i = 1; i + 1 < r.status.size(); ++i) {
        ASSERT_EQ(r.status[i].rfind("Importing... ", 0), 0u) << r.status[i];
        // "Importing... " has 13 characters, and the number follows them.
        const int p = std::stoi(r.status[i].substr(13));
        EXPECT_GE(p, last) << i;
        last = p;
    }
    // The import must not leave any working files behind in the temporary folder.
    EXPECT_TRUE(fs::is_empty(KVUserKavrelTempFolder(true)));

    // Points per line left at 0 give one line of all records; without the fiducial box no Fid channel.
    const Imported one = importBinary(records(7), {{3, 3, 1}, 0, 0, 1});
    ASSERT_EQ(one.ok, 1);
    EXPECT_EQ(one.lines, (std::vector<std::string>{"LINE1:7"}));
    EXPECT_EQ(one.names.front(), "Ch1");
}

TEST(BinaryImport, ACutLastRecordGivesMissingValues)
{
    // Four bytes follow the 1200 of the whole records, just the first float of record 121. The
    // import warns, goes on, and counts the cut record, so LINE3 has 21 points.
    const Imported r = importBinary(records(120) + bytes(2.5f), {{3, 3, 1}, 50, 0, 1}, "File has unknown format");
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"LINE1:50", "LINE2:50", "LINE3:21"}));
    EXPECT_EQ(r.channels[0][120], 2.5);
    EXPECT_EQ(r.channels[1][120], 1e30);
    // The column read as a short also reads back its missing value as 1e30, not as 32767.
    EXPECT_EQ(r.channels[2][120], 1e30);
    EXPECT_EQ(r.channels[2][119], -119);
}

TEST(BinaryImport, DialogRefusalsAndStatusAfterAFailure)
{
    const std::string source = kvtest::WriteTestFile("records.bin", records(10));
    struct Case {
        const char* message;
        // Spoils one setting of a dialog that has been filled in correctly, so that the refusal
        // can only come from that setting.
        std::function<void(CBinaryImportDlg&)> change;
    } cases[] = {
        {"Set Number of points in a line",
         [](CBinaryImportDlg& d) {
             d.SetDlgItemInt(4033, 0);
         }},
        {"Check settings for data column",
         [](CBinaryImportDlg& d) {
             (*d.columns)[1].name.clear();
         }},
        {"Set the Sampling Frequency",
         [](CBinaryImportDlg& d) {
             // The fiducial box is ticked in these settings, so a frequency is needed.
             d.SetDlgItemInt(4041, 0);
         }},
    };
    for (const auto& c : cases) {
        kvtest::Responder responder;
        responder.ExpectDialog<CBinaryImportDlg>(4004, [&](CBinaryImportDlg& dlg) -> std::intptr_t {
            fillDialog(dlg, {{3, 3}, 5, 1, 1});
            // Continue is open only when every column has a name and a read format.
            EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
            c.change(dlg);
            dlg.OnOK();
            // OnOK has shown its message by now; the handler then ends the dialog with IDCANCEL,
            // and Import returns 0.
            return IDCANCEL;
        });
        responder.Expect(c.message, IDOK);
        CBinaryFileRead reader;
        reader.source = source;
        CKVFileUtil file;
        EXPECT_EQ(reader.Import(&file, nullptr), 0) << c.message;
        // The return value would be 0 after a plain cancel as well, so this check is what proves
        // that the message appeared.
        EXPECT_TRUE(responder.Done()) << c.message;
    }
    {
        kvtest::Responder responder;
        responder.ExpectDialog<CBinaryImportDlg>(4004, [&](CBinaryImportDlg& dlg) -> std::intptr_t {
            dlg.SetDlgItemInt(4028, 2);
            dlg.OnSet();
            // The columns exist but have no read format yet, so Continue stays closed and no
            // records are counted.
            EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
            EXPECT_EQ(dlg.m_records, 0);
            return IDCANCEL;
        });
        CBinaryFileRead reader;
        reader.source = source;
        CKVFileUtil file;
        EXPECT_EQ(reader.Import(&file, nullptr), 0);
    }
    // A source that cannot be opened.
    {
        kvtest::Responder responder;
        // No answer for a settings dialog is prepared: the message is all that is expected for a
        // source that does not open.
        responder.Expect("File could not be open", IDOK);
        CBinaryFileRead reader;
        reader.source = kvtest::TestPath("missing.bin");
        CKVFileUtil file;
        EXPECT_EQ(reader.Import(&file, nullptr), 0);
    }
    // A failure after START still ends the status bar.
    CBinaryFileRead reader;
    // The settings go straight into the reader's members, since ImportWithSettings is called
    // without the dialog that would fill them.
    reader.source = source;
    reader.columns = {{"a", "", DT_FLOAT, 1, "", BRF_FLOAT32}};
    reader.records = 10;
    reader.perLine = 10;
    CKVFileUtil out;
    ASSERT_EQ(out.SetFileName(kvtest::TestPath("out.kvt"), SVY_CREATE, nullptr), 1);
    kvtest::RecordingTarget bar;
    bar.TextParams(UM_STATUS_PROGRESS, true, true);
    EXPECT_EQ(reader.ImportWithSettings(&out, &bar), 0);
    out.CloseCurFile();
    const auto messages = bar.Messages(UM_STATUS_PROGRESS);
    // Calling front or back on an empty vector is undefined, so the test must stop here if no
    // message arrived.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().wText, "START");
    EXPECT_EQ(messages.back().wText, "FINISH");
}
