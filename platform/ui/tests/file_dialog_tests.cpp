// The file dialog: its read-only box, Help button, relabelled OK and the executables' filter, through the
// prompt service (answered by the responder) and in Qt's dialog itself, driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/commdlg.h"

namespace {

// The message map and the help callback of the Qt test both use this id, so a Help click has to
// travel as a WM_COMMAND to be counted.
constexpr UINT ID_HELP_COMMAND = 0xE146;

// The window that owns the dialog and takes its Help command.
class COwner : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    int helps = 0;
    void OnHelp() { ++helps; }
};
BEGIN_MESSAGE_MAP(COwner, CWnd)
ON_COMMAND(ID_HELP_COMMAND, &COwner::OnHelp)
END_MESSAGE_MAP()

const char* kFilter = "Executable Files (*.exe)|*.exe||";

TEST(FileDialog, ReadOnlyBoxHelpAndOkLabelReachTheServiceAndTheStateComesBack)
{
    kvtest::Responder responder;
    COwner owner;
    owner.CreateMessageOnly();
    // The fifth argument is split at the bars into pairs of description and pattern, so kFilter
    // gives one pair whose pattern is "*.exe".
    CFileDialog dlg(TRUE, nullptr, "*.exe", OFN_SHOWHELP | OFN_READONLY | OFN_FILEMUSTEXIST, kFilter, &owner);
    dlg.m_ofn.lpstrTitle = "Executable file";
    EXPECT_TRUE(dlg.SetControlText(IDOK, "Save"));
    EXPECT_FALSE(dlg.SetControlText(1234, "Other")) << "only OK can be relabelled";
    const std::string program = KVProgramPath();
    // The lambda plays the user: it looks at the request, presses Help, then writes its answer
    // into the same request. Returning true stands for OK, returning false for Cancel.
    responder.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
        EXPECT_EQ(r.title, "Executable file");
        EXPECT_EQ(r.okLabel, "Save");
        EXPECT_TRUE(r.flags & OFN_READONLY);
        EXPECT_FALSE(r.flags & OFN_HIDEREADONLY);
        EXPECT_EQ(r.Filters().at(0).patterns, std::vector<std::string>{"*.exe"});
        EXPECT_TRUE(r.help);
        // EXPECT_TRUE does not leave the lambda when it fails, so the callback is tested again
        // before it is called.
        if (r.help) r.help();
        // OFN_FILEMUSTEXIST is set, so the answer has to name a file that exists. A missing one
        // would raise the "File not found" message, for which no answer is queued here.
        r.paths = {program};
        r.readOnly = true;
        return true;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(owner.helps, 1);
    EXPECT_TRUE(dlg.GetReadOnlyPref());
    EXPECT_EQ(dlg.GetPathName(), program);

    // Without OFN_SHOWHELP there is no Help; a cancel keeps the state of the last run.
    CFileDialog plain(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter, &owner);
    responder.ExpectFileDialog(true, [](KVFileDialogRequest& r) {
        EXPECT_FALSE(r.help);
        EXPECT_TRUE(r.okLabel.empty());
        return false;
    });
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_FALSE(plain.GetReadOnlyPref());
    EXPECT_TRUE(responder.Done());
}

