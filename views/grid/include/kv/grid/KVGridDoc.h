#pragma once
// The grid document: a map of one channel of a session's survey file. It binds itself to the active session when
// it is made, keeps the channels of X, Y and the mapped value, reads the lines through the session's grid data,
// and holds what the map needs beside the view: the view window and the axis frame, the value range the colours
// span, the node arrays of the current grid, the colour classes, the map scale, the latitude/longitude lines and
// a raster map image. One grid document lives per session, shown or hidden, until the session ends.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kv/grid/ColorClasses.h"
#include "kv/ui/doc.h"
#include "kv/ui/view_host.h"

class CFileSession;
class CGridAppData;
class CKVGridding;
class CKVCoordinates;
class CxImage;

// An array the grid document owns: made, replaced and freed by the document alone. It reads as the pointer to its
// first value (null while it holds none), so that readers take it as they take any array of values.
template <class T>
class KVGridArray {
public:
    // Holds the values given; the ones held before are freed.
    void Reset(std::unique_ptr<T[]> values = nullptr) { m_values = std::move(values); }
    // Holds count values, each T() at first.
    void Make(std::size_t count) { m_values = std::make_unique<T[]>(count); }
    operator T*() const { return m_values.get(); }

private:
    std::unique_ptr<T[]> m_values;
};

// A latitude or longitude line of the map: its first and last traced point inside the axis frame, its value in
// decimal degrees and its label.
struct KVLatLonLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double value = 0;
    std::string label;
};

class CKVGridDoc : public CDocument {
public:
    CKVGridDoc();
    ~CKVGridDoc() override;
    CKVGridDoc(const CKVGridDoc&) = delete;
    CKVGridDoc& operator=(const CKVGridDoc&) = delete;

    // ---- the framework's operations
    virtual void Serialize() { }
    void SetTitle(const std::string& title) override;
    // The session the document is opened on and the channels (display positions) its first choice takes: given
    // by the library's opening (OpenKVGridDocument) before OnNewDocument.
    void OpenOn(CFileSession* session, const KVGridChannelPreset& preset);
    BOOL OnNewDocument() override;
    // The grid window is only hidden; the document ends with its session (CloseDocument).
    void OnCloseDocument() override;
    void CloseDocument();

    // ---- the data (lines and locations in session order, deleted ones included)
    int GetLineCount() const;
    BOOL IsLineDeleted(int line) const;
    int GetLocationCount(int line) const;
    BOOL IsLocationDeleted(int line, int loc) const;
    double GetX(int line, int loc) const;
    double GetY(int line, int loc) const;
    double GetValue(int line, int loc) const;
    int GetTotalLocationCount() const;
    int GetUsableLocationCount() const;
    BOOL IsInFrame(int line, int loc) const;
    void SetClipToFrame(BOOL clip);
    void SetXRange(double a, double b);
    void SetYRange(double a, double b);

    // ---- ranges, classes, the nearest location
    void ComputeDataRanges();
    void ClipValueRange();
    void RecomputeFromData();
    double FindNearestLocation(double& x, double& y, int& line, int& loc);
    void SetCurrentLocation(int line, int loc);
    BOOL Interpolate(HWND view);
    void ResetChannelData();
    void ReloadChannelData(int which, BOOL recompute);
    BOOL ChooseChannels();
    void ComputeDataClasses(double min, double max, int mode);
    void ComputeNodeClasses(double min, double max, int mode);

    // ---- the nodes of the current grid
    void GetNodeExtent(double& xmin, double& xmax, double& ymin, double& ymax) const;
    void GetNodeValueRange(double& min, double& max) const;
    void GetNodeMean(double& mean) const;
    void ClipNodeValueRange(double& min, double& max) const;
    // The three node arrays (count entries each) become the document's; the previous ones are freed.
    void SetNodes(std::unique_ptr<double[]> x, std::unique_ptr<double[]> y, std::unique_ptr<double[]> z, long count);
    void FreeNodes();
    long GetNodeCount() const { return m_nNodeCount; }

    // ---- the session
    int UpdateCurrentLine();
    int UpdateCurrentLocation();
    std::string GetFilePath() const;
    std::string GetLineName(int line) const;
    int GetChannelCount() const;
    std::string GetChannelFullName(int channel) const;
    int GetDisplayIndex(int channel) const;
    int GetDisplayChannelType(int position) const;
    std::string GetDisplayChannelName(int position) const;
    BOOL HasTextChannel() const;
    void GetDataDecimals(int& decimals) const;
    int GetLabelDecimals() const;
    std::string GetEllipsoidName(int index) const;
    BOOL UpdateGriddingDefaults();
    BOOL LoadMapImage(const std::string& path);
    CFileSession* GetSession() const { return m_pSession; }

