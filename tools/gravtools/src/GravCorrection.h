#pragma once
// The gravity corrections over the open session: normal (theoretical) gravity by latitude, the free-air, the
// tidal and the simple Bouguer correction, each of every location of the file written into its own channel.
// The dialog fills the settings and calls the run; a location whose inputs are missing (or no numbers, or a
// date, time or offset that has no text) gets a missing value.
#include <array>
#include <string>

#include "GravChannels.h"
#include "kv/core/FileSession.h"
#include "kv/tool_run.h"

namespace kvgrav {

// The corrections, in the order they are checked, resolved and computed.
enum GravAlgorithm { kTheoretical = 0, kFreeAir = 1, kTidal = 2, kBouguer = 3, kAlgorithmCount = 4 };

struct GravCorrectionSettings {
    // File channel indices, -1 for none.
    int latitude = -1, longitude = -1, elevation = -1;
    std::array<bool, kAlgorithmCount> checked{};
    int formula = 1984;  // 1930, 1967 or 1984
    int date = -1, time = -1;
    float gmtDifference = 0;  // hours local time is ahead of Greenwich, as the page rounds it
    double density = 2.67;  // g/cm^3
    std::array<OutputChoice, kAlgorithmCount> outputs{OutputChoice{true, -1, {}, "Gravity_Theor"},
                                                      OutputChoice{true, -1, {}, "FreeAir_Corr"},
                                                      OutputChoice{true, -1, {}, "Tidal_Corr"},
                                                      OutputChoice{true, -1, {}, "Bouguer_Corr"}};
};

struct GravCorrectionResult {
    KVToolStatus status = KVToolStatus::Refused;
    // The file index each checked correction was written to, -1 for the others.
    std::array<int, kAlgorithmCount> outputs{-1, -1, -1, -1};
};

GravCorrectionResult RunGravCorrection(CFileSession& session, const GravCorrectionSettings& settings,
                                       const KVToolProgress& progress = {});

// The GMT difference as the page keeps it: cut to a whole or half hour towards zero (3.7 -> 3.5, 3.3 -> 3,
// -5.6 -> -5.5); within 1e-4 of a whole hour it stays as typed.
float RoundGmtDifference(float hours);

// The hour and minute of a time value (hours) as time template 0 ("HH:MM") of CKVDateTime shows it: nothing
// outside [0, 24), the rest of the hour counted in microseconds, the minute truncated (10:59.9 is 10:59). Worked
// out rather than read back from the text, which costs more than the tide itself.
bool TimeOfDay(double hours, long long& hour, long long& minute);

// The day of a date value (the year plus the day of the year over the days of that year) as date template 0
// ("YYYY/MM/DD") of CKVDateTime shows it, in days from 1 January 1970; false when it shows none. Worked out
// rather than read back from the text, for the same reason.
bool DayOfDate(double date, long long& days);

// A moment of the civil calendar, to the minute.
struct CivilMinute {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    bool operator==(const CivilMinute&) const = default;
};
// The Greenwich moment of a local date value, time value (hours) and GMT difference: the date and time as
// their texts show them (DayOfDate, TimeOfDay), the difference's magnitude
// as hours and minutes, subtracted when positive and added otherwise, carried through the calendar. False
// when the date, the time or the difference has no text.
bool GreenwichTime(double date, double time, float gmtDifference, CivilMinute& out);

// Days from 1 January 1970 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long year, int month, int day);
void CivilFromDays(long long days, long long& year, int& month, int& day);

}  // namespace kvgrav
