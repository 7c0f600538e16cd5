#pragma once
// Update archive names ("kavrel-yyyymmdd-nnn.zip", nnn from 001 to 999, compared without regard to case),
// the folder listing that carries them, and the choice of the archives newer than the installation.
#include <cstdint>
#include <string>
#include <vector>

// Whether a listed name is an update archive name (and so may become a file name in the program folder).
bool IsUpdateArchiveName(const std::string& name);
// Byte comparison of the lower-cased texts: <0, 0, >0.
int CompareNoCase(const std::string& a, const std::string& b);
bool LessNoCase(const std::string& a, const std::string& b);

struct ListingResult {
    std::vector<std::string> names;  // update archive names, sorted without regard to case
    std::vector<std::string> refused;  // lines that mention an archive but are no archive name
};
// Splits a names-only listing at line feeds; each line loses its line end (LF, or CR LF) and is kept when it
// is an update archive name; text after the last line feed is ignored.
ListingResult ParseListing(const std::string& listing);

// The names above "kavrel-<builtDay>-999.zip", not below "kavrel-<lastUpdateDay>-001.zip" and, when a last
// file name is known, above it; the order is kept.
std::vector<std::string> SelectUpdates(const std::vector<std::string>& names, const std::string& builtDay,
                                       const std::string& lastUpdateDay, const std::string& lastFilename);

// The time recorded for an update whose newest archive has this name: local midnight of the day after the
// "-" before its first digit 1 or 2; now when there is no such "-" or no date there.
std::int64_t UpdateTimeFromName(const std::string& name, std::int64_t now);
// The local day of a time, "yyyymmdd".
std::string LocalDay(std::int64_t time);
// A listed text as it may stand in a log line: at most 80 characters, control characters as "?".
std::string Printable(const std::string& text);
