// The plotter's curves of a session.
#include "kv/core/PlotterAppData.h"

#include <algorithm>
#include <cmath>

#include "kv/core/FileSession.h"
#include "session_values.h"

namespace {

const std::uint32_t kColors[CPlotterAppData::kColorCount] = {
    0x0000FF, 0xFF0000, 0x008000, 0x000080, 0xFF8000, 0x800080, 0x808000, 0x008080, 0x0080FF,
    0x000000, 0x800000, 0x8000FF, 0x00FF00, 0x808080, 0xE18080, 0x7A7A00, 0x000000, 0x0000FF,
    0xFF0000, 0xFF00FF, 0x00007A, 0x7A0000, 0x007A00, 0x7A007A, 0x7A7A00, 0x000000, 0x0000FF,
    0xFF0000, 0xFF00FF, 0x00007A, 0x7A0000, 0x007A00, 0x7A007A, 0x007A7A, 0x7A7A00, 0x000000,
    0x0000FF, 0xFF0000, 0xFF00FF, 0x007A7A, 0x7A7A00, 0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
};

}  // namespace

std::uint32_t CPlotterAppData::TableColor(int index)
{
    return index >= 0 && index < kColorCount ? kColors[index] : 0;
}

ChannelData::ChannelData()
    : channel(-1),
      color(0x0000FF),
      colorIndex(0),
      yMin(1e30),
      yMax(-1e30),
      lineStyle(LS_SOLID),
      symbolStyle(SS_NONE),
      scaleStyle(0),
      lineWidth(0),
      symbolSize(0)
{
}

CPlotterAppData::CPlotterAppData(CFileSession* owner) : m_points(0), m_owner(owner)
{
}

CPlotterAppData::~CPlotterAppData() = default;

bool CPlotterAppData::validCurve(int curve) const
{
    return curve >= 0 && curve < static_cast<int>(m_curves.size());
}

bool CPlotterAppData::loadValues(int channel, std::vector<double>& values) const
{
    values.clear();
    if (channel == -1) {
        values.resize(static_cast<std::size_t>(std::max(m_points, 0L)));
        for (long k = 0; k < m_points; ++k) values[static_cast<std::size_t>(k)] = static_cast<double>(k + 1);
        return true;
    }
    long count = 0;
    double* raw = nullptr;
    m_owner->FillDblArrTotalChanData(channel, count, raw, 0, m_owner->GetCurrentProfile());
    std::unique_ptr<double[]> owned(raw);
    if (!raw) count = 0;
    if (count != m_points) return false;
    values.assign(raw, raw + count);
    return true;
}

void CPlotterAppData::Initialize()
{
    DeallocateDataArray();
    m_points = m_owner->GetCurProfileLocNumber();
    auto axis = std::make_unique<ChannelData>();
    loadValues(-1, axis->data);
    m_curves.push_back(std::move(axis));
    GetCurveExtremes(0);
    m_extremes.push_back({m_curves[0]->yMin, m_curves[0]->yMax});
}

void CPlotterAppData::DeallocateDataArray()
{
    m_curves.clear();
    m_extremes.clear();
}

void CPlotterAppData::AddChannelData(int channel)
{
    if (GetCurveIndex(channel) >= 0)
        RefreshChannelData(channel);
    else
        InsertChannel(channel, -1);
}

void CPlotterAppData::InsertChannel(int channel, int index)
{
    auto curve = std::make_unique<ChannelData>();
    curve->channel = channel;
    if (!loadValues(channel, curve->data)) return;
    const bool replace = index != -1 && validCurve(index);
    if (replace) {
        curve->colorIndex = m_curves[index]->colorIndex;
        curve->color = m_curves[index]->color;
        curve->symbolStyle = m_curves[index]->symbolStyle;
    } else {
        curve->colorIndex = GetFirstAvailableColorIndex();
        curve->color = TableColor(curve->colorIndex);
        if (m_points < kSymbolLimit) {
            // The smallest symbol no other curve uses; with all of them in use the curve shows none.
            for (int style = SS_TRANSPARENT_CIRCLE; style <= SS_CHREST; ++style) {
                bool used = false;
                for (std::size_t c = 1; c < m_curves.size(); ++c) used = used || m_curves[c]->symbolStyle == style;
                if (!used) {
                    curve->symbolStyle = static_cast<SYMBOL_STYLE>(style);
                    break;
                }
            }
        }
    }
    int at = index;
    if (replace) {
        m_curves[index] = std::move(curve);
    } else {
        m_curves.push_back(std::move(curve));
        at = static_cast<int>(m_curves.size()) - 1;
    }
    GetCurveExtremes(at);
    ChannelData& c = *m_curves[at];
    if (std::fabs(c.yMax - c.yMin) < 1e-20) {
        const double top = c.yMax;
        c.yMax = top + 0.1 * std::fabs(top);
        c.yMin = top - 0.1 * std::fabs(top);
    }
    if (replace && at < static_cast<int>(m_extremes.size()))
        m_extremes[at] = {c.yMin, c.yMax};
    else
        m_extremes.push_back({c.yMin, c.yMax});
}

