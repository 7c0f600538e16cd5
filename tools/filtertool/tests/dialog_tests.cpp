// The dialogs of the filter tool offscreen.
#include <gtest/gtest.h>
