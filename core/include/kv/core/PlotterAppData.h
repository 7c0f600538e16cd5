#pragma once
// The curves the profile plotter draws along the current line of a session: which channel each curve shows, its
// values for the current line, its colour and styles, its value range and the range the plotter shows. Curve 0 is
// always the X axis (a channel, or the location numbers 1 .. n).
#include <cstdint>
#include <memory>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/core/types.h"
#include "kv/export.h"

class CFileSession;

// One curve. It owns its values: a copy is a copy of them, so no two curves ever free one array.
struct KV_EXPORT ChannelData {
    ChannelData();

    int channel;  // file channel index; -1 for the location numbers
    std::vector<double> data;  // one value per point of the current line
    std::uint32_t color;  // 0x00BBGGRR
    int colorIndex;
    double yMin;
    double yMax;
    LINE_STYLE lineStyle;
    SYMBOL_STYLE symbolStyle;
    int scaleStyle;
    int lineWidth;
    int symbolSize;
};

class KV_EXPORT CPlotterAppData {
public:
    struct Extremes {
        double min;
        double max;
    };
    static constexpr int kColorCount = 45;
    // The colour table new curves take their colours from; black for an index outside it.
    static std::uint32_t TableColor(int index);
    // Lines of this many points or more get curves without symbols.
    static constexpr long kSymbolLimit = 5000;

    explicit CPlotterAppData(CFileSession* owner);
    virtual ~CPlotterAppData();
    CPlotterAppData(const CPlotterAppData&) = delete;
    CPlotterAppData& operator=(const CPlotterAppData&) = delete;

    // Frees all curves and makes the X axis of the location numbers of the current line.
    void Initialize();
    void DeallocateDataArray();
    void AddChannelData(int channel);
    // index -1 appends a curve for the channel; another index replaces that curve, keeping its colour and symbol.
    void InsertChannel(int channel, int index);
    void RefreshChannelData(int channel);
    void RemoveChannelData(int channel);
    void ChangeXArrayChannel(int channel);
    int IsAlreadyExist(int channel) const;
    int GetCurveIndex(int channel) const;
    int GetChannelIndex(int curve) const;
    double* GetPtrData(int channel);
    double* GetCurvePtrData(int curve);
    int GetCurveDisplayFormat(int curve) const;
    int GetCurveTemplateFormat(int curve) const;
    int GetCurveNumDecPlaces(int curve) const;
    void GetCurveDisplayExtremes(int curve, double& min, double& max) const;
    void SetCurveDisplayExtremeMin(int curve, double value);
    void SetCurveDisplayExtremeMax(int curve, double value);
    void GetCurveExtremes(int curve);
    void RecalculateExtremes();
    // Min and max over the values whose location of the current line is not marked deleted; with all = 0 only
    // valid values count. 1e30 and -1e30 when none counts.
    void GetMinMaxInArrayDouble(const double* values, long n, int all, double& min, double& max) const;
    int GetFirstAvailableColorIndex() const;
    void ChangeProfile();
    void SplitProfileAtLocation(long location);
    void RefreshData(const KVCell* cells, long count);
    void ResetProfile();
    int GetCurveNumber() const;
    long GetSizeData() const;

    // Fields of a curve; the curve index must be valid.
    std::uint32_t GetCurveColor(int curve) const;
    void SetCurveColor(int curve, std::uint32_t color);
    int GetCurveColorIndex(int curve) const;
    LINE_STYLE GetCurveLineStyle(int curve) const;
    void SetCurveLineStyle(int curve, LINE_STYLE style);
    SYMBOL_STYLE GetCurveSymbolStyle(int curve) const;
    void SetCurveSymbolStyle(int curve, SYMBOL_STYLE style);
    int GetCurveScaleStyle(int curve) const;
    void SetCurveScaleStyle(int curve, int style);
    int GetCurveLineWidth(int curve) const;
    void SetCurveLineWidth(int curve, int width);
    int GetCurveSymbolSize(int curve) const;
    void SetCurveSymbolSize(int curve, int size);
    double GetCurveYMin(int curve) const;
    double GetCurveYMax(int curve) const;

protected:
    // The values of a channel (or the location numbers) for the current line; false when the count differs from
    // the number of points.
    bool loadValues(int channel, std::vector<double>& values) const;
    bool validCurve(int curve) const;

    std::vector<std::unique_ptr<ChannelData>> m_curves;
    std::vector<Extremes> m_extremes;
    long m_points;
    CFileSession* m_owner;
};
