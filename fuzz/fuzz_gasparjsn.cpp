// libFuzzer harness of the reader "gasparjsn" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(gasparjsn)
