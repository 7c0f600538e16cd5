#pragma once
// GridLayout: the grid nodes that have data near them, so that the caller can blank all the others.
#include <vector>

#include "kv/export.h"
#include "kv/message.h"

// A plane point, x then y.
struct Point_dbl {
    double x;
    double y;
};

extern "C" {
// Lists, in increasing order, the positions in `nodes` of the nodes that lie closer than `radius` to a data
// point. Consecutive nodes are neighbours: a node within the radius (bounds included) of the data point that
// settled the previous hit is listed at once; any other node is listed when the first data point, in data
// order, strictly closer than the radius exists. *nodeList needs room for one entry per node; *count receives
// the number listed. Data and nodes are only read.
KV_EXPORT void Find_Invalid_Data_Locus(std::vector<Point_dbl>* data, std::vector<Point_dbl>* nodes, double radius,
                                       int** nodeList, int* count);

// The same question on a regular grid: node (i, j) lies at (uMin + i dU, vMin + j dV) in the frame turned by
// `angle` (radians) about (x0, y0), and it is near data when a data point lies in its closed square of
// half-width `radius`. Mode 1 works on the whole grid; mode 3 works in tiles of at most 256 x 256 nodes and,
// when there is more than one tile, sends the percentage done before each tile as UM_BLANKING_PROGRESS. Any
// other mode does nothing. The list holds i + j nU for every near node, i outer and j inner; *nodeList needs
// room for nU nV entries. The data points are shifted in place by (-x0, -y0).
KV_EXPORT void Find_Invalid_Data_LocusFastSplit(int mode, std::vector<Point_dbl>* data, double x0, double y0,
                                                double uMin, double vMin, double dU, double dV, int nU, int nV,
                                                double angle, double radius, int** nodeList, int* count,
                                                HWND progressWindow);

// The earlier form of the grid search: it shifts the data points by (-x0, -y0) and lists every node of the
// grid (i outer, j inner) without any distance test; *count receives nU nV.
KV_EXPORT void Find_Invalid_Data_LocusFast(std::vector<Point_dbl>* data, double x0, double y0, double uMin, double vMin,
                                           double dU, double dV, int nU, int nV, double angle, double radius,
                                           int** nodeList, int* count);
}
