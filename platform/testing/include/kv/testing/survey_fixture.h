#pragma once
// Writes survey files (".kvt") for tests: any of the six element types, and the header variants a reader
// must take (CR LF line ends, channel lines of 5 to 8 fields, blanks around commas, text outside the
// sections, lines without locations, an empty line section, a data section cut short).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kv/missing.h"

namespace kvtest {

using kv::kMissing;

struct FixtureLine {
    std::string name;
    long count = 0;
};

struct FixtureChannel {
    std::string name;
    std::string units;
    int dataType = 1;  // 0 float, 1 double, 2 int, 3 long, 4 text, 5 short
    int width = 1;  // characters for text channels
    int recordType = -1;  // -1: 1 for text channels, 0 otherwise
    int displayFormat = -1;
    int decimals = -1;
    int templateFormat = -1;
    int fields = 8;  // 5..8: how many fields the header line carries
    // One value per location of all lines, in file order; kMissing becomes the type's missing marker.
    std::vector<double> values;
    // Text channels: one text per location (cut or padded with blanks to width).
    std::vector<std::string> texts;
};

// A numeric channel (double unless type names another element type), one value per location.
inline FixtureChannel Numeric(std::string name, std::vector<double> values, int type = 1)
{
    FixtureChannel c;
    c.name = std::move(name);
    c.dataType = type;
    c.values = std::move(values);
    return c;
}

// A text channel of width characters, one text per location.
inline FixtureChannel Text(std::string name, int width, std::vector<std::string> texts)
{
    FixtureChannel c;
    c.name = std::move(name);
    c.dataType = 4;
    c.width = width;
    c.texts = std::move(texts);
    return c;
}

struct SurveyFixture {
    std::vector<FixtureLine> lines;
    std::vector<FixtureChannel> channels;
    bool crlf = false;  // header lines end in CR LF
    bool blanksAroundCommas = false;  // a blank before and after every comma of the records
    std::string preamble;  // text before "PROFILES START" and between sections
    long cutData = 0;  // bytes dropped from the end of the data section ("DATA END" goes too)

    long TotalLocations() const;
    static int ElementSize(int dataType);
    // Offset of the first data byte, and the block start of channel c, as a reader must compute them.
    std::int64_t DataStart() const;
    std::int64_t BlockStart(int channel) const;

    std::string Header() const;
    std::string Bytes() const;
    // Writes the file and returns its path.
    std::string Write(const std::string& path) const;
};

// The bytes of one value of a numeric element type, little-endian; kMissing gives the type's marker.
std::string EncodeValue(int dataType, double value);

// A fixture with one channel of each numeric type plus one text channel over three lines (2, 0 and 3
// locations), with distinct values and a few missing ones.
SurveyFixture AllTypesFixture();

}  // namespace kvtest
