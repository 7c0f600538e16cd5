#pragma once
// The reading walk over a GBN file: one channel item per channel record, one line item per line, and every value
// of every channel held in memory in the channel's own type, lines completed with missing values. A record that
// is cut by the end of the file, or whose count and value type do not fit the bytes left, ends the walk before
// anything is read or allocated for it; what came before it is kept.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kv/core/types.h"

class CFile;

// The values of one channel: count elements of the channel's source type, each of its element size (texts:
// width bytes, blank-padded).
struct GbnChannelBuffer {
    long count = 0;
    double firstFiducial = 1.0;
    double fiducialIncrement = 1.0;
    std::vector<char> bytes;
};

struct GbnChannelItem {
    int chosen = 1;
    int gbnIndex = 0;
    std::string name, units;
    DataType dataType = DT_FLOAT;  // output
    DataType sourceType = DT_FLOAT;  // as the scan holds the values
    RecordType recordType = RecordType(0);
    int width = 1;
    int displayFormat = 0;
    int decimals = 2;
    int templateFormat = -1;
    bool hasBuffer = false;
    GbnChannelBuffer buffer;
};

struct GbnLineItem {
    int chosen = 1;
    std::string name;
    long locations = 0;
    // The fiducial of the line's first location and the step: from the first data record of the line's
    // longest channel.
    double firstFiducial = 1.0;
    double fiducialIncrement = 1.0;
};

struct GbnScan {
    std::vector<GbnChannelItem> channels;
    std::vector<GbnLineItem> lines;
    bool signatureMatches = false;
    std::string stopMessage;  // why the walk ended early; empty when it reached the end
    long long skippedBytes = 0;  // unknown kind bytes skipped
    long long firstSkipped = -1;  // the position of the first of them
};

// Walks the file from its current position (its start); progress gets the position before each record.
GbnScan ScanGbn(CFile& file, std::int64_t length, const std::function<void(std::int64_t)>& progress = {});

// The bytes of one element of a held channel.
std::size_t GbnElementBytes(DataType type, int width);
// Appends the missing value of the type (blanks for text) n times.
void GbnAppendMissing(GbnChannelBuffer& buffer, DataType type, int width, long n);

// The notice of skipped kind bytes, or empty.
std::string GbnSkippedNotice(const GbnScan& scan);

// One value on its way between types: a number (integer or not), a text, or missing.
struct GbnValue {
    bool missing = false;
    bool isText = false;
    bool integer = false;
    double number = 0;
    std::string text;
};
// The element of a held channel as a value.
GbnValue GbnLoad(const char* element, DataType type, int width);
// Appends the value as one element of the type: missing gives the type's missing value (blanks for text), and so
// does a number outside the type's range, NaN, or a text that reads no number; texts are blank-padded or cut.
void GbnStore(std::vector<char>& out, DataType type, int width, const GbnValue& value);
// The text a number is given as text ("%d" for integers, "%f" otherwise); empty for missing.
std::string GbnNumberText(const GbnValue& value);
