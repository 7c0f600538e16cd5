#pragma once
// Dialog resources: a dialog is described by a table in its own source file (id, caption, size in dialog
// units, font, one row per control) and registered by id; the layer builds its widgets from the table,
// placing them by dialog units converted with the dialog font's metrics.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kv/sys/types.h"
#include "kv/ui/library_mark.h"

// Control kinds of a table row.
enum class KVCtl {
    Static,
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    ComboBox,
    ListBox,
    ListView,
    Progress,
    Slider,
    Spin,
    Tab,
    Grid,
    Custom,
    RichEdit,
    MonthCalendar
};

// Button styles (the kind PushButton, CheckBox or RadioButton takes its variant from them).
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9,
                BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20, BS_ICON = 0x40, BS_BITMAP = 0x80,
                BS_PUSHLIKE = 0x1000, BS_MULTILINE = 0x2000;
// Edit styles.
constexpr DWORD ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
                ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
                ES_NOHIDESEL = 0x100, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
// Static styles.
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BLACKRECT = 0x4,
                SS_LEFTNOWORDWRAP = 0xC, SS_BITMAP = 0xE, SS_ETCHEDFRAME = 0x12, SS_TYPEMASK = 0x1F, SS_NOTIFY = 0x100,
                SS_CENTERIMAGE = 0x200, SS_SUNKEN = 0x1000;
// Combo box styles.
constexpr DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100;
// List box styles.
constexpr DWORD LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_MULTIPLESEL = 0x8, LBS_EXTENDEDSEL = 0x800;
// List view styles.
constexpr DWORD LVS_ICON = 0x0, LVS_REPORT = 0x1, LVS_SMALLICON = 0x2, LVS_LIST = 0x3, LVS_SINGLESEL = 0x4,
                LVS_SHOWSELALWAYS = 0x8, LVS_SORTASCENDING = 0x10, LVS_OWNERDATA = 0x1000, LVS_NOCOLUMNHEADER = 0x4000,
                LVS_NOSORTHEADER = 0x8000;
// Slider, spin and progress styles.
constexpr DWORD TBS_HORZ = 0x0, TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_NOTICKS = 0x10;
constexpr DWORD UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20,
                UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80;
constexpr DWORD PBS_SMOOTH = 0x1, PBS_VERTICAL = 0x4;
// Dialog styles.
constexpr DWORD DS_MODALFRAME = 0x80, DS_SETFONT = 0x40, DS_CENTER = 0x800, DS_CONTROL = 0x400;

struct KVControlTemplate {
    int id;
    KVCtl kind;
    std::string text;
    int x, y, cx, cy;  // dialog units
    DWORD style = 0;  // WS_ and the kind's own styles; WS_VISIBLE is implied unless hidden is set
    bool hidden = false;
};

struct KVDialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0, cy = 0;  // dialog units
    std::string fontName = "MS Sans Serif";
    int fontSize = 8;  // points
    DWORD style = 0;
    std::vector<KVControlTemplate> controls;
};

// Tables per library (kv/ui/library_mark.h): two libraries may use the same id for different dialogs, strings
// or pictures; each finds its own first, and the table of the whole process (the last registration of an id)
// only after it.

// The library a mark (or any address inside a library) belongs to: its file name, empty for none.
KV_EXPORT std::string KVResourceLibraryName(const void* library);
// The ids registered twice with different contents in one library's table, one text per fault naming the
// library, the table and the id; empty when each library's tables are in order.
KV_EXPORT std::vector<std::string> KVResourceDuplicates();

// Registers a table; a dialog's source file does it once with a static KVDialogResource (which takes the
// table back out of its library's when the library unloads).
KV_EXPORT void KVRegisterDialog(const KVDialogTemplate& dialog, const void* library = KV_THIS_LIBRARY);
KV_EXPORT void KVUnregisterDialog(int id, const void* library);
// The library's own table first, then the process's.
KV_EXPORT const KVDialogTemplate* KVFindDialog(int id, const void* library = KV_THIS_LIBRARY);
struct KV_HIDDEN KVDialogResource {
    explicit KVDialogResource(const KVDialogTemplate& dialog) : id(dialog.id)
    {
        KVRegisterDialog(dialog, KV_THIS_LIBRARY);
    }
    ~KVDialogResource() { KVUnregisterDialog(id, KV_THIS_LIBRARY); }
    KVDialogResource(const KVDialogResource&) = delete;
    KVDialogResource& operator=(const KVDialogResource&) = delete;
    int id;
};

