// XyzConvert's strings and pictures (each dialog's table is in its own source).
#include "XyzConvertIds.h"
#include "kv/sys/folders.h"
#include "kv/ui/resource.h"
#include "kv/ui/wnd.h"

namespace {
// Built at namespace scope, so its constructor runs during static initialisation, before the body
// of main. The "&" marks the mnemonic letter, and the About test compares the menu's first item
// with this text, "&" included.
const KVStringResource strings({
    {IDP_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDS_ABOUTBOX, "&About XyzConvert..."},
    {AFX_IDS_APP_TITLE, "XyzConvert"},
});

}  // namespace

// The first call runs the lambda that initialises the local static. Later calls find it
// initialised and register nothing again.
void XyzRegisterPictures()
{
    // The pictures lie in the program folder's "resources/XyzConvert".
    static const bool registered = [] {
        // The path starts at the program's folder, so the working directory plays no part in
        // finding the pictures.
        KVRegisterImageResources(KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "XyzConvert"),
                                 {
                                     {IDR_XYZ_MAINFRAME, KVResourceKind::Icon, "icon-128.svg", 32, 32},
                                     {IDB_HEADING_CHECKS, KVResourceKind::Bitmap, "bitmap-129.svg", 48, 16},
                                     {IDI_FILE_CUTTER, KVResourceKind::Icon, "icon-131.svg", 32, 32},
                                     {IDI_SAVE, KVResourceKind::Icon, "icon-133.svg", 32, 32},
                                     {IDI_EXIT, KVResourceKind::Icon, "icon-134.svg", 32, 32},
                                     {IDI_COLUMN_INTERPOLATION, KVResourceKind::Icon, "icon-135.svg", 32, 32},
                                     {IDI_COORDINATE_ACCURACY, KVResourceKind::Icon, "icon-138.svg", 32, 32},
                                     {IDI_COORDINATES_TRANSFORMATION, KVResourceKind::Icon, "icon-139.svg", 32, 32},
                                 });
        // The value itself carries nothing; it only gives the static something to be initialised
        // with.
        return true;
    }();
    (void)registered;
}
