#pragma once
// The entry points of the line and file operations library (libLineOps.so). The main program and the
// spreadsheet view load the library by file name ("LineOps.dll"), look an entry up by its plain name, call it
// once and free the library again; every caller casts the looked-up address to the matching type below.
//
// Each entry runs its tool on the caller's thread and returns an int: nonzero for success, 0 for cancel or
// failure. Results that are files come back through the std::string out-argument, which is left untouched on 0.
#include <string>

#include "kv/export.h"

class CWnd;
class CFileSession;

extern "C" {
// Merge of two survey files. 1: merged and to be opened at *resultPath (the union result, or file 1 itself after
// an update), read-only when *nextStep is 1 and read/write when it is 0. 0 otherwise (*nextStep 1, *resultPath
// untouched).
KV_EXPORT int MergeFiles(std::string* resultPath, int* nextStep, CWnd* parent);
// Append of two survey files into a new one. 1 with the result in *resultPath; 0 when cancelled.
KV_EXPORT int AppendFiles(std::string* resultPath, CWnd* parent);
// Stacking of the survey file at inputPath. 1 with the result in *resultPath unless the dialog was cancelled.
KV_EXPORT int StackData(std::string inputPath, std::string* resultPath, CWnd* parent);
// Tools over the caller's session (current line index, current channel as a file channel index).
KV_EXPORT int ChannelInterpolation(CFileSession* session, int currentLine, int currentChannel, CWnd* parent);
KV_EXPORT int HalfSineFlip(CFileSession* session, int currentLine, int currentChannel, CWnd* parent);
KV_EXPORT int BinData(CFileSession* session, int currentLine, int currentChannel, CWnd* parent);
KV_EXPORT int CoordShift(CFileSession* session, CWnd* parent);
// 0 only when the dialog ended with OK and the sort failed; 1 otherwise, also when cancelled.
KV_EXPORT int SortAllByChannel(CFileSession* session, int currentLine, int currentChannel, CWnd* parent);
// Averages the count given rows (location indexes, the element type of the session's selected-rows list) of
// line; no dialog.
KV_EXPORT int AverageDataOfRows(CFileSession* session, int line, int count, long* rows);
KV_EXPORT int DriftCorrection(CFileSession* session, int currentLine, int currentChannel, CWnd* parent);
// A new survey file. 1 with its path in *resultPath; 0 when cancelled.
KV_EXPORT int CreateNewFile(std::string* resultPath, CWnd* parent);
}

// The types callers cast the looked-up addresses to.
using MergeFilesProc = decltype(&MergeFiles);
using AppendFilesProc = decltype(&AppendFiles);
using StackDataProc = decltype(&StackData);
using ChannelInterpolationProc = decltype(&ChannelInterpolation);
using HalfSineFlipProc = decltype(&HalfSineFlip);
using BinDataProc = decltype(&BinData);
using CoordShiftProc = decltype(&CoordShift);
using SortAllByChannelProc = decltype(&SortAllByChannel);
using AverageDataOfRowsProc = decltype(&AverageDataOfRows);
using DriftCorrectionProc = decltype(&DriftCorrection);
using CreateNewFileProc = decltype(&CreateNewFile);
