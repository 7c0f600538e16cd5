// Sort All by Channel and the row averaging on real sessions: the keys and orders handed to the session, what
// the sorted file holds, the refusals; the averaged values as computed doubles and the rows marked deleted.
#include <gtest/gtest.h>

#include "SortByChannelDlg.h"
#include "kv/lineops/LineOps.h"
#include "tool_fixture.h"

using lotest::M;
using lotest::Numeric;

namespace {

// V is different in all eight records, so after a sort its order alone tells which record went
// where. P repeats inside each line (1, 1, 2, 2, 1, then 3, 3, 3), which leaves ties for a second
// key to settle.
kvtest::SurveyFixture sortable()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 5}, {"L2", 3}};
    f.channels = {Numeric("K", 2, {3, 1, 2, 5, 4, 9, 7, 8}), Numeric("V", 1, {10, 20, 30, 40, 50, 60, 70, 80}),
                  lotest::Text("T", 2, {"e", "d", "c", "b", "a", "z", "y", "x"}),
                  Numeric("P", 5, {1, 1, 2, 2, 1, 3, 3, 3})};
    return f;
}

// The flags stand for clicks away from the dialog's starting state, so a default choice sorts both
// lines, ascending, by one key.
struct SortChoice {
    std::string first;
    bool descending = false;
    std::string second;  // empty: no "Then by"
    bool secondDescending = false;
    bool currentLine = false;
};

// The result can't tell a sort from a cancel or a refusal, since SortAllByChannel returns 1 for
// those too. Callers have to look at the data as well.
int runSort(CFileSession& s, const SortChoice& c, int line = 0, int channel = 0)
{
    kvtest::Responder r;
    r.ExpectDialog<CSortByChannelDlg>(IDD_SORT_BY_CHANNEL, [&](CSortByChannelDlg& d) -> std::intptr_t {
        EXPECT_FALSE(d.m_second.IsWindowEnabled());
        d.m_first.SetCurSel(d.m_first.FindStringExact(-1, c.first));
        if (c.descending) kvtest::ClickItem(&d, IDC_SB_DESCENDING);
        if (c.currentLine) kvtest::ClickItem(&d, IDC_SB_CURRENT_LINE);
        if (!c.second.empty()) {
            // The second combo is disabled until this click, so the box has to be ticked before
            // its channel is picked.
            kvtest::ClickItem(&d, IDC_SB_THEN_BY);
            EXPECT_TRUE(d.m_second.IsWindowEnabled());
            d.m_second.SetCurSel(d.m_second.FindStringExact(-1, c.second));
            if (c.secondDescending) kvtest::ClickItem(&d, IDC_SB_SECOND_DESCENDING);
        }
        return IDOK;
    });
    return SortAllByChannel(&s, line, channel, nullptr);
}

}  // namespace