// The dialog base units of a font (average character width, character height in pixels) and the
// conversion of a rectangle in dialog units to pixels.
struct KVDialogUnits {
    int baseX = 0, baseY = 0;
    CRect ToPixels(int x, int y, int cx, int cy) const;
    int X(int dlu) const;
    int Y(int dlu) const;
};
KV_EXPORT KVDialogUnits KVDialogUnitsOf(const std::string& fontName, int pointSize);

// Bitmap resources (row images, toolbar strips) by id: an image file, or pixels given in code (rows top
// down, each pixel a COLORREF).
KV_EXPORT void KVRegisterBitmapFile(int id, const std::string& path, const void* library = KV_THIS_LIBRARY);
KV_EXPORT void KVRegisterBitmap(int id, int width, int height, const std::vector<COLORREF>& pixels,
                                const void* library = KV_THIS_LIBRARY);
KV_EXPORT bool KVHasBitmap(int id, const void* library = KV_THIS_LIBRARY);

// The string table: texts by id. A command's text is its status-bar prompt, then after "\n" its tooltip; a
// document template's text holds its names separated by "\n". The layer carries the framework's idle text
// (57345, "Ready") until a program registers its own.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000, AFX_IDS_IDLEMESSAGE = 0xE001;
KV_EXPORT void KVRegisterString(UINT id, const std::string& text, const void* library = KV_THIS_LIBRARY);
struct KV_HIDDEN KVStringResource {
    KVStringResource(std::initializer_list<std::pair<UINT, std::string>> strings)
    {
        for (const auto& [id, text] : strings) KVRegisterString(id, text, KV_THIS_LIBRARY);
    }
};
// The text of id, the library's own first; false (and an empty text) when none is registered.
KV_EXPORT bool KVLoadString(UINT id, std::string& text, const void* library = KV_THIS_LIBRARY);
KV_EXPORT std::string KVLoadString(UINT id, const void* library = KV_THIS_LIBRARY);
// The framework's form: copies at most size - 1 bytes and a terminating zero; the length copied, 0 for none.
KV_EXPORT int LoadString(void* instance, UINT id, char* buffer, int size, const void* library = KV_THIS_LIBRARY);
// The part of a command's text before "\n" (the prompt) or after it (the tooltip: none without a "\n").
KV_EXPORT std::string KVCommandPrompt(UINT id, const void* library = KV_THIS_LIBRARY);
KV_EXPORT std::string KVCommandTip(UINT id, const void* library = KV_THIS_LIBRARY);

// Image resources: bitmaps (and toolbar strips), icons and cursors that the program names by id, one image
// file per id (PNG, BMP, ICO). Each library registers its table once, with the folder its files lie in;
// LoadBitmap, LoadIcon, LoadCursor and SS_ICON statics read them by id on first use. The table gives each
// file's size in pixels, and for a cursor its hot spot, so that a test can hold every file to it.
enum class KVResourceKind { Bitmap, Icon, Cursor };
struct KVImageResource {
    UINT id = 0;
    KVResourceKind kind = KVResourceKind::Bitmap;
    std::string file;  // relative to the table's folder
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;  // cursors
};
KV_EXPORT void KVRegisterImageResources(const std::string& folder, const std::vector<KVImageResource>& table,
                                        const void* library = KV_THIS_LIBRARY);
struct KV_HIDDEN KVImageResourceTable {
    KVImageResourceTable(const std::string& folder, const std::vector<KVImageResource>& table)
    {
        KVRegisterImageResources(folder, table, KV_THIS_LIBRARY);
    }
};
// Every registered row, its file as a full path.
KV_EXPORT std::vector<KVImageResource> KVImageResources();
// Holds each row to its file: it must exist, read as an image and have the row's size (and a cursor's hot
// spot must lie inside it). One text per fault, naming the id and the file; empty when all is well.
KV_EXPORT std::vector<std::string> KVCheckImageResources(const std::vector<KVImageResource>& rows);
