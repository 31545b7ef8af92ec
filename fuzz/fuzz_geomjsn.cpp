// libFuzzer harness of the reader "geomjsn" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(geomjsn)
