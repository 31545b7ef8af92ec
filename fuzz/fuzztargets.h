#pragma once
// The readers under test, one entry a reader: what each libFuzzer harness
// (fuzz_<name>.cpp) runs on its input, and what the test of the broken
// fixtures (tests/loading/tst_badfiles.cpp) runs on every file of
// tests/data/bad/<name>/.
//
// Every entry feeds the bytes to the reader's real entry point; readers that
// take a path get the bytes written to a file of the scratch directory
// (Fuzz::scratchDir()).  Inputs of several files hold their parts separated
// by the line "#@@#" (Fuzz::split).

#include <QByteArray>
#include <QString>

#include <vector>

namespace Fuzz {

struct Target
{
    const char *name;
    // Once per process, after Fuzz::init; may be null.
    void (*setUp)();
    // Once per input.
    void (*run)(const QByteArray &input);
};

// Every reader, in a fixed order.
const std::vector<Target> &targets();
// The entry of that name, or null.
const Target *findTarget(const QString &name);

} // namespace Fuzz

// The whole of a harness: fuzz_<name>.cpp holds TARVO_FUZZ_HARNESS(<name>).
#define TARVO_FUZZ_HARNESS(NAME)                                                                   \
    static const Fuzz::Target *fuzzTarget = nullptr;                                               \
    extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)                                   \
    {                                                                                              \
        Fuzz::init(argc, argv);                                                                    \
        fuzzTarget = Fuzz::findTarget(QStringLiteral(#NAME));                                      \
        if (!fuzzTarget)                                                                           \
            __builtin_trap();                                                                      \
        if (fuzzTarget->setUp)                                                                     \
            fuzzTarget->setUp();                                                                   \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)                        \
    {                                                                                              \
        fuzzTarget->run(Fuzz::bytes(data, size));                                                  \
        return 0;                                                                                  \
    }
