// libFuzzer harness of the reader "formulaapply" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(formulaapply)