void CPlotterAppData::RefreshChannelData(int channel)
{
    for (std::size_t c = 0; c < m_curves.size(); ++c) {
        if (m_curves[c]->channel != channel) continue;
        std::vector<double> values;
        if (!loadValues(channel, values)) continue;
        m_curves[c]->data = std::move(values);
        GetCurveExtremes(static_cast<int>(c));
    }
}

void CPlotterAppData::RemoveChannelData(int channel)
{
    for (std::size_t c = m_curves.size(); c-- > 0;) {
        if (m_curves[c]->channel != channel) continue;
        m_curves.erase(m_curves.begin() + static_cast<std::ptrdiff_t>(c));
        if (c < m_extremes.size()) m_extremes.erase(m_extremes.begin() + static_cast<std::ptrdiff_t>(c));
    }
}

void CPlotterAppData::ChangeXArrayChannel(int channel)
{
    if (m_curves.empty() || m_curves[0]->channel == channel) return;
    std::vector<double> values;
    if (!loadValues(channel, values)) return;
    m_curves[0]->channel = channel;
    m_curves[0]->data = std::move(values);
    GetCurveExtremes(0);
}

int CPlotterAppData::IsAlreadyExist(int channel) const
{
    return GetCurveIndex(channel) >= 0 ? 1 : 0;
}

int CPlotterAppData::GetCurveIndex(int channel) const
{
    for (std::size_t c = 0; c < m_curves.size(); ++c)
        if (m_curves[c]->channel == channel) return static_cast<int>(c);
    return -1;
}

int CPlotterAppData::GetChannelIndex(int curve) const
{
    return validCurve(curve) ? m_curves[curve]->channel : -1;
}

double* CPlotterAppData::GetPtrData(int channel)
{
    const int c = GetCurveIndex(channel);
    return c < 0 ? nullptr : m_curves[c]->data.data();
}

double* CPlotterAppData::GetCurvePtrData(int curve)
{
    return validCurve(curve) ? m_curves[curve]->data.data() : nullptr;
}

int CPlotterAppData::GetCurveDisplayFormat(int curve) const
{
    const int channel = GetChannelIndex(curve);
    return channel < 0 ? -1 : m_owner->GetChannelDisplayFormat(channel);
}

int CPlotterAppData::GetCurveTemplateFormat(int curve) const
{
    const int channel = GetChannelIndex(curve);
    return channel < 0 ? -1 : m_owner->GetChannelTemplateFormat(channel);
}

int CPlotterAppData::GetCurveNumDecPlaces(int curve) const
{
    const int channel = GetChannelIndex(curve);
    return channel < 0 ? 0 : m_owner->GetChannelNumDecPlaces(channel);
}

void CPlotterAppData::GetCurveDisplayExtremes(int curve, double& min, double& max) const
{
    if (curve < 0 || curve >= static_cast<int>(m_extremes.size())) {
        min = 1e30;
        max = -1e30;
        return;
    }
    min = m_extremes[curve].min;
    max = m_extremes[curve].max;
}

void CPlotterAppData::SetCurveDisplayExtremeMin(int curve, double value)
{
    if (curve >= 0 && curve < static_cast<int>(m_extremes.size())) m_extremes[curve].min = value;
}

void CPlotterAppData::SetCurveDisplayExtremeMax(int curve, double value)
{
    if (curve >= 0 && curve < static_cast<int>(m_extremes.size())) m_extremes[curve].max = value;
}

void CPlotterAppData::GetCurveExtremes(int curve)
{
    if (!validCurve(curve)) return;
    ChannelData& c = *m_curves[curve];
    GetMinMaxInArrayDouble(c.data.data(), static_cast<long>(c.data.size()), 0, c.yMin, c.yMax);
}

void CPlotterAppData::RecalculateExtremes()
{
    for (std::size_t c = 0; c < m_curves.size(); ++c) GetCurveExtremes(static_cast<int>(c));
}

