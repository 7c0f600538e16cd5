#pragma once
// GPX tracks, routes and waypoints rewritten as an XYZ text for the column reader: a "Line" row per named track
// or route (and "waypoint" for unnamed waypoints), then one row of latitude, longitude, elevation, date and time
// per point.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CGpxConverter {
public:
    CGpxConverter();
    virtual ~CGpxConverter();

    // Writes the XYZ text of the GPX file; 1 on success, 0 with a message box when the GPX file cannot be read
    // (0 without one when the XYZ file cannot be written).
    int ConvertToXyz(const std::string& gpxPath, const std::string& xyzPath);

    // The conversion itself, from text to text; 0 with the message that ConvertToXyz shows.
    int Convert(std::istream& gpx, std::ostream& xyz, std::string& message);

    // Element lines of one text line: the text is broken after every ">" that blanks and then a "<" follow.
    static void SplitElements(std::string_view line, std::vector<std::string_view>& out);
    // Tokens of one element line, split at blanks, commas, angle brackets, tabs, newlines and "#".
    static void SplitText(std::string_view text, std::vector<std::string_view>& tokens, std::string_view separators);
    static std::string GetAttributeName(std::string_view attribute);
    static std::string GetFieldLabel(std::string_view field);
    std::string BuildHeaderLine() const;
    void ParsePointPosition(std::string_view a1, std::string_view a2);
    void ParsePointTime(std::string_view time);
    void ResetPoint();
    std::string FormatPointRow() const;

    const std::vector<std::string>& Fields() const { return m_fields; }

private:
    int checkGpx(std::istream& in);
    int findPointFields(std::istream& in);
    // Calls visit for each element line of the stream, with its tokens; visit returns false to stop.
    template <class Visit>
    void eachElement(std::istream& in, std::string_view separators, Visit visit);

    std::vector<std::string> m_fields;
    std::string m_lat = "*", m_lon = "*";
    std::string m_ele = "*";
    std::string m_date = "*", m_time = "*";
};
