#pragma once
// The three views of the filter dialog: the cell grid of the current line (where a click on a column picks the
// channel), the profile plot of unfiltered and filtered values, and the spectrum plot of a segment. Each is an
// interface that the dialog hands what the view shows whenever it changes; the recording stand-ins below keep
// what they were handed and draw nothing.
#include <string>
#include <vector>

namespace kvfilter {

struct LineGridState {
    int line = -1;  // line record
    int channel = -1;  // file channel index
};

struct ResultPlotState {
    int line = -1, channel = -1;
    long firstRow = 0, lastRow = -1;  // 0-based selection of the line
    int page = -1;
    long pageSize = 0;
    bool plotAll = false, plotPage = false, zoom = false;
    bool filteredReady = false;
    std::string filteredPath;  // empty when there are no filtered values to show
};

struct SpectrumPlotState {
    int line = -1;
    int page = -1;  // the segment shown
    int fftLength = 0;
    bool spectraReady = false;
    bool zoom = false, logFrequency = false, logAmplitude = false;
    std::string spectrumPath;  // empty when there is no spectrum to show
};

class IFilterLineGrid {
public:
    virtual ~IFilterLineGrid();
    virtual void Show(const LineGridState& state) = 0;
};

class IFilterResultPlot {
public:
    virtual ~IFilterResultPlot();
    virtual void Show(const ResultPlotState& state) = 0;
};

class IFilterSpectrumPlot {
public:
    virtual ~IFilterSpectrumPlot();
    virtual void Show(const SpectrumPlotState& state) = 0;
};

template <class Interface, class State>
class CRecordingView : public Interface {
public:
    void Show(const State& state) override { handed.push_back(state); }
    std::vector<State> handed;
};

using CRecordingLineGrid = CRecordingView<IFilterLineGrid, LineGridState>;
using CRecordingResultPlot = CRecordingView<IFilterResultPlot, ResultPlotState>;
using CRecordingSpectrumPlot = CRecordingView<IFilterSpectrumPlot, SpectrumPlotState>;

}  // namespace kvfilter
