// libFuzzer harness of the reader "scenjsn" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(scenjsn)
