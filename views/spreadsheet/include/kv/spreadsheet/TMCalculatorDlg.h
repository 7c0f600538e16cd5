#pragma once
// The Transverse Mercator Calculator: converts two channels of the open file between longitude and latitude
// (degrees) and projected coordinates (UTM easting and northing, polar stereographic, or the Irish grid) on one
// of 28 named ellipsoids, into two existing channels or two new double channels. Modal, opened by the
// spreadsheet view on UM_SHOW_TM_CALCULATOR with wParam 1 (CKVSpreadSheetView::OnShowTMCalculator). The
// projection library is loaded by file name from the program folder when the dialog opens and released when it
// closes; a library or entry point that is missing is reported and the dialog closes at once.
#include <string>
#include <vector>

#include "kv/export.h"
#include "kv/sys/library.h"
#include "kv/ui/dialog.h"

class CKVSpreadSheetView;
class CFileSession;

class KV_EXPORT CTMCalculatorDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 1063 };
    enum {
        IDC_TO_UTM = 1049,
        IDC_TO_LATLONG = 1050,
        IDC_INPUT_LABEL1 = 1051,
        IDC_INPUT_LABEL2 = 1052,
        IDC_INPUT1 = 1053,
        IDC_INPUT2 = 1054,
        IDC_EAST_WEST = 1055,
        IDC_NORTH_SOUTH = 1056,
        IDC_BY_ZONE = 1057,
        IDC_BY_MERIDIAN = 1058,
        IDC_ZONE = 1059,
        IDC_MERIDIAN = 1060,
        IDC_OUTPUT_NAME1 = 1061,
        IDC_OUTPUT_NAME2 = 1062,
        IDC_ELLIPSOID = 1063,
        IDC_MERIDIAN_LABEL = 7097,
        IDC_ZONE_LABEL = 7100,
        IDC_POLAR = 7101,
        IDC_OVERWRITE = 7102,
        IDC_CREATE = 7103,
        IDC_OUTPUT1 = 7104,
        IDC_OUTPUT_LABEL2 = 7105,
        IDC_OUTPUT_LABEL1 = 7106,
        IDC_OUTPUT2 = 7107
    };
    static constexpr int kEllipsoids = 28;  // the projection library's list of choices

    explicit CTMCalculatorDlg(CWnd* parent = nullptr);
    ~CTMCalculatorDlg() override;

    void SetView(CKVSpreadSheetView* view) { m_view = view; }
    // Releases the projection library once the dialog has closed.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Process.
    void OnOK() override;

    void OnToUTM();
    void OnToLatLong();
    void OnByZone();
    void OnByMeridian();
    void OnZoneLabel();
    void OnMeridianLabel();
    void OnZoneChanged();
    void OnMeridianChanged();
    void OnEastWestChanged();
    void OnNorthSouthChanged();
    void OnInput1Changed();
    void OnInput2Changed();
    void OnEllipsoidChanged();
    void OnOutputMode();

    void UpdateLabels();
    void SelectChannels();
    int CheckChannels();
    void ToUTM();
    void ToLatLong();

    // ---- fields
    int m_direction = 0;  // 0 latitude/longitude to UTM, 1 back
    int m_centralMeridian = 3;
    std::string m_outputName1, m_outputName2;
    int m_zoneMode = 0;  // 0 the zone is typed, 1 the central meridian
    std::string m_inputLabel1, m_inputLabel2;
    int m_zone = 0;
    BOOL m_polar = FALSE;
    std::string m_outputLabel1, m_outputLabel2;
    int m_outputMode = 1;  // 0 overwrite, 1 create
    CKVSpreadSheetView* m_view = nullptr;
    HMODULE m_library = nullptr;
    int m_outputPosition1 = -1, m_outputPosition2 = -1;  // display positions + 1
    int m_eastWest = 0;
    int m_south = 0;
    BOOL m_irishGrid = FALSE;
    int m_savedZone = 0, m_savedMeridian = 0;
    BOOL m_inputsChosen = FALSE;
    // The file of the projection library in the program folder.
    std::string m_libraryFile = "MapProj.dll";

    using ForwardProc = int (*)(int, int, int, int, double, double, int, double*, double*);
    using LongitudeToZoneProc = int (*)(int, double, int*);
    using ZoneToCMProc = int (*)(int, int*);
    using CMToZoneProc = int (*)(int*, int);
    using InverseProc = int (*)(int, double, double, int, int, int, double*, double*);
    ForwardProc m_forward = nullptr;
    LongitudeToZoneProc m_longitudeToZone = nullptr;
    ZoneToCMProc m_zoneToCM = nullptr;
    CMToZoneProc m_cmToZone = nullptr;
    InverseProc m_inverse = nullptr;

private:
    CFileSession* session() const;
    bool bindLibrary();
    void releaseLibrary();
    void fillChannelLists();
    void hemispheresAndZoneFromData(bool eastWest, bool zone, bool northSouth);
    void zoneFromData();
    void showOutputMode();
    void setZoneBoxes();
    void enableProjectionChoice(bool enable);
    void writeNumbers();
    // The display position + 1 of the channel chosen in a list, -1 for none.
    int chosen(int listId) const;
    void choose(int listId, int position);
    double firstValue(int listId) const;
    std::string ellipsoidName() const;
    int ellipsoidCode() const;
    // The two output channels (created in create mode): their file indexes, false when none could be had.
    bool outputChannels(const char* units, int& file1, int& file2);
    // The channel of a list over all lines.
    std::vector<double> readAll(int listId) const;
    void afterConversion(int file1, int file2);
    bool m_updating = false;
};