void CPlotterAppData::GetMinMaxInArrayDouble(const double* values, long n, int all, double& min, double& max) const
{
    min = 1e30;
    max = -1e30;
    for (long k = 0; k < n; ++k) {
        if (m_owner->IsLocOfCurrProfileMarkedToDelete(k)) continue;
        const double v = values[k];
        if (!all && kvcore::isInvalidNumber(v)) continue;
        min = std::min(min, v);
        max = std::max(max, v);
    }
}

int CPlotterAppData::GetFirstAvailableColorIndex() const
{
    for (int index = 0; index < kColorCount; ++index) {
        bool used = false;
        for (std::size_t c = 1; c < m_curves.size(); ++c) used = used || m_curves[c]->colorIndex == index;
        if (!used) return index;
    }
    return 0;
}

void CPlotterAppData::ChangeProfile()
{
    m_points = m_owner->GetCurProfileLocNumber();
    for (std::size_t c = 0; c < m_curves.size(); ++c) {
        ChannelData& curve = *m_curves[c];
        if (!loadValues(curve.channel, curve.data)) curve.data.assign(static_cast<std::size_t>(m_points), 1e30);
        GetCurveExtremes(static_cast<int>(c));
        if (c < m_extremes.size()) m_extremes[c] = {curve.yMin, curve.yMax};
    }
}

void CPlotterAppData::SplitProfileAtLocation(long location)
{
    m_points = location;
}

void CPlotterAppData::RefreshData(const KVCell* cells, long count)
{
    int curve = -1;
    int channel = -2;
    for (long k = 0; k < count; ++k) {
        if (cells[k].channel != channel) {
            if (curve >= 0) GetCurveExtremes(curve);
            channel = cells[k].channel;
            curve = GetCurveIndex(channel);
        }
        if (curve < 0) continue;
        ChannelData& c = *m_curves[curve];
        const long location = cells[k].location;
        if (location < 0 || location >= m_points || location >= static_cast<long>(c.data.size())) continue;
        double v;
        if (kvcore::CellAsDouble(*m_owner, m_owner->GetCurrentProfile(), channel, location, v))
            c.data[static_cast<std::size_t>(location)] = v;
    }
    if (curve >= 0) GetCurveExtremes(curve);
}

void CPlotterAppData::ResetProfile()
{
}

int CPlotterAppData::GetCurveNumber() const
{
    return static_cast<int>(m_curves.size());
}
long CPlotterAppData::GetSizeData() const
{
    return m_points;
}

std::uint32_t CPlotterAppData::GetCurveColor(int curve) const
{
    return m_curves.at(curve)->color;
}
void CPlotterAppData::SetCurveColor(int curve, std::uint32_t color)
{
    m_curves.at(curve)->color = color;
}
int CPlotterAppData::GetCurveColorIndex(int curve) const
{
    return m_curves.at(curve)->colorIndex;
}
LINE_STYLE CPlotterAppData::GetCurveLineStyle(int curve) const
{
    return m_curves.at(curve)->lineStyle;
}
void CPlotterAppData::SetCurveLineStyle(int curve, LINE_STYLE style)
{
    m_curves.at(curve)->lineStyle = style;
}
SYMBOL_STYLE CPlotterAppData::GetCurveSymbolStyle(int curve) const
{
    return m_curves.at(curve)->symbolStyle;
}
void CPlotterAppData::SetCurveSymbolStyle(int curve, SYMBOL_STYLE style)
{
    m_curves.at(curve)->symbolStyle = (style >= SS_NONE && style <= SS_CHREST) ? style : SS_NONE;
}
int CPlotterAppData::GetCurveScaleStyle(int curve) const
{
    return m_curves.at(curve)->scaleStyle;
}
void CPlotterAppData::SetCurveScaleStyle(int curve, int style)
{
    m_curves.at(curve)->scaleStyle = style;
}
int CPlotterAppData::GetCurveLineWidth(int curve) const
{
    return m_curves.at(curve)->lineWidth;
}
void CPlotterAppData::SetCurveLineWidth(int curve, int width)
{
    m_curves.at(curve)->lineWidth = width;
}
int CPlotterAppData::GetCurveSymbolSize(int curve) const
{
    return m_curves.at(curve)->symbolSize;
}
void CPlotterAppData::SetCurveSymbolSize(int curve, int size)
{
    m_curves.at(curve)->symbolSize = size;
}
double CPlotterAppData::GetCurveYMin(int curve) const
{
    return m_curves.at(curve)->yMin;
}
double CPlotterAppData::GetCurveYMax(int curve) const
{
    return m_curves.at(curve)->yMax;
}
