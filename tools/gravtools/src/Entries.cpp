// The entry points of the library: each runs its tool's dialog modally over the caller's session. The library's
// pictures are registered once, when it loads.
#include "AbsGravityDlg.h"
#include "GravToolsIds.h"
#include "GravityCorrectionDlg.h"
#include "LocalTerrainCorrectionDlg.h"
#include "TerrainCorrectionDlg.h"
#include "TopoGridWizardSheet.h"
#include "kv/gravtools/GravTools.h"
#include "kv/sys/folders.h"
#include "kv/ui/resource.h"

namespace {

// The table is a namespace-scope object, so its constructor does the registering while the library
// loads. The icon files are looked up under resources/GravTools in the program folder.
const KVImageResourceTable pictures(KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "GravTools"),
                                    {{IDI_GRAV_BROWSE, KVResourceKind::Icon, "icon-4003.svg", 16, 16},
                                     {IDI_GRAV_TERRAIN, KVResourceKind::Icon, "icon-4015.svg", 32, 32}});

}  // namespace

int GravCorrection(CFileSession* session, CWnd* parent)
{
    // Tested before the dialog is built, so a refused session returns the same 0 as a dialog left
    // without OK.
    if (kvgrav::RefuseReadOnly(session)) return 0;
    CGravityCorrectionDlg dlg(session, parent);
    return dlg.DoModal() == IDOK ? 1 : 0;
}

int AbsGravityCalculation(CFileSession* session, CWnd* parent)
{
    if (kvgrav::RefuseReadOnly(session)) return 0;
    CAbsGravityDlg dlg(session, parent);
    return dlg.DoModal() == IDOK ? 1 : 0;
}

int GravityTerrainCorrection(CFileSession* session, CWnd* parent, int* newChannel)
{
    // Set before the first return, so a refused or unfinished run leaves the caller with -1 and
    // not an old index. A null newChannel means the caller does not want it.
    if (newChannel) *newChannel = -1;
    if (kvgrav::RefuseReadOnly(session)) return 0;
    CTerrainCorrectionDlg dlg(session, parent);
    dlg.DoModal();
    // The value of DoModal is ignored: RunFinished decides, whichever way the dialog was closed.
    if (!dlg.RunFinished()) return 0;
    if (newChannel) *newChannel = dlg.OutputChannel();
    return 1;
}

int LocalGravityTerrainCorrection(CFileSession* session, CWnd* parent, int* newChannel)
{
    if (newChannel) *newChannel = -1;
    if (kvgrav::RefuseReadOnly(session)) return 0;
    CLocalTerrainCorrectionDlg dlg(session, parent);
    dlg.DoModal();
    if (!dlg.RunFinished()) return 0;
    if (newChannel) *newChannel = dlg.OutputChannel();
    return 1;
}

int RegionalTopoGrid(CFileSession* session, CWnd* parent)
{
    // Hands back the sheet's own modal result, not the 1 or 0 of the other entry points, so a
    // caller must not read it as a plain success flag.
    CTopogGridWizardSheet sheet(session, parent);
    return static_cast<int>(sheet.DoModal());
}
