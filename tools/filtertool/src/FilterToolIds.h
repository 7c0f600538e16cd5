#pragma once
// The resource ids of FilterTool. The dialog templates keep their long-standing numbers; the controls and the
// pictures take ids of the library's range in the id ledger (19500..19599).
#include "kv/message.h"

// Dialog templates.
constexpr UINT IDD_FILTER = 17069, IDD_FILTER_SETTINGS = 16505, IDD_BAND_FILTER = 16512, IDD_DIGITAL_FILTER = 16513,
               IDD_ERROR_INFO = 16510, IDD_FILTER_PROGRESS = 16516, IDD_SAVE_FILTERED = 16509;

// The filter dialog.
constexpr int IDC_FT_LINES = 19500, IDC_FT_TOTAL_ROWS = 19501, IDC_FT_SELECT_ALL = 19502, IDC_FT_ALL_LINES = 19503,
              IDC_FT_FROM = 19504, IDC_FT_TO = 19505, IDC_FT_FREQ_DOMAIN = 19506, IDC_FT_TIME_DOMAIN = 19507,
              IDC_FT_FFT_LENGTH = 19508, IDC_FT_INTERVAL = 19509, IDC_FT_SEGMENTS = 19510,
              IDC_FT_TRANSFORM_ONLY = 19511, IDC_FT_RATE = 19512, IDC_FT_SPECTRAL_ZOOM = 19513,
              IDC_FT_RESULT_ZOOM = 19514, IDC_FT_PLOT_PAGE = 19515, IDC_FT_FAST = 19516, IDC_FT_REGULAR = 19517,
              IDC_FT_LOG_FREQ = 19518, IDC_FT_LOG_AMP = 19519, IDC_FT_PLOT_ALL = 19520, IDC_FT_REPLACE = 19521,
              IDC_FT_PAGE_SIZE = 19522, IDC_FT_GRID_PLACE = 19523, IDC_FT_RESULT_PLACE = 19524,
              IDC_FT_SPECTRAL_PLACE = 19525, IDC_FT_STATUS = 19526, IDC_FT_FILTERS = 19527, IDC_FT_TIME_CHANNEL = 19528,
              IDC_FT_PAGES = 19529, IDC_FT_SPIN = 19530, IDC_FT_RUN = 19531, IDC_FT_SAVE = 19532;

// The filter settings (high and low pass).
constexpr int IDC_FS_TITLE = 19540, IDC_FS_PERIOD = 19541, IDC_FS_FREQUENCY = 19542, IDC_FS_MIN_PERIOD = 19543,
              IDC_FS_NYQUIST = 19544, IDC_FS_ORDER = 19545;
// The band filter settings.
constexpr int IDC_BF_TITLE = 19550, IDC_BF_END = 19551, IDC_BF_MIN_PERIOD = 19552, IDC_BF_NYQUIST = 19553,
              IDC_BF_ORDER = 19554, IDC_BF_START = 19555;
// The running filter settings.
constexpr int IDC_DF_TYPE = 19560, IDC_DF_WIDTH = 19561, IDC_DF_DEVIATION = 19562;
// The segment error list.
constexpr int IDC_EI_LIST = 19570;
// The progress dialog.
constexpr int IDC_FP_LIST = 19580, IDC_FP_PERCENT = 19581, IDC_FP_BAR = 19582;

// The save dialog.
constexpr int IDC_SF_NEW = 19533, IDC_SF_REPLACE = 19534, IDC_SF_NAME = 19535, IDC_SF_UNITS = 19536,
              IDC_SF_CHANNELS = 19537;
// The views in the places of the filter dialog.
constexpr int IDC_FT_GRID_VIEW = 19538, IDC_FT_RESULT_VIEW = 19539, IDC_FT_SPECTRAL_VIEW = 19584;

// The pictures of the four icon checks.
constexpr UINT IDI_FT_ZOOM = 19590, IDI_FT_LOG_FREQ = 19591, IDI_FT_LOG_AMP = 19592;
