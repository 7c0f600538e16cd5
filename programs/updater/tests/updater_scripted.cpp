// The Updater as the process tests run it: the program's own application object, with its dialog answered
// instead of a person. KV_SCRIPT_PRESS says which button is pressed once the dialog has reached its end state
// ("run" or "close"); the download question is answered KV_SCRIPT_DOWNLOAD ("yes" or "no", default no).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UpdaterApp.h"
#include "UpdaterDlg.h"
#include "kv/prompt.h"
#include "kv/sys/modal.h"
#include "kv/ui/entry.h"

namespace {
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

class CScriptedUpdaterApp : public CUpdaterApp {
public:
    BOOL InitInstance() override
    {
        KVSetPromptHook([](const KVPrompt& prompt) {
            std::fprintf(stderr, "prompt: %s\n", prompt.text.c_str());
            return env("KV_SCRIPT_DOWNLOAD") == "yes" ? IDYES : IDNO;
        });
        KVSetModalHook([](const KVModalRequest& request, std::intptr_t& result) {
            auto* dialog = dynamic_cast<CUpdaterDlg*>(static_cast<CDialog*>(request.object));
            if (request.kind != "dialog" || !dialog) return false;
            KVPumpUntil([&] { return dialog->IsFinished() || dialog->KVEnded(); }, 20000);
            if (!dialog->KVEnded()) {
                if (env("KV_SCRIPT_PRESS") == "run")
                    dialog->m_runButton.Click();
                else
                    dialog->m_cancelButton.Click();
            }
            result = IDCANCEL;
            return true;
        });
        return CUpdaterApp::InitInstance();
    }
};

CScriptedUpdaterApp theApp;
}  // namespace

KV_PROGRAM_MAIN()
