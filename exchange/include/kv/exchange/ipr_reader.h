#pragma once
// Scintrex IPR_12 multi-channel dumps rewritten as an XYZ text for the column reader: one record row per reading,
// with the survey line, the dipole positions, the station values, the reading values and the two value lines.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CIpr12DumpReader {
public:
    CIpr12DumpReader();
    virtual ~CIpr12DumpReader();

    // 1 when the XYZ text was written; 0 with a message box when the dump cannot be read (without one when the
    // XYZ file cannot be written).
    int ConvertToXYZ(const std::string& dumpPath, const std::string& xyzPath);
    // The conversion from text to text; 0 with the message ConvertToXYZ shows.
    int Convert(std::istream& dump, std::ostream& xyz, std::string& message);

    // Whether the dump holds the column header; reads from the current position.
    static int CheckFormat(std::istream& dump);
    // Words of a dump line: split at blanks, commas, "|", tabs, line ends and "#", runs counting as one.
    static void LineTokens(std::string_view line, std::vector<std::string>& tokens);
    // The nine slots of a value line ("*" where the line has no value).
    static std::vector<std::string> ParseValueLine(std::string_view line);
    // Mode 0: the part before the first "+"; mode 1: the number part of a position with a direction letter, with
    // "-" for S and W.
    static std::string ConvertPosition(const std::string& text, int mode);
    // The position rule on each element: mode 1, then the part before the first "+".
    static void ConvertPositions(std::vector<std::string>& values);
    // R1Y and R2Y of reading k (from 1) of a station group with positions p.
    static void ReadingPositions(const std::vector<std::string>& p, int k, std::string& r1, std::string& r2);

private:
    bool nextLine(std::istream& in, std::string& line);
    bool nextTokens(std::istream& in, std::string& line, std::vector<std::string>& tokens);
    std::string header() const;
    std::string record() const;
    void findNextLineName(std::istream& in, std::string& name);

    std::vector<std::string> m_h2, m_h3, m_h4, m_h5;
    std::vector<std::string> m_positions, m_station, m_reading, m_v1, m_v2;
    int m_reading_number = 0;
    std::string m_pline = "*";
};
