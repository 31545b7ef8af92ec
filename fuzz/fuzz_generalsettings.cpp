// libFuzzer harness of the reader "generalsettings" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(generalsettings)
