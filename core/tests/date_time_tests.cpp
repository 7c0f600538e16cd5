// Dates, times and degrees between text and numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "kv/core/KVDateTime.h"

namespace {

// Holds one line of the calendar script's output. The six texts stand in template order, so
// texts[t] is the day as template t writes it, and daysInYear is the divisor that dateValue needs.
struct Day {
    int year, dayOfYear, daysInYear;
    long ordinal;
    std::string texts[6];
};

// Every day of 1951 to 2049, as Python's calendar knows them.
std::vector<Day> oracleDays()
{
    std::vector<Day> days;
    // Both macros are string literals, joined at compile time into one shell command. When the
    // pipe can't be opened the list stays empty, and the size check in the test reports it.
    FILE* p = popen(KV_PYTHON " " KV_DATE_ORACLE, "r");
    if (!p) return days;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        Day d;
        in >> d.year >> d.dayOfYear >> d.daysInYear >> d.ordinal;
        for (auto& t : d.texts) in >> t;
        // A line that doesn't yield all ten fields is dropped here without a message; it shows up
        // later as a wrong number of days.
        if (in) days.push_back(d);
    }
    pclose(p);
    return days;
}

// A date is the year plus the day of the year over the length of that year, so 3 May 2009 is 2009
// + 123/365. The last day gives a full 1: 31 December 2009 is 2009 + 365/365 = 2010.0, and 1
// January 2010 is the first value above that.
double dateValue(int year, int day, int days)
{
    return static_cast<double>(year) + static_cast<double>(day) / days;
}

}  // namespace

TEST(DateTime, EveryDayFrom1951To2049RoundTripsInEveryTemplate)
{
    const std::vector<Day> days = oracleDays();
    // 99 years of 365 days make 36135, and the 25 leap years from 1952 to 2048 bring that to
    // 36160. It has to be an ASSERT because days[0] is read below.
    ASSERT_EQ(days.size(), 36160u);
    CKVDateTime dt;
    int failures = 0;
    for (const Day& d : days) {
        const double value = dateValue(d.year, d.dayOfYear, d.daysInYear);
        // Ten failures end the template checks, so that one broken rule doesn't print thousands of
        // lines.
        for (int t = 0; t < 6 && failures < 10; ++t) {
            std::string text;
            double back = 0;
            // The number must come back bit for bit, not just close. Templates with a two-digit
            // year can do this because the range holds no two years with the same last two digits:
            // 51 to 99 mean 1951 to 1999, and 00 to 49 mean 2000 to 2049.
            if (dt.GetStringDate(value, t, text) != 1 || text != d.texts[t] ||
                dt.GetDoubleDate(d.texts[t], t, back) != 1 || back != value) {
                ADD_FAILURE() << d.texts[0] << " template " << t << ": " << text << " " << back;
                ++failures;
            }
        }
        // Days between dates, across years too.
        if (dt.GetDateDifference(value, dateValue(days[0].year, 1, days[0].daysInYear)) !=
            d.ordinal - days[0].ordinal) {
            ADD_FAILURE() << "difference to " << d.texts[0];
            ++failures;
        }
    }
    // Samples pairs 301 days apart, many of them across a new year, with starting days 97 apart.
    // Near the end of the list the later day is held at the last one, which shortens the distance.
    for (std::size_t k = 1; k < days.size(); k += 97) {
        const Day &a = days[k - 1], &b = days[k + 300 < days.size() ? k + 300 : days.size() - 1];
        EXPECT_EQ(dt.GetDateDifference(dateValue(b.year, b.dayOfYear, b.daysInYear),
                                       dateValue(a.year, a.dayOfYear, a.daysInYear)),
                  b.ordinal - a.ordinal)
            << a.texts[0] << " to " << b.texts[0];
    }
}

