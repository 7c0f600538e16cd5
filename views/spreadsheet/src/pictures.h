#pragma once
// The library's pictures (toolbar strips, bitmaps and icons), image files in the program folder's "resources",
// registered by id once; every user of one calls this first.
void KVRegisterSpreadSheetPictures();

// The pictures of the channel dialogs: Rename Channel, the formula calculator and Column Format.
constexpr unsigned IDI_RENAME_CHANNEL = 7018, IDI_FORMULA_CALCULATOR = 7014, IDI_COLUMN_FORMAT = 7019;
