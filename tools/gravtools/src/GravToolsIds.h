#pragma once
// The resource ids of GravTools: its dialogs, their controls and its icons. The gravity correction dialog, its
// four pages and the absolute gravity dialog keep the ids of their long-standing templates (3000..4042); ids
// the library picks itself lie in its own range, 19000..19099.
#include "kv/message.h"

// Gravity correction dialog and its pages.
constexpr UINT IDD_GRAVITY_CORRECTION = 3000, IDD_THEORETICAL_GRAVITY = 3002, IDD_FREE_AIR_CORRECTION = 3003,
               IDD_TIDAL_CORRECTION = 3004, IDD_BOUGUER_CORRECTION = 3005;
constexpr int IDC_GC_LATITUDE = 4002, IDC_GC_LONGITUDE = 4005, IDC_GC_ELEVATION = 4023, IDC_GC_ALGORITHMS = 3006;
// Shared by the pages: the "Output Channel:" group.
constexpr int IDC_PAGE_OUTPUT_GROUP = 3008;
// Theoretical gravity page.
constexpr int IDC_TG_SYSTEM_LABEL = 3012, IDC_TG_SYSTEM = 3001, IDC_TG_OUTPUT = 4001, IDC_TG_NEW_NAME = 4004,
              IDC_TG_OVERWRITE = 4006, IDC_TG_CREATE = 4008;
// Free-air page.
constexpr int IDC_FA_OUTPUT = 4012, IDC_FA_OVERWRITE = 4014, IDC_FA_CREATE = 4016, IDC_FA_NEW_NAME = 4017;
// Tidal page.
constexpr int IDC_TD_DATE_LABEL = 4030, IDC_TD_TIME_LABEL = 4031, IDC_TD_DATE = 4028, IDC_TD_TIME = 4029,
              IDC_TD_GMT_LABEL = 4032, IDC_TD_GMT = 4033, IDC_TD_OUTPUT = 4024, IDC_TD_OVERWRITE = 4025,
              IDC_TD_CREATE = 4026, IDC_TD_NEW_NAME = 4027;
// Bouguer page.
constexpr int IDC_BG_DENSITY_LABEL = 3007, IDC_BG_DENSITY = 3009, IDC_BG_DENSITY_UNITS = 3011, IDC_BG_OUTPUT = 4019,
              IDC_BG_NEW_NAME = 4020, IDC_BG_OVERWRITE = 4021, IDC_BG_CREATE = 4022;
// The separator lines above the pages' output groups.
constexpr int IDC_PAGE_SEPARATOR = 19001;

// Absolute gravity dialog.
constexpr UINT IDD_ABS_GRAVITY = 4000;
constexpr int IDC_AG_STATION_CHANNEL = 4034, IDC_AG_STATION = 4035, IDC_AG_ABSOLUTE = 4036, IDC_AG_READING = 4042,
              IDC_AG_OUTPUT = 4037, IDC_AG_OVERWRITE = 4038, IDC_AG_CREATE = 4040, IDC_AG_NEW_NAME = 4041;

// Icons: browse, and the local terrain correction.
constexpr UINT IDI_GRAV_BROWSE = 4003, IDI_GRAV_TERRAIN = 4015;

// Terrain correction dialog.
constexpr UINT IDD_TERRAIN_CORRECTION = 4007;
constexpr int IDC_TC_GRID_FILE = 4045, IDC_TC_BROWSE = 4046, IDC_TC_X = 4072, IDC_TC_Y = 4073, IDC_TC_ELEVATION = 4074,
              IDC_TC_NEW_NAME = 4075, IDC_TC_OUTPUT = 4076, IDC_TC_OVERWRITE = 4038, IDC_TC_CREATE = 4040,
              IDC_TC_DENSITY = 3009, IDC_TC_INNER = 3010, IDC_TC_OUTER = 3011, IDC_TC_PROGRESS = 4068,
              IDC_TC_PERCENT = 4080, IDC_TC_COUNT = 4081;

// Local terrain correction dialog.
constexpr UINT IDD_LOCAL_TERRAIN = 4013;
constexpr int IDC_LT_STATION = 4106, IDC_LT_X = 4101, IDC_LT_Y = 4102, IDC_LT_ELEVATION = 4074,
              IDC_LT_POINTS_FILE = 4103, IDC_LT_BROWSE = 4046, IDC_LT_POINT_STATION = 4107, IDC_LT_POINT_X = 4104,
              IDC_LT_POINT_Y = 4105, IDC_LT_POINT_ELEVATION = 4076, IDC_LT_OUTPUT = 4108, IDC_LT_NEW_NAME = 4109,
              IDC_LT_OVERWRITE = 4038, IDC_LT_CREATE = 4040, IDC_LT_DENSITY = 3009, IDC_LT_PROGRESS = 4110;

// The regional topography grid wizard: step 1 (the region), step 2 (the elevation model), step 3 (the grid).
constexpr UINT IDD_TOPO_STEP1 = 107, IDD_TOPO_STEP2 = 4010, IDD_TOPO_STEP3 = 4011;
constexpr int IDC_TW_MIN_LON = 4084, IDC_TW_MAX_LON = 4085, IDC_TW_MIN_LAT = 4082, IDC_TW_MAX_LAT = 4083;
constexpr int IDC_TW_FROM_FILE = 4086, IDC_TW_LON_CHANNEL = 4088, IDC_TW_LAT_CHANNEL = 4087, IDC_TW_SURVEY_AREA = 4089;
constexpr int IDC_TW_DEM_FILE = 4054, IDC_TW_DEM_BROWSE = 4055, IDC_TW_ROWS = 4056, IDC_TW_COLS = 4057,
              IDC_TW_DEM_MIN_LAT = 4058, IDC_TW_DEM_MAX_LAT = 4059, IDC_TW_DEM_MIN_LON = 4060,
              IDC_TW_DEM_MAX_LON = 4061, IDC_TW_OUT_FILE = 4063, IDC_TW_OUT_BROWSE = 4064, IDC_TW_NEW_FILE = 4067,
              IDC_TW_ADD_TO_FILE = 4066, IDC_TW_PROGRESS = 4090, IDC_TW_STATUS = 4069, IDC_TW_LOAD = 4091;
constexpr int IDC_TW_ELEVATION_FILE = 4092, IDC_TW_MIN_ELEV = 4086, IDC_TW_MAX_ELEV = 4087, IDC_TW_ELLIPSOID = 4093,
              IDC_TW_POLAR = 4094, IDC_TW_ZONE = 4088, IDC_TW_CELL = 4095, IDC_TW_GRID_FILE = 4097,
              IDC_TW_GRID_BROWSE = 4098;
