// libFuzzer harness of the reader "caseconfig" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(caseconfig)
