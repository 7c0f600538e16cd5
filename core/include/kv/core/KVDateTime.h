#pragma once
// Dates, times and degrees as text and as numbers. A date is year + d / n (d the day of the year from 1, n the
// days of that year), a time is hours, a degree value is decimal degrees; 1e30 stands for "no value". A template
// number (stored with a channel) picks the text form within its display format.
#include <string>
#include <vector>

#include "kv/core/types.h"
#include "kv/export.h"

class KV_EXPORT CKVDateTime {
public:
    CKVDateTime();
    virtual ~CKVDateTime();

    // Appends the texts of the templates offered for import to names and hands out a new array (released by the
    // caller with delete[]) of their numbers.
    void GetImportDateTemplate(std::vector<std::string>& names, int*& numbers) const;
    void GetImportTimeTemplate(std::vector<std::string>& names, int*& numbers) const;
    // The template text; with decimals > 0 the part after the point is its first character repeated decimals
    // times. Empty for a format other than time and date or an unknown template.
    std::string GetTemplateString(DisplayFormat format, int templateNumber, int decimals) const;

    int CheckTemplateDate(std::string text, int templateNumber) const;
    int CheckTemplateTime(std::string text, int templateNumber) const;
    // 1 and the value, or 0 and 1e30.
    int GetDoubleDate(std::string text, int templateNumber, double& value) const;
    int GetDoubleTime(std::string text, int templateNumber, int decimals, double& value) const;
    // 1 and the text, or 0 and "*".
    int GetStringDate(double value, int templateNumber, std::string& text) const;
    int GetStringTime(double value, int templateNumber, int decimals, std::string& text) const;

    // -1, 0 or 1: by the whole years first, then by the values.
    int DateCompare(double a, double b) const;
    // Days between two dates, never negative.
    int GetDateDifference(double a, double b) const;
    // Hours from the moment (dateA, timeA) to (dateB, timeB).
    double GetTimeDifference(double dateA, double dateB, double timeA, double timeB) const;

    std::vector<std::string> dateTemplates;  // "YYYY/MM/DD", "YY/MM/DD", "DD/MM/YYYY", "DD/MM/YY", ...
    std::vector<std::string> timeTemplates;  // "HH:MM", "HH:MM:SS", "HH:MM:SS.S"
    std::vector<int> importDateTemplates;  // template numbers offered for import
    std::vector<int> importTimeTemplates;
};

class KV_EXPORT CKVGeographic {
public:
    CKVGeographic();
    virtual ~CKVGeographic();

    void GetImportGeographTemplate(std::vector<std::string>& names, int*& numbers) const;
    // Degrees from "DD.MM.SS.SSS"; decimals receives the number of digits after the seconds' point. 1, or 0 and
    // 1e30 for an unknown template.
    int GetDoubleData(std::string text, int templateNumber, double& value, int& decimals) const;
    // The text of a degree value with the given decimals of the seconds; always 1.
    int GetString(double value, int templateNumber, int decimals, std::string& text) const;

    std::vector<std::string> templates;  // "DD.MM.SS.SSS"
    std::vector<int> importTemplates;
};
