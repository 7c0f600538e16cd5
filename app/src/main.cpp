// Kavrel: the program's entry.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "automation.h"
#include "kv/app/KavrelApp.h"
#include "kv/ui/commdlg.h"

namespace {
bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// The installer of pending updates and the automation server show no window.
bool windowless(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "-copy" || a == "-Automation" || a == "/Automation" || a == "-Embedding" || a == "/Embedding")
            return true;
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!hasDisplay()) {
        if (!windowless(args)) {
            std::fprintf(stderr, "Kavrel: there is no display to show the main window on (DISPLAY is not set).\n");
            return 1;
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    CKavrelApp app;
    // Numbers are read and written in the C locale, whatever Qt took from the user's.
    std::setlocale(LC_NUMERIC, "C");
    KVInstallQtPromptService("Kavrel");
    app.SetCommandLine(args);
    if (!app.InitInstance()) return app.ExitInstance();
    if (app.IsAutomation()) KVQuitOnTermination();
    return app.Run();
}