TEST(SortAllByChannel, KeysOrdersAndScope)
{
    // The expected V values show that records move only within their own line. Ascending K in L1
    // is 1, 2, 3, 4, 5, found at V 20, 30, 10, 50, 40, and L2 follows with 70, 80, 60. With P
    // descending and then V descending, the P 2 records give 40, 30 and the P 1 records 50, 20,
    // 10.
    const struct {
        const char* what;
        SortChoice choice;
        std::vector<double> v;
    } cases[] = {
        {"ascending", {"K", false, "", false, false}, {20, 30, 10, 50, 40, 70, 80, 60}},
        {"descending then by V descending", {"P", true, "V", true, false}, {40, 30, 50, 20, 10, 80, 70, 60}},
        {"then by V ascending", {"P", false, "V", false, false}, {10, 20, 50, 30, 40, 60, 70, 80}},
        {"by a text channel", {"T", false, "", false, false}, {50, 40, 30, 20, 10, 80, 70, 60}},
        {"current line only", {"K", true, "", false, true}, {40, 50, 10, 30, 20, 60, 70, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lotest::Opened o(sortable());
        // The record with V 40 is marked deleted; its mark moves with it.
        o.s.MarkLocation(0, 3, 1);
        EXPECT_EQ(runSort(o.s, c.choice), 1);
        const std::vector<double> v = lotest::Values(o.s, 1);
        EXPECT_EQ(v, c.v);
        for (long k = 0; k < 5; ++k)
            EXPECT_EQ(o.s.IsLocMarkedToDelete(0, k) != 0, v[static_cast<std::size_t>(k)] == 40) << k;
    }
}

TEST(SortAllByChannel, RefusalsAndCancel)
{
    lotest::Opened o(sortable());
    {
        // "Then by" without its channel: the dialog stays open.
        kvtest::Responder r;
        r.ExpectDialog<CSortByChannelDlg>(IDD_SORT_BY_CHANNEL, [](CSortByChannelDlg& d) -> std::intptr_t {
            // The channel argument 1 preselects V, and the count of 4 shows that the text channel
            // T is offered as a key too.
            EXPECT_EQ(d.m_first.GetLBText(d.m_first.GetCurSel()), "V");
            EXPECT_EQ(d.m_first.GetCount(), 4);
            kvtest::ClickItem(&d, IDC_SB_THEN_BY);
            EXPECT_EQ(d.m_second.GetCurSel(), -1);
            // The inner responder has to exist before OK is clicked, because the message box comes
            // up during that click.
            kvtest::Responder inner;
            inner.Expect("Set Channel for the second order", IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_FALSE(d.KVEnded());
            // Off again: the second key loses its selection.
            d.m_second.SetCurSel(1);
            kvtest::ClickItem(&d, IDC_SB_THEN_BY);
            EXPECT_EQ(d.m_second.GetCurSel(), -1);
            return IDCANCEL;
        });
        EXPECT_EQ(SortAllByChannel(&o.s, 0, 1, nullptr), 1);
    }
    EXPECT_EQ(lotest::Values(o.s, 1), (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_FALSE(o.s.IsFileChanged());

    // Every channel deleted: nothing to sort by, ended as cancelled.
    for (int c = 0; c < 4; ++c) o.s.DeleteFileChannel(c, 1);
    // Only the message is expected here, not the dialog, as no channel is left to fill its list.
    kvtest::Responder r;
    r.Expect("There is no channel to sort by", IDOK);
    EXPECT_EQ(SortAllByChannel(&o.s, 0, 0, nullptr), 1);

    lotest::Opened ro(sortable(), true, "ro.kvt");
    kvtest::Responder rr;
    rr.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(SortAllByChannel(&ro.s, 0, 0, nullptr), 1);
    EXPECT_EQ(lotest::Values(ro.s, 1), (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST(AverageDataOfRows, MeanIntoTheFirstRowAndTheOthersDeleted)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 10}, {"L2", 3}};
    f.channels = {Numeric("G", 1, {0, 0, 0, 10, M, 14, 0, 0, 0, 0, 1, 0, 0}),
                  Numeric("All", 1, {0, 0, 0, 5, M, M, 0, 0, 0, 0, M, M, M}),
                  Numeric("Third", 1, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}),
                  Numeric("F", 0, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}),
                  Numeric("I", 2, {0, 0, 0, 7, 8, M, 0, 0, 0, 0, 0, 0, 0}),
                  lotest::Text("T", 3, std::vector<std::string>(13, "ab"))};
    lotest::Opened o(f);
    // Rows count from the start of the line. L1 has rows 0 to 9, so 12 and 40 fall outside it,
    // although 12 would be a valid index over the whole file. If row 12 were counted, the mean of
    // Third would be 2 / 4 instead of 1 / 3.
    long rows[] = {3, 4, 5, 12, 40};
    EXPECT_EQ(AverageDataOfRows(&o.s, 0, 5, rows), 1);
    const std::vector<double> g = lotest::Values(o.s, 0, 0);
    // The missing value is left out of the divisor as well as the sum: (10 + 14) / 2 = 12.
    EXPECT_EQ(g[3], 12.0);
    EXPECT_EQ(lotest::Values(o.s, 1, 0)[3], 5.0);  // the only present value
    // Comparing bits shows that the mean reaches a double channel without rounding through float
    // or text.
    EXPECT_TRUE(lotest::SameBits(lotest::Values(o.s, 2, 0)[3], 1.0 / 3.0));
    EXPECT_EQ(lotest::Values(o.s, 3, 0)[3], static_cast<double>(static_cast<float>(1.0 / 3.0)));
    EXPECT_EQ(lotest::Values(o.s, 4, 0)[3], 7.0);  // 7.5 into an int channel
    // Row 3 holds the means and stays unmarked. Rows 4 and 5 are only marked, so the line still
    // has ten locations.
    EXPECT_EQ(lotest::Deleted(o.s, 0), (std::vector<int>{0, 0, 0, 0, 1, 1, 0, 0, 0, 0}));
    // Rows past the end are ignored; the other line is untouched.
    EXPECT_EQ(lotest::Deleted(o.s, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(lotest::Values(o.s, 0, 1), (std::vector<double>{1, 0, 0}));

    // All selected values missing: the target keeps its value.
    long second[] = {0, 1, 2};
    EXPECT_EQ(AverageDataOfRows(&o.s, 1, 3, second), 1);
    EXPECT_EQ(lotest::Values(o.s, 1, 1), (std::vector<double>{M, M, M}));
    // Channels are averaged independently: G gets (1 + 0 + 0) / 3 from the same rows that gave All
    // nothing.
    EXPECT_TRUE(lotest::SameBits(lotest::Values(o.s, 0, 1)[0], 1.0 / 3.0));

    // A line past the last: 0, nothing changes.
    EXPECT_EQ(AverageDataOfRows(&o.s, 2, 3, second), 0);
    EXPECT_EQ(AverageDataOfRows(&o.s, -1, 3, second), 0);
    // With a count of 0 the null row list is accepted, and the call returns 1, unlike the 0 for a
    // bad line.
    EXPECT_EQ(AverageDataOfRows(&o.s, 0, 0, nullptr), 1);
}

TEST(AverageDataOfRows, ReadOnlySessionIsRefused)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    f.channels = {Numeric("G", 1, {1, 2, 3})};
    lotest::Opened ro(f, true);
    long rows[] = {0, 1};
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    // The refusal returns 0 here, while SortAllByChannel answers the same message with 1.
    EXPECT_EQ(AverageDataOfRows(&ro.s, 0, 2, rows), 0);
    EXPECT_EQ(lotest::Values(ro.s, 0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(lotest::Deleted(ro.s, 0), (std::vector<int>{0, 0, 0}));
}
