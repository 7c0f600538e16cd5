// Kavrel: the program's entry and its one application object.
#include <cstdlib>
#include <string>

#include "kv/app/KavrelApp.h"
#include "kv/ui/entry.h"

CKavrelApp theApp;

namespace {
bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    // The installer of pending updates and the automation server show no window, so they need no display.
    for (int i = 1; i < argc && !hasDisplay(); ++i) {
        const std::string a = argv[i];
        if (a == "-copy" || a == "-Automation" || a == "/Automation" || a == "-Embedding" || a == "/Embedding")
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    return AfxWinMain(argc, argv);
}
