#pragma once
// The file-dialog service: open and save dialogs asked for by any library. The host sets the service once
// (the UI layer's real dialogs; a test's scripted responder). Without a service the request is written to
// stderr and cancelled.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/sys/types.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

struct KVFileFilter {
    std::string description;  // "KVT files (*.kvt;*.svy)"
    std::vector<std::string> patterns;  // "*.kvt", "*.svy"
};

struct KV_EXPORT KVFileDialogRequest {
    bool open = true;  // open or save
    HWND owner = nullptr;
    std::string title;
    std::string filter;  // "Text (*.txt)|*.txt|All files (*.*)|*.*||"
    std::string defaultExt;  // without the dot
    std::string initialFolder;
    std::string fileName;  // the proposed name on the way in
    DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    int filterIndex = 1;  // 1-based, in and out
    std::string okLabel;  // the OK button's text, when the caller relabels it
    // With OFN_SHOWHELP: what the Help button does (the dialog stays open).
    std::function<void()> help;
    // Answers
    std::vector<std::string> paths;  // the chosen files (one unless OFN_ALLOWMULTISELECT)
    bool readOnly = false;  // the state of the read-only box

    // The filter text split into its pairs.
    std::vector<KVFileFilter> Filters() const;
};

class KV_EXPORT KVFileDialogService {
public:
    virtual ~KVFileDialogService();
    // Shows the dialog; true when the user chose, with the answers filled in.
    virtual bool Run(KVFileDialogRequest& request) = 0;
};

// Installs the service and returns the one it replaces (null when none was set).
KV_EXPORT std::shared_ptr<KVFileDialogService> KVSetFileDialogService(std::shared_ptr<KVFileDialogService> service);
// Runs a request through the service. On a chosen save path without an extension the default one is
// added (as the dialogs do).
KV_EXPORT bool KVRunFileDialog(KVFileDialogRequest& request);
