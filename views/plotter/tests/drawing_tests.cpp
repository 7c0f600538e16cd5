#include "plotter_test_util.h"
