#pragma once
// Installs update archives into the program folder. An archive is installed only when its detached signature
// verifies against the installation's update key; every entry is checked before anything is written; the
// entries are unpacked into a staging folder inside the program folder and then renamed into place, the
// files they replace set aside and put back when a rename fails: the whole archive or none of it.
//
// The Updater's own program and the libraries it runs on go to the pending-update sub-folder, which the main
// program installs from at its next start.
#include <atomic>
#include <optional>
#include <string>

#include "Signature.h"
#include "ZipArchive.h"
#include "kv/message.h"

class CUpdateInstaller {
public:
    explicit CUpdateInstaller(HWND dialog);
    ~CUpdateInstaller();

    // The program folder (the current directory when empty).
    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& Folder() const { return m_folder; }
    // The key archives must be signed with; without one no archive opens.
    void SetKey(const std::optional<UpdatePublicKey>& key) { m_key = key; }

    // Reads the archive and its signature "<name>.sig" from the folder and opens the archive once the
    // signature verifies. False (logged) when the key, the signature or the file is missing or the signature
    // does not verify; throws CZipException when a verified archive cannot be read as a zip archive.
    bool Open(const std::string& name);
    bool ExtractAll(const std::atomic<bool>& abort);
    void Close();
    bool IsOpen() const { return !m_archive.IsClosed(); }

    // Whether an entry of this stored name goes to the pending-update folder.
    static bool IsPendingEntry(const std::string& name);
    // Why an entry may not be installed (empty when it may).
    static std::string RefusalOf(const CZipFileHeader& header);

private:
    std::string folderPath(const std::string& relative) const;
    HWND m_dialog;
    std::string m_folder;
    std::optional<UpdatePublicKey> m_key;
    CZipArchive m_archive;
    std::string m_name;
};
