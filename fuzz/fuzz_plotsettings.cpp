// libFuzzer harness of the reader "plotsettings" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(plotsettings)
