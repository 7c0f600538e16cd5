#pragma once
// The grid file (".tgq"): the line "G2.1", the grid's geometry, then nU x nV nodes of X, Y and Z (u running
// fastest), all little-endian. A Z of 1e30 is a blank node.
#include <cstdint>
#include <string>

#include "kv/export.h"

// A node array of count doubles, not filled, released with delete[]; large arrays are backed by large pages where
// the system offers them, so filling them is not dominated by page faults.
KV_EXPORT double* NewGridNodes(std::int64_t count);

// Reads a grid file. The three node arrays (nU x nV doubles each, node k = v x nU + u) are allocated here and
// released by the caller with delete[]. 1 when the file was read; 0 otherwise, with every output untouched.
KV_EXPORT int ReadTGFFile(std::string path, int& nU, int& nV, double& uMin, double& uMax, double& vMin, double& vMax,
                          double& xCenter, double& yCenter, float& angle, double& radius, double*& X, double*& Y,
                          double*& Z);

// Writes a grid file; an existing file is replaced only once the new one was written completely. 1 on success.
KV_EXPORT int SaveTGFFile(std::string path, int nU, int nV, double uMin, double uMax, double vMin, double vMax,
                          double xCenter, double yCenter, float angle, double radius, double* X, double* Y, double* Z);
