#pragma once
// The library's pictures (toolbar strips, bitmaps and icons), image files in the program folder's "resources",
// registered by id once; every user of one calls this first.
void KVRegisterSpreadSheetPictures();
