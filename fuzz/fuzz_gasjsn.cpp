// libFuzzer harness of the reader "gasjsn" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(gasjsn)