    // ---- axis frame and map scale
    // Round tick spacing and frame for one axis; the number of ticks. A zero range becomes 10 wide (max moves);
    // a range that gives no usable step (no data, not finite, lost in the magnitude) gives 0..10 by 1.
    static int ComputeAxisTicks(double& step, double& min, double& max, double& start, double& end);
    // The axis frame, steps and tick counts over the view window.
    void ComputeAxisFrame();
    static int ScaleForTicks(float xStep, float yStep);
    void SetScaleIntervals(int scale);
    // The latitude/longitude lines over the axis frame (both arrays rebuilt).
    void BuildLatLonLines();
    // Labels of a line, from its value in seconds of arc.
    std::string FormatLatitude(double seconds) const;
    std::string FormatLongitude(double seconds) const;
    // Zone, ellipsoid, hemisphere and kind from the latitude and longitude channels; unchanged when none fits.
    void DetectUTMParameters();
    void ZoneFromLongitude();
    // The latitude and longitude channels from two display positions.
    void SetLatLonChannels(int latPosition, int lonPosition);
    BOOL EditLatLonSettings();
    // One cell of the survey file as a double; 1e30 for missing values and text.
    double GetCellValue(int line, int channel, long loc) const;
    // Both latitude/longitude line arrays emptied and both show flags cleared.
    void RemoveLatLonLines();

    // ---- grid files and the grid difference
    BOOL LoadGrid();
    BOOL SaveGridAs();
    BOOL ReadTGQFile(const char* path);
    BOOL ReadGeosoftFile(const char* path);
    BOOL WriteTGQFile(const char* path);
    BOOL WriteGeosoftFile(const char* path);
    BOOL WriteSurferFile(const char* path);
    void SaveNodeCopy();
    BOOL ApplyGridDifference();
    // The grid difference of the Mesh Grid page's "Load 1": copy, load, difference, then the node range, its
    // clipping and the node classes.
    BOOL LoadGridDifference();

    CFileSession* m_pSession = nullptr;
    // The channels of the first choice; none once it is made.
    KVGridChannelPreset m_preset;
    CGridAppData* m_pGridData = nullptr;
    std::unique_ptr<CKVGridding> m_pGridding;
    std::unique_ptr<CKVCoordinates> m_pCoordSystem;
    std::unique_ptr<CxImage> m_pMapImage;
    int m_nXChannel = -1, m_nYChannel = -1, m_nDataChannel = -1;
    int m_nLatChannel = -1, m_nLonChannel = -1;
    double m_dLatStep = 0.5, m_dLonStep = 0.5;
    KVGridArray<double> m_pNodeX, m_pNodeY, m_pNodeZ;
    KVGridArray<double> m_pSavedNodeZ;
    double m_dClipFraction = 0.025f;
    double m_dXMin = 0, m_dXMax = 0, m_dYMin = 0, m_dYMax = 0;
    double m_dAxisX0 = 0, m_dAxisX1 = 0, m_dAxisY0 = 0, m_dAxisY1 = 0;
    int m_nYTicks = 9, m_nXTicks = 11;
    double m_dYTickStep = 0, m_dXTickStep = 0;
    BOOL m_bShowLonLines = FALSE, m_bShowLatLines = FALSE;
    KVGridArray<double> m_pClassBounds;
    KVGridArray<int> m_pClassCounts;
    BOOL m_bHasGrid = FALSE;
    // The hint of UpdateAllViews when the document has lost its grid (DropGrid).
    static constexpr LPARAM kHintGridDropped = 1;
    // The document holds no grid any more: its views are told (kHintGridDropped) and take off what only a grid
    // shows.
    void DropGrid();
    int m_nCoordMode = 2;
    int m_nZone = 0;
    int m_nEllipsoid = -1;
    int m_nScale = 25000;
    int m_nProjection = 0;
    int m_nHemisphere = -1;
    int m_nEastWest = 0;
    double m_dMapScale = 0;
    float m_fMapLeft = 0, m_fMapBottom = 0, m_fMapRight = 0, m_fMapTop = 0;
    std::string m_strMapRaster;
    std::string m_strMapGeoref;
    BOOL m_bRasterMode = FALSE;
    int m_nCurLocation = 0, m_nCurLine = 0;
    int m_nSavedNodeCount = 0;
    std::vector<KVLatLonLine> m_latLines, m_lonLines;
    int m_nLineInterval = 300, m_nLabelInterval = 300;
    BOOL m_bClipToFrame = FALSE;
    int m_nMapImageWidth = 0, m_nMapImageHeight = 0;
    BOOL m_bReady = FALSE;
    BOOL m_bChannelsSet = FALSE;
    int m_nClassMode = 0;
    double m_dValueMin = 0, m_dValueMax = 0;
    double m_dDataMin = 0, m_dDataMax = 0;

private:
    // The values, X or Y of the used locations (lines and locations not marked deleted), in walk order.
    template <class Visit>
    void forUsedLocations(Visit visit) const;
    void allocateClasses();
    // The nodes' count; the arrays of the current grid all have it.
    long m_nNodeCount = 0;
    // The node counts of the grid the kept copy came from.
    int m_nSavedNU = 0, m_nSavedNV = 0;
    bool m_closing = false;
};
