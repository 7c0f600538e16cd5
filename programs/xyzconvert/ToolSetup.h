#pragma once
// What the tool dialogs set up alike: their icon buttons, the reading of their lists' choices, the preview copied
// from the main dialog with numbered and labelled headings (with a check box on each, where the tool ticks
// columns), and the first steps of the writer: the output opened and the input opened again.
#include <string>
#include <vector>

#include "IconTipButton.h"
#include "XyzOutput.h"
#include "kv/ui/controls.h"
#include "kv/ui/gdi.h"
#include "kv/ui/listctrl.h"

class CXyzConvertDlg;

// Icon, icon size from the button's height, font, tip text and face of a tool button.
void SetUpToolButton(CIconTipButton& button, UINT icon, const char* tip, int fontHeight = 8);
// The main dialog's columns ("%d: %s", its widths) and rows copied into list. With headingImages the headings
// get the check boxes of bitmap 129, ticked where selected says so.
void CopyPreview(CXyzConvertDlg& main, CListCtrl& list, CImageList* headingImages, const std::vector<bool>& selected);
// Whether the list's chosen row reads text.
bool ComboShows(const CComboBox& combo, const char* text);
// The headings' check boxes as selected says.
void SetHeadingChecks(CListCtrl& list, const std::vector<bool>& selected);
// The writer's first steps: a chosen name, the output's copy made, the input opened again. Each refusal is said
// here; false when the writer cannot start (nothing is left behind).
bool OpenOutputAndInput(CXyzConvertDlg& main, const std::string& outputName, xyz::XyzOutput& output);
// Says why a pass did not write its output.
void ReportWriteFailure(CXyzConvertDlg& main, bool readFailed, const xyz::XyzOutput& output);
