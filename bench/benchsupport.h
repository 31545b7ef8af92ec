#pragma once
// Log handling and memory figures shared by the bench programs.

#include <QString>
#include <QtGlobal>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

// Whether debug and information lines reach standard error too.
inline bool verboseLog = false;

// Message handler: warnings and worse (everything when verboseLog) go to
// standard error; the figures go to standard output.
inline void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (!verboseLog && (type == QtDebugMsg || type == QtInfoMsg))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

// Heap held by the program, in MiB.
inline double heapInUseMb()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

// Peak resident set size so far, in MiB.
inline double peakRssMb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

// Resident set size now, in MiB.
inline double rssMb()
{
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace bench
