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
