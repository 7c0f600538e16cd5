/*
 * Builds the bytes of a small survey file from lines and channels that a test fills in, and can
 * write them to disk. Header() makes the text part, and Bytes() adds one binary block per channel,
 * in channel order, with each value turned into raw bytes by EncodeValue(). DataStart() and
 * BlockStart() work out offsets from the same header text and element sizes. The line counts set
 * how many elements a block holds, whatever the length of a channel's own list.
 */
#include "kv/testing/survey_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kvtest {

long SurveyFixture::TotalLocations() const
{
    long t = 0;
    for (const auto& l : lines) t += l.count;
    return t;
}

// Bytes in one element. For type 4 that is a single character, which BlockStart() multiplies by
// the width; an unknown type gives 0 and so adds nothing to an offset.
int SurveyFixture::ElementSize(int dataType)
{
    switch (dataType) {
    case 0: return 4;
    case 1: return 8;
    case 2:
    case 3: return 4;
    case 4: return 1;
    case 5: return 2;
    default: return 0;
    }
}

// A record type of 0 or more is taken as given; a negative one means it follows from the data
// type, 1 for type 4 and 0 for the rest.
static int recordTypeOf(const FixtureChannel& c)
{
    return c.recordType >= 0 ? c.recordType : (c.dataType == 4 ? 1 : 0);
}

std::string SurveyFixture::Header() const
{
    const std::string eol = crlf ? "\r\n" : "\n";
    const std::string comma = blanksAroundCommas ? " , " : ",";
    // The preamble is repeated ahead of each START section without an added line end, so it must
    // bring its own.
    std::string h = preamble;
    h += "PROFILES START" + eol;
    for (const auto& l : lines) h += l.name + comma + std::to_string(l.count) + eol;
    h += "PROFILES END" + eol + preamble;
    h += "CHANNELS START" + eol;
    for (const auto& c : channels) {
        const int f[] = {recordTypeOf(c), c.width, c.dataType, c.displayFormat, c.decimals, c.templateFormat};
        std::string line = c.name + comma + c.units;
        // The field count includes the name and units, so 5 fields give three numbers: record
        // type, width and data type.
        for (int i = 0; i < c.fields - 2 && i < 6; ++i) line += comma + std::to_string(f[i]);
        h += line + eol;
    }
    h += "CHANNELS END" + eol + preamble;
    h += "DATA START" + eol;
    return h;
}

// The offset is the header's own length, so a change of line ends, separators or preamble moves it
// too.
std::int64_t SurveyFixture::DataStart() const
{
    return static_cast<std::int64_t>(Header().size());
}

std::int64_t SurveyFixture::BlockStart(int channel) const
{
    std::int64_t off = DataStart();
    for (int c = 0; c < channel; ++c) {
        const auto& ch = channels[c];
        // With five locations, a 4-byte channel takes 20 bytes and an 8-byte one 40, so a third
        // channel after them starts at DataStart() + 60.
        off += std::int64_t(ElementSize(ch.dataType)) * (recordTypeOf(ch) ? ch.width : 1) * TotalLocations();
    }
    return off;
}

std::string EncodeValue(int dataType, double v)
{
    char b[8];
    const bool missing = v == kMissing;
    switch (dataType) {
    case 0: {
        float f = missing ? 1e30f : static_cast<float>(v);
        std::memcpy(b, &f, 4);
        return std::string(b, 4);
    }
    case 1: {
        // A double is stored unchanged, so kMissing itself is the marker here.
        std::memcpy(b, &v, 8);
        return std::string(b, 8);
    }
    case 2:
    case 3: {
        // Halves round away from zero, 2.5 to 3. The largest value of the type marks a missing
        // one, so real data must stay below it.
        std::int32_t i = missing ? 2147483647 : static_cast<std::int32_t>(std::llround(v));
        std::memcpy(b, &i, 4);
        return std::string(b, 4);
    }
    case 5: {
        std::int16_t s = missing ? 32767 : static_cast<std::int16_t>(std::lround(v));
        std::memcpy(b, &s, 2);
        return std::string(b, 2);
    }
    default: throw std::invalid_argument("not a numeric element type");
    }
}

std::string SurveyFixture::Bytes() const
{
    std::string out = Header();
    const long total = TotalLocations();
    for (const auto& c : channels) {
        if (c.dataType == 4) {
            for (long k = 0; k < total; ++k) {
                std::string t = k < long(c.texts.size()) ? c.texts[k] : std::string();
                // Each text takes exactly the channel's width: "ab" in a width of 6 gains four
                // blanks, and a longer text is cut.
                t.resize(c.width, ' ');
                out += t;
            }
        } else {
            // Locations beyond the end of the list are written as missing; surplus values are
            // ignored.
            for (long k = 0; k < total; ++k)
                out += EncodeValue(c.dataType, k < long(c.values.size()) ? c.values[k] : kMissing);
        }
    }
    // A cut takes bytes off the end and leaves out the closing line; one as large as the whole
    // output leaves nothing.
    if (cutData > 0) {
        out.resize(out.size() > size_t(cutData) ? out.size() - cutData : 0);
    } else {
        out += "DATA END\n";
    }
    return out;
}

std::string SurveyFixture::Write(const std::string& path) const
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write fixture " + path);
    const std::string b = Bytes();
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
    if (!f) throw std::runtime_error("cannot write fixture " + path);
    return path;
}

static FixtureChannel channel(const char* name, const char* units, int dataType, int width = 1)
{
    FixtureChannel c;
    c.name = name;
    c.units = units;
    c.dataType = dataType;
    c.width = width;
    return c;
}

SurveyFixture AllTypesFixture()
{
    SurveyFixture s;
    // The counts add up to five, so each channel below lists five entries; the empty L20 takes
    // none.
    s.lines = {{"L10", 2}, {"L20", 0}, {"L30", 3}};
    FixtureChannel f = channel("F", "mGal", 0);
    f.values = {1.5, -2.25, kMissing, 4.0, 5.5};
    FixtureChannel d = channel("X", "m", 1);
    d.values = {500000.125, 500010.25, 500020.5, kMissing, 500040.0};
    d.displayFormat = 0;
    d.decimals = 3;
    FixtureChannel i = channel("I", "", 2);
    i.values = {-7, 0, 2147483000, kMissing, 12};
    FixtureChannel l = channel("L", "s", 3);
    l.values = {100000, -100000, 3, 4, kMissing};
    FixtureChannel t = channel("Name", "", 4, 6);
    t.texts = {"ab", "", "abcdef", "x y", "zz"};
    FixtureChannel sh = channel("S", "nT", 5);
    // 32766 is the largest value that is not the missing marker 32767.
    sh.values = {-5, 32766, kMissing, -32766, 0};
    s.channels = {f, d, i, l, t, sh};
    return s;
}

}  // namespace kvtest
