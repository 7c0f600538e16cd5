#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "kv/sys/folders.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/entry.h"
#include "ui_private.h"

namespace {
bool haveDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}
}  // namespace

int AfxWinMain(int argc, char** argv)
{
    const std::string program = argc > 0 && argv[0] ? KVFileNameOf(argv[0]) : std::string("program");
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: the program has no application object\n", program.c_str());
        return 1;
    }
    if (!QCoreApplication::instance()) {
        if (!haveDisplay()) {
            std::fprintf(stderr, "%s: no display to show its windows on (DISPLAY is not set)\n", program.c_str());
            return 1;
        }
        // Qt keeps the references to argc and argv for the life of the application object.
        static int qtArgc;
        qtArgc = argc;
        new QApplication(qtArgc, argv);
    }
    kvui::EnsureApp();
    // Qt adopts the user's locale for numbers; ours are always written the C way.
    std::setlocale(LC_NUMERIC, "C");
    KVInstallQtPromptService(app->m_pszAppName);

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    app->SetCommandLine(arguments);
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}