void makeFile(const std::string& path, bool executable)
{
    // The temporary stream is closed at the end of this statement, so the mode is set on a
    // finished file.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// The names the dialog lists in its folder.
std::set<std::string> listed(QFileDialog* d, const QString& folder)
{
    // Either cast gives null if the dialog uses other models. The result is then an empty set, so
    // the wait below runs out instead of dereferencing null.
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(d->proxyModel());
    auto* fs = proxy ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
    std::set<std::string> out;
    if (!fs) return out;
    // The folder's index belongs to the file system model and must be mapped first. Counting rows
    // through the proxy leaves out what the filter rejects.
    const QModelIndex root = proxy->mapFromSource(fs->index(folder));
    for (int i = 0; i < proxy->rowCount(root); ++i)
        out.insert(proxy->index(i, 0, root).data().toString().toStdString());
    return out;
}

TEST(FileDialog, QtsDialogShowsTheBoxHelpAndLabelAndListsExecutables)
{
    const std::string folder = kvtest::TestPath("programs");
    std::filesystem::create_directory(folder);
    // The program's name has no .exe ending, yet it must show under the "*.exe" filter, while
    // notes.txt, made without execute permission, must not.
    makeFile(KVJoinPath(folder, "Kavrel"), true);
    makeFile(KVJoinPath(folder, "notes.txt"), false);
    std::filesystem::create_directory(KVJoinPath(folder, "bin"));

    COwner owner;
    owner.CreateMessageOnly();
    KVFileDialogRequest r;
    r.open = true;
    r.title = "Executable file";
    r.filter = kFilter;
    r.initialFolder = folder;
    r.fileName = "*.exe";
    r.flags = OFN_SHOWHELP | OFN_READONLY;
    r.okLabel = "Save";
    r.help = [&owner] {
        owner.SendMessage(WM_COMMAND, ID_HELP_COMMAND, 0);
    };

    // A failed ASSERT inside the lambda leaves just the lambda, so this flag tells the test body
    // that the steps ran to their end.
    bool checked = false;
    // The dialog call blocks, so the user's steps are queued first and run from the dialog's own
    // event loop. The captured locals outlive them for the same reason.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* box = d->findChild<QCheckBox*>("kvreadonly");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        auto* buttons = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* help = buttons->button(QDialogButtonBox::Help);
        ASSERT_NE(help, nullptr);
        help->click();
        QPushButton* accept = nullptr;
        for (QAbstractButton* b : buttons->buttons())
            if (b->text() == "Save") accept = qobject_cast<QPushButton*>(b);
        ASSERT_NE(accept, nullptr) << "the OK button carries the caller's label";
        // "fileNameEdit" is the object name Qt gives the name box in its own widget dialog.
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "") << "a pattern is not proposed as a name";
        // The executables' filter lists folders and programs, not other files.
        const QString qfolder = QString::fromStdString(folder);
        // QFileSystemModel reads folders in the background, so the rows arrive some time after the
        // dialog opens. Waiting for one name first keeps the check that notes.txt is absent from
        // passing on an empty list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(d, qfolder).count("Kavrel") == 1; }, 5000));
        const auto names = listed(d, qfolder);
        EXPECT_EQ(names.count("bin"), 1u);
        EXPECT_EQ(names.count("notes.txt"), 0u);
        // OFN_READONLY made the box start ticked, so one click unticks it and readOnly must come
        // back false.
        box->click();
        QTest::keyClicks(name, "Kavrel");
        accept->click();
        checked = true;
    });
    ASSERT_TRUE(KVShowQtFileDialog(r));
    EXPECT_TRUE(checked);
    EXPECT_EQ(owner.helps, 1);
    ASSERT_EQ(r.paths.size(), 1u);
    EXPECT_EQ(std::filesystem::path(r.paths[0]).filename(), "Kavrel");
    EXPECT_FALSE(r.readOnly) << "the box was unticked";
}

TEST(FileDialog, QtsDialogHidesTheBoxAndHelpWhenNotAskedFor)
{
    KVFileDialogRequest r;
    r.open = true;
    // This filter ends in one bar where kFilter ends in two, and both endings have to be accepted.
    r.filter = "Grid Files (*.tgq)|*.tgq|";
    r.flags = OFN_HIDEREADONLY;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QCheckBox*>("kvreadonly"), nullptr);
        EXPECT_EQ(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help), nullptr);
        // The description already carries the pattern in brackets, so it serves as Qt's name
        // filter as it stands, without the pattern being added again.
        EXPECT_EQ(d->nameFilters(), QStringList{"Grid Files (*.tgq)"});
        // Rejecting ends the modal loop, which makes the call below return false with no paths.
        d->reject();
    });
    EXPECT_FALSE(KVShowQtFileDialog(r));
    EXPECT_TRUE(r.paths.empty());
}

}  // namespace
