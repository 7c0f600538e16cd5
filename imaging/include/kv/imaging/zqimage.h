#pragma once
// Saving a window's drawing as a raster image or a metafile, opening raster images, and the georeferencing side
// files of a raster: the one-line ".map" file, world files and MapInfo TAB files.
#include <cstdint>
#include <string>

#include "kv/export.h"
#include "kv/message.h"

class CWnd;
class CxImage;

// Sent to the window being saved, wParam a CDC* to draw its whole picture into (origin at the top left).
constexpr UINT UM_DRAW_TO_DC = WM_USER + 18;

// The projection of a raster's map coordinates, for the side files that state one (the TAB file): a UTM zone on
// a hemisphere and an ellipsoid numbered as the projection library numbers them (kv/projection/map_proj.h: 1 to
// 26, 27 the Irish Grid). A zone of 0 or an ellipsoid of -1 means not known: the TAB file then says plain metres
// on no earth rather than claim a projection.
struct MapProjection {
    int zone = 0;
    bool south = false;
    int ellipsoid = -1;
    bool Known() const { return (zone >= 1 && zone <= 60 && ellipsoid >= 1 && ellipsoid <= 26) || ellipsoid == 27; }
};

// The georeference of a raster. x0 is the left edge, y0 the bottom, x1 the right, y1 the top, in map units.
struct MapInfo {
    std::int32_t kind = 17;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double scale = 1.0;
    std::string rasterFile;
    MapProjection projection;
};

// Results of ReadMapFile.
constexpr int kMapFileCancelled = -1, kMapFileFailed = 0, kMapFileRead = 1, kMapFileRasterMissing = 2;

// Saves the view's drawing (its client area) to file, by the file's extension; an empty name asks for one and
// hands the chosen path back. 1 when a file was written; 0 without a view, when the choice was cancelled, when
// the name has no extension, or when the image could not be made or saved (with a message).
KV_EXPORT_C int ImageExporter(CWnd* view, std::string& file);
// Replaces *image by the raster read from file (the caller tests IsValid); 0 for metafiles, which it does not
// open.
KV_EXPORT_C int OpenImage(CxImage** image, std::string file);
// Reads a side file into info; with an empty name the user chooses the file, whose path comes back in file.
// kMapFileCancelled, kMapFileFailed (info untouched), kMapFileRead, or kMapFileRasterMissing.
KV_EXPORT_C int ReadMapFile(std::string& file, MapInfo* info);
// Saves the view's drawing as a raster the user chooses and, when asked for, its side files; file receives the
// raster's path.
KV_EXPORT_C void SaveMapFile(CWnd* view, std::string& file, MapInfo* info);
// Writes the side files the user chooses for an existing raster; true when each one chosen was written.
KV_EXPORT bool SaveRasterToMapFile(std::string& rasterFile, MapInfo& info);