TEST(DateTime, DatesFromText)
{
    CKVDateTime dt;
    struct Case {
        std::string text;
        int templateNumber;
        int result;
        double value;
    } cases[] = {
        {"09/05/03", 1, 1, 2009 + 123.0 / 365},
        {"51/05/03", 1, 1, 1951 + 123.0 / 365},
        {"2009/02/29", 0, 0, 1e30},
        {"2008/02/29", 0, 1, 2008 + 60.0 / 366},
        {"2009/13/01", 0, 0, 1e30},
        {"10000/01/01", 0, 0, 1e30},
        {"2009/5/3", 0, 1, 2009 + 123.0 / 365},
        {"2009/5/03", 0, 1, 2009 + 123.0 / 365},
        {"", 0, 0, 1e30},
        {"2009/00/10", 0, 0, 1e30},
        {"2009/04/31", 0, 0, 1e30},
        {"2009/04/00", 0, 0, 1e30},
        {"1900/02/29", 0, 0, 1e30},
        {"2000/02/29", 0, 1, 2000 + 60.0 / 366},
        {"31/12/2009", 2, 1, 2010.0},
        {"12/31/09", 5, 1, 2010.0},
        {"2009/05/03", 6, 0, 1e30},
        {"2009/05/03", -1, 0, 1e30},
        {"02009/05/03", 0, 1, 2009 + 123.0 / 365},
        {"2009/05/03xyz", 0, 1, 2009 + 123.0 / 365},
        // A field longer than the template's gives up leading zeros only: 1949 is not read as 49, that is 2049.
        {"1949/05/03", 1, 0, 1e30},
        {"123/05/2009", 2, 0, 1e30},
        {"009/05/03", 1, 1, 2009 + 123.0 / 365},
    };
    for (const auto& c : cases) {
        // Starting from 0 proves that a refused text really sets the value to 1e30 rather than
        // leaving it alone.
        double v = 0;
        EXPECT_EQ(dt.GetDoubleDate(c.text, c.templateNumber, v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // The check is stricter than the reading: "2009/5/3" is read as a date above but fails here,
    // as its last field is one digit short. Short fields before the last one pass.
    EXPECT_EQ(dt.CheckTemplateDate("2009/5/3", 0), 0);
    EXPECT_EQ(dt.CheckTemplateDate("2009/5/03", 0), 1);
    EXPECT_EQ(dt.CheckTemplateDate("3/5/09", 3), 1);
    EXPECT_EQ(dt.CheckTemplateDate("2009-05-03", 0), 0);
    EXPECT_EQ(dt.CheckTemplateDate("2009/05/03", 6), 0);
}

TEST(DateTime, DatesAsText)
{
    CKVDateTime dt;
    const char* want[] = {"2009/05/03", "09/05/03", "03/05/2009", "03/05/09", "05/03/2009", "05/03/09"};
    for (int t = 0; t < 6; ++t) {
        std::string text;
        EXPECT_EQ(dt.GetStringDate(2009 + 123.0 / 365, t, text), 1);
        EXPECT_EQ(text, want[t]);
    }
    std::string text;
    // An unknown template still answers 1 and shows itself only by the "*", whereas a bad value,
    // as in the loop below, answers 0 with the same text.
    EXPECT_EQ(dt.GetStringDate(2009 + 123.0 / 365, 7, text), 1);
    EXPECT_EQ(text, "*");
    EXPECT_EQ(dt.GetStringDate(5.5 + 0.0 / 365, 1, text), 1);  // years below 1000 keep four digits for YY
    // Half of 365 is 182.5, which is taken as day 183, and that is 2 July.
    EXPECT_EQ(text, "05/07/02");
    for (double bad : {1e30, -3.0, 10000.5, std::nan(""), 0.0}) {
        EXPECT_EQ(dt.GetStringDate(bad, 0, text), 0) << bad;
        EXPECT_EQ(text, "*");
    }
    // A whole number is the last day of the year before.
    EXPECT_EQ(dt.GetStringDate(2010.0, 0, text), 1);
    EXPECT_EQ(text, "2009/12/31");
}

TEST(DateTime, Times)
{
    CKVDateTime dt;
    // Times are hours with a fraction. Minute 60 is still accepted and carries into the hour,
    // while 61 is refused. An empty text is midnight with result 1, unlike an empty date, and a
    // template without decimals drops the fraction of the seconds.
    struct Parse {
        std::string text;
        int templateNumber, decimals, result;
        double value;
    } parses[] = {
        {"12:30", 0, 0, 1, 12.5},
        {"12:60:00", 1, 0, 1, 13.0},
        {"24:00:00", 1, 0, 0, 1e30},
        {"", 1, 0, 1, 0},
        {"1:5:30", 1, 0, 1, 1 + 5 / 60.0 + 30 / 3600.0},
        {"12:30:15.5", 2, 1, 1, 12.5 + 15.5 / 3600},
        {"12:30:15.25", 2, 2, 1, 12.5 + 15.25 / 3600},
        {"12:30:61", 1, 0, 0, 1e30},
        {"12:61", 0, 0, 0, 1e30},
        {"12:30", 3, 0, 0, 1e30},
        {"123:05", 0, 0, 0, 1e30},
        {"12:30:15.5", 1, 0, 1, 12.5 + 15 / 3600.0},
    };
    for (const auto& c : parses) {
        double v = 0;
        EXPECT_EQ(dt.GetDoubleTime(c.text, c.templateNumber, c.decimals, v), c.result) << c.text;
        EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    }
    // Without decimals, 23:59:59.6 rounds up through minute and hour to "24:00:00", although the
    // value 24.0 itself is refused.
    struct Format {
        double value;
        int templateNumber, decimals, result;
        std::string text;
    } formats[] = {
        {12.5, 0, 0, 1, "12:30"},
        {12.5, 1, 0, 1, "12:30:00"},
        {12.5, 2, 1, 1, "12:30:00.0"},
        {23 + 59 / 60.0 + 59.6 / 3600, 1, 0, 1, "24:00:00"},
        {1 + 1 / 60.0, 0, 0, 1, "01:01"},
        {9 + 5 / 60.0 + 7.25 / 3600, 2, 2, 1, "09:05:07.25"},
        {10 + 59.96 / 3600, 2, 1, 1, "10:00:60.0"},  // the fixed decimals carry nothing
        {24.0, 0, 0, 0, "*"},
        {-0.5, 1, 0, 0, "*"},
        {1e30, 1, 0, 0, "*"},
        {12.5, 3, 0, 0, "*"},
    };
    for (const auto& c : formats) {
        std::string text;
        EXPECT_EQ(dt.GetStringTime(c.value, c.templateNumber, c.decimals, text), c.result) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    // Every second of a day round trips.
    for (int s = 0; s < 86400; ++s) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
        double v = 0;
        std::string back;
        ASSERT_EQ(dt.GetDoubleTime(text, 1, 0, v), 1) << text;
        ASSERT_EQ(dt.GetStringTime(v, 1, 0, back), 1) << text;
        ASSERT_EQ(back, text);
        ASSERT_EQ(dt.GetStringTime(v, 0, 0, back), 1);
        // The first five characters are HH:MM. Template 0 therefore has to cut the seconds, not
        // round them: 12:30:59 stays "12:30".
        ASSERT_EQ(back, std::string(text, 5));
    }
    EXPECT_EQ(dt.CheckTemplateTime("1:5:30", 1), 1);
    EXPECT_EQ(dt.CheckTemplateTime("12:30:00.125", 2), 1);
    EXPECT_EQ(dt.CheckTemplateTime("12:30:00", 2), 0);
    EXPECT_EQ(dt.CheckTemplateTime("12.30", 0), 0);
    EXPECT_EQ(dt.CheckTemplateTime("12:30", 3), 0);
}

TEST(DateTime, TemplatesAndDifferences)
{
    CKVDateTime dt;
    EXPECT_EQ(dt.GetTemplateString(DF_TIME, 2, 3), "HH:MM:SS.SSS");
    // The fraction keeps at least one digit even when 0 decimals are asked for, and a template
    // without a fraction ignores the number.
    EXPECT_EQ(dt.GetTemplateString(DF_TIME, 2, 0), "HH:MM:SS.S");
    EXPECT_EQ(dt.GetTemplateString(DF_TIME, 1, 3), "HH:MM:SS");
    EXPECT_EQ(dt.GetTemplateString(DF_DATE, 4, 2), "MM/DD/YYYY");
    EXPECT_EQ(dt.GetTemplateString(DF_FIXED, 0, 0), "");
    EXPECT_EQ(dt.GetTemplateString(DF_DATE, 6, 0), "");
    // The entry already in the list shows that the names are appended: one and six make seven. The
    // numbers start at 0 regardless, so numbers[5] belongs to names[6].
    std::vector<std::string> names = {"before"};
    int* numbers = nullptr;
    dt.GetImportDateTemplate(names, numbers);
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[1], "YYYY/MM/DD");
    EXPECT_EQ(names[6], "MM/DD/YY");
    EXPECT_EQ(numbers[5], 5);
    // The array belongs to the caller and must go before the next call overwrites the pointer.
    delete[] numbers;
    names.clear();
    dt.GetImportTimeTemplate(names, numbers);
    EXPECT_EQ(names, (std::vector<std::string>{"HH:MM", "HH:MM:SS", "HH:MM:SS.S"}));
    EXPECT_EQ(numbers[2], 2);
    delete[] numbers;

    EXPECT_EQ(dt.DateCompare(2009.9, 2010.1), -1);
    EXPECT_EQ(dt.DateCompare(2010.5, 2010.1), 1);
    EXPECT_EQ(dt.DateCompare(2010.5, 2010.5), 0);
    // Centuries that are not leap years: the same year and across years.
    struct Diff {
        // The order of the two dates doesn't matter, as the result has no sign. From 1899 to 1901
        // it is 365 + 365 = 730; counting 1900 as a leap year would give 731. A missing date gives
        // 0, the same as two equal dates.
        double a, b;
        int days;
    } diffs[] = {
        {1900 + 1 / 365.0, 1900 + 364 / 365.0, 363},
        {2100 + 364 / 365.0, 2100 + 1 / 365.0, 363},
        {1899 + 152 / 365.0, 1901 + 152 / 365.0, 730},
        {2000 + 1 / 366.0, 2000 + 366 / 366.0, 365},
        {2009.5, 2009.5, 0},
        {1e30, 2009.5, 0},
    };
    for (const auto& d : diffs) EXPECT_EQ(dt.GetDateDifference(d.a, d.b), d.days) << d.a << " " << d.b;
    const double may3 = 2009 + 123.0 / 365, may4 = 2009 + 124.0 / 365, may6 = 2009 + 126.0 / 365;
    EXPECT_DOUBLE_EQ(dt.GetTimeDifference(may3, may3, 10, 12.5), 2.5);
    EXPECT_DOUBLE_EQ(dt.GetTimeDifference(may3, may3, 12.5, 10), -2.5);
    // 22:00 to 01:00 on the next day is 1 + 24 - 22 = 3 hours.
    EXPECT_DOUBLE_EQ(dt.GetTimeDifference(may3, may4, 22, 1), 3);
    // On a single date the sign follows the order of the arguments, but here the later date comes
    // first and the result is still positive: 72 - 21 = 51 hours.
    EXPECT_DOUBLE_EQ(dt.GetTimeDifference(may6, may3, 1, 22), 3 * 24 - 21);
}

TEST(Geographic, DegreesBetweenTextAndNumber)
{
    CKVGeographic g;
    // The sign covers the whole angle, so "-0.30.00" is -0.5 even though its degrees are zero.
    // Missing fields count as 0, and of several fraction fields the last one counts. A fraction
    // too long for 64 bits stops at 9223372036854775807 but is still divided by ten to the power
    // of its 23 digits.
    struct Parse {
        std::string text;
        int templateNumber, result;
        double value;
        int decimals;
    } parses[] = {
        {"45.30.45.125", 0, 1, 45 + 30 / 60.0 + 45.125 / 3600, 3},
        {"-0.30.00", 0, 1, -0.5, 0},
        {"-12.15", 0, 1, -12.25, 0},
        {"", 0, 1, 0, 0},
        {"45.30.45.1.25", 0, 1, 45 + 30 / 60.0 + 45.25 / 3600, 2},
        {"45.30.45", 1, 0, 1e30, 0},
        {"abc", 0, 1, 0, 0},
        {"...", 0, 1, 0, 0},
        {"1.2.3.99999999999999999999999", 0, 1, 1 + 2 / 60.0 + (3 + 9223372036854775807.0 / 1e23) / 3600, 23},
    };
    for (const auto& c : parses) {
        double v = 0;
        int decimals = -1;
        EXPECT_EQ(g.GetDoubleData(c.text, c.templateNumber, v, decimals), c.result) << c.text;
        EXPECT_NEAR(v, c.value, 1e-12) << c.text;
        EXPECT_EQ(decimals, c.decimals) << c.text;
    }
    // Whole turns are taken off, so 370.25 is written as 10 degrees. Rounded seconds carry even
    // with decimals, unlike those of times: 59.9996 at three decimals becomes the next full
    // minute.
    struct Format {
        double value;
        int decimals;
        std::string text;
    } formats[] = {
        {45.5125, 3, "45.30.45.000"},
        {-0.5, 0, "-0.30.00"},
        {370.25, 0, "10.15.00"},
        {-45.25, 1, "-45.15.00.0"},
        {1 + 1 / 60.0, 0, "1.01.00"},
        {2.999999, 0, "3.00.00"},
        {10 + 59.9996 / 3600, 3, "10.01.00.000"},
        {7.5 + 5 / 3600.0, 2, "7.30.05.00"},
    };
    for (const auto& c : formats) {
        std::string text;
        EXPECT_EQ(g.GetString(c.value, 0, c.decimals, text), 1);
        EXPECT_EQ(text, c.text) << c.value;
    }
    std::vector<std::string> names;
    int* numbers = nullptr;
    g.GetImportGeographTemplate(names, numbers);
    EXPECT_EQ(names, std::vector<std::string>{"DD.MM.SS.SSS"});
    EXPECT_EQ(numbers[0], 0);
    delete[] numbers;
}

TEST(DateTime, GarbageTextsAreRefusedOrReadWithoutHarm)
{
    CKVDateTime dt;
    CKVGeographic g;
    const std::string garbage[] = {"////",  "ab/cd/ef",       "2009/05/03/07/09",   std::string(5000, '9'),
                                   ":::::", "99999999999:99", "\xff\xfe/\x01",      "-",
                                   ".",     "1e30",           std::string(300, '/')};
    for (const auto& text : garbage) {
        // Runs from one below to one above the six date templates; for times, 3 to 6 are unknown
        // as well.
        for (int t = -1; t < 7; ++t) {
            double v = 0;
            const int r = dt.GetDoubleDate(text, t, v);
            // The bound lies above 10000 because 31 December 9999 has the value 10000.0.
            EXPECT_TRUE((r == 0 && v == 1e30) || (r == 1 && v >= 0 && v < 10001)) << text << " " << t;
            const int s = dt.GetDoubleTime(text, t, 40, v);
            EXPECT_TRUE((s == 0 && v == 1e30) || (s == 1 && v >= 0 && v < 25)) << text << " " << t;
            dt.CheckTemplateDate(text, t);
            dt.CheckTemplateTime(text, t);
        }
        double v = 0;
        int decimals = 0;
        // Degrees don't refuse garbage: what can't be read counts as 0, and even 5000 nines must
        // end in a finite number.
        EXPECT_EQ(g.GetDoubleData(text, 0, v, decimals), 1);
        EXPECT_TRUE(std::isfinite(v)) << text;
    }
    std::string text;
    EXPECT_EQ(g.GetString(1e300, 2000000000, 2000000000, text), 1);
    EXPECT_EQ(dt.GetStringTime(12.5, 2, 2000000000, text), 1);
    // "HH:MM:SS." is 9 characters and the decimals are held at 15, so a huge request doesn't
    // become a huge text.
    EXPECT_EQ(dt.GetTemplateString(DF_TIME, 2, 2000000000).size(), 9u + 15u);
}
