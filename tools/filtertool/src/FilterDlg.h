#pragma once
// "Filter": the filter tool's dialog. The user picks a line, the rows of each line, a filter and its parameters;
// Run filters the current channel along every listed line on worker threads, one piece at a time, into the
// run's temporary files, and the views show the result. The rules of the selection live in a CFilterModel, the
// run in a CFilterChain.
#include <memory>
#include <string>

#include "FilterModel.h"
#include "FilterProgressDlg.h"
#include "FilterRun.h"
#include "FilterViews.h"
#include "kv/ui/controls.h"
#include "kv/uikit/SizingDialog.h"

class CFileSession;

class CFilterDlg : public CSizingDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CFilterDlg(CWnd* parent = nullptr);
    ~CFilterDlg() override;

    CFileSession* m_session = nullptr;
    kvfilter::CFilterModel m_model;

    // The fields of the controls.
    long m_totalRows = 0;
    int m_selectAll = 1, m_allLines = 1;
    long m_fromRow = 1, m_toRow = 0;
    int m_domain = 1;
    long m_fftLength = 0;
    double m_interval = 1.0;
    long m_segments = 0;
    int m_transformOnly = 0;
    double m_rate = 1.0;
    int m_spectralZoom = 0, m_resultZoom = 0, m_plotPage = 0, m_plotAll = 0;
    int m_transformKind = 0;
    int m_logFrequency = 0, m_logAmplitude = 0;
    long m_replace = 0;
    long m_pageSize = 0;
    int m_page = -1;

    CComboBox m_lines, m_filters, m_timeChannels, m_pages;
    CEdit m_fromEdit, m_toEdit, m_pageSizeEdit;
    CButton m_spectralZoomButton, m_resultZoomButton, m_logFrequencyButton, m_logAmplitudeButton;

    // The filter's parameters as the parameter dialogs gave them.
    kvfilter::FilterParameters m_parameters;

    // The run.
    std::unique_ptr<kvfilter::CFilterChain> m_chain;
    CFilterProgressDlg m_progress;
    BOOL m_running = FALSE, m_ended = TRUE;
    BOOL m_spectraReady = FALSE, m_filteredReady = FALSE;
    // Where the run's progress texts go besides the progress dialog (tests watch them).
    std::function<void(const std::string&)> m_progressWatch;

    // The views, in the places of their frames.
    std::unique_ptr<kvfilter::CListGridView> m_lineGrid;
    std::unique_ptr<kvfilter::CResultView> m_resultPlot;
    std::unique_ptr<kvfilter::CSpectralView> m_spectrumPlot;

    // The save state: after a save that created a channel, later saves propose replacing it.
    int m_saveChannel = -1;  // file channel index
    std::string m_saveName;
    BOOL m_channelCreated = FALSE;
    // The run whose values Save writes (its lines and mode).
    kvfilter::FilterSettings m_ranSettings;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override { }
    void OnCancel() override;

    void OnLineChange();
    void OnSelectAll();
    void OnAllLines();
    void OnRowsLeft();
    void OnTimeChannel();
    void OnIntervalLeft();
    void OnRateLeft();
    void OnFilterChange();
    void OnFftLengthLeft();
    void OnReplaceLeft();
    void OnPlotPage();
    void OnPlotAll();
    void OnPageChange();
    void OnPageSizeLeft();
    void OnSpin(NMHDR* hdr, LRESULT* result);
    void OnResultZoom();
    void OnSpectralZoom();
    void OnLogCheck();
    void OnRun();
    void OnSave();
    LRESULT OnWorkerStatus(WPARAM, LPARAM text);
    LRESULT OnTextOther(WPARAM, LPARAM text);
    LRESULT OnStatusText(WPARAM, LPARAM text);
    void OnSize(UINT type, int cx, int cy);

    // The bottom of the profile plot's place and the top of the spectrum plot's place as the dialog opened.
    int m_resultBottom = 0, m_spectralTop = 0;

private:
    void showModel();
    void fillPages();
    void enableFrequencyControls();
    void notReady();
    void refreshViews();
    bool askParameters();
    void endRun();
    CRect placeOf(int id);
    void placeViews();
    void refreshSpectrum();
};
