#pragma once
// Ids of the program's pictures and the tables of its toolbars.
#include <vector>

#include "kv/sys/types.h"

// The toolbar strips have ids of their own, apart from the toolbars that use them.
constexpr int kMainToolBarBitmap = 128 + 0x10000;
constexpr int kMenuImagesBitmap = 139 + 0x10000;
constexpr int kFileStateBitmap = 136;
constexpr int kLineStateBitmap = 138;
constexpr int kFileManagerIcon = 141;
constexpr int kSplashBitmap = 142;
constexpr int kAboutLogoBitmap = 150;
constexpr int kVersionLabelBitmap = 155;

// The command of each button of toolbar 128 or 139, 0 for a separator.
const std::vector<UINT>& KVToolBarButtons(UINT toolbar);
// Registers the pictures of the program folder's "resources" folder by id (pictures registered in code for the
// same ids, as tests do, go before them).
void KVRegisterAppPictures();
