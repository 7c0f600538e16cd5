#pragma once
// A spreadsheet over real survey files: the program's application object with sessions opened the way the
// program opens them, and documents bound to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"

namespace sstest {

inline kvtest::FixtureChannel Channel(std::string name, std::string units, int type, std::vector<double> values,
                                      int displayFormat = -1, int decimals = -1, int templateFormat = -1)
{
    kvtest::FixtureChannel c;
    c.name = std::move(name);
    c.units = std::move(units);
    c.dataType = type;
    c.values = std::move(values);
    c.displayFormat = displayFormat;
    c.decimals = decimals;
    c.templateFormat = templateFormat;
    return c;
}

// Opens a survey file in a session of the application's list and makes it the active one.
inline CFileSession* OpenSession(CKavrelApp& app, const std::string& path)
{
    auto session = std::make_unique<CFileSession>();
    std::string name = path;
    if (!session->Open(OSM_OPEN, nullptr, name, 0)) return nullptr;
    app.GetSessionList().push_back(session.release());
    app.SetActiveIndex(static_cast<int>(app.GetSessionList().size()) - 1);
    return app.GetSessionList().back();
}

// A file of two lines (4 and 2 locations) with a double, a float and an int channel.
inline std::string WriteThreeChannels(const std::string& name)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}, {"L2", 2}};
    f.channels = {Channel("X", "m", 1, {1, 2, 3, 4, 5, 6}, 0, 2),
                  Channel("Grav", "mGal", 0, {10.5, 11.25, kvtest::kMissing, 13, 14, 15}, 0, 3),
                  Channel("Count", "", 2, {7, 8, 9, 10, 11, 12})};
    return f.Write(kvtest::TestPath(name));
}

}  // namespace sstest
