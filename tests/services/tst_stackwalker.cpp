// The stack walker: line formats, cuts and limits against a fake platform,
// the Linux platform layer in this process, and a real crash in a driver.

#include "services/platform/linuxplatform.h"
#include "services/platform/platformapi.h"
#include "services/platform/stackwalker.h"
#include "stderrcapture.h"
#include "testfiles.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>

#include <elf.h>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

// ---- the fake platform ---------------------------------------------------------------------------

namespace {

// Whether the ELF file at `path` has a section of that name (read from its
// section headers: the name as text also stands in the program's data).
bool hasSection(const QString &path, const char *wanted)
{
    const QByteArray file = readFile(path);
    // A file shorter than one ELF header ends here, so the cast below does not read past the
    // buffer.
    if (file.size() < int(sizeof(Elf64_Ehdr)))
        return false;
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(file.constData());
    // The end of the section table is computed in 64 bits: an offset of 1000 with 30 entries of 64
    // bytes gives 2920, which must lie within the file.
    const qint64 tableEnd = qint64(header->e_shoff) + qint64(header->e_shnum) * header->e_shentsize;
    // Indexing `sections` works only if an entry on disk has the size of `Elf64_Shdr`. The
    // name-table index must also be in range, which rejects a file with no sections, since an
    // index of 0 is already too large for a count of 0.
    if (header->e_shentsize != sizeof(Elf64_Shdr) || header->e_shstrndx >= header->e_shnum || tableEnd > file.size())
        return false;
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(file.constData() + header->e_shoff);
    // Section headers hold no text: `sh_name` is an offset into this one section, where the names
    // lie end to end with a zero byte after each.
    const Elf64_Shdr &names = sections[header->e_shstrndx];
    if (qint64(names.sh_offset + names.sh_size) > file.size())
        return false;
    for (int i = 0; i < header->e_shnum; ++i) {
        // A name offset beyond the name table would point into unrelated bytes, so that entry is
        // passed over and the search goes on.
        if (sections[i].sh_name >= names.sh_size)
            continue;
        // The comparison covers the whole name, so a section that merely begins with the wanted
        // text does not count.
        if (qstrcmp(file.constData() + names.sh_offset + sections[i].sh_name, wanted) == 0)
            return true;
    }
    return false;
}

// One module as the fake reports it. The same record serves as a row of the two module lists and,
// once loaded, as the registered range from `base` up to but not including `base + size`.
struct FakeModule
{
    QByteArray image;
    QByteArray name;
    uint64_t base;
    uint32_t size;
    uint32_t symType;
    uint32_t loadError; // SymLoadModule64 fails with this code when not 0
    // Reaches the walker through the large module record alone; the tests expect the image path in
    // its place when it is empty.
    QByteArray pdb;
};

// What the fake knows about one address. An empty `name` makes the symbol lookup fail and an empty
// `file` makes the line lookup fail, independently of each other, so a frame can have a name
// without a source line.
struct FakeSymbol
{
    QByteArray name;
    QByteArray bare;
    QByteArray full;
    QByteArray file;
    uint32_t line;
};

// Everything the fake platform answers and everything it records. The test sets the first half
// before it runs a walker and reads the second half afterwards; `init()` replaces the whole
// object, so nothing carries over between tests or data rows.
struct FakeState
{
    // configuration
    bool available = true;
    // Leaves `StackWalk64` null in a table that otherwise loads, in contrast to `available`, which
    // makes the load itself return null.
    bool dropStackWalk = false;
    bool dropLines = false;
    bool symInitializeFails = false;
    bool refuseLargeRecord = false;
    bool osOk = true;
    OsVersionInfo os{6, 1, 0, "#1 SMP Debian", 0, 0};
    // Visited by `fakeSnapshot`, while `process` is visited by `fakeProcess`. `fakeLoadModule`
    // searches both lists, this one first.
    QVector<FakeModule> snapshot;
    QVector<FakeModule> process;
    // Keyed by exact address: an entry at 0x401000 does not answer for 0x401001.
    QMap<uint64_t, FakeSymbol> symbols;
    // Program counters, innermost frame first. `fakeCapture` hands out a pointer into this vector,
    // so it must not change while a walk is under way.
    QVector<uint64_t> frames;
    QMap<QByteArray, QByteArray> env;
    QByteArray cwd = "/w";
    QByteArray exe = "/opt/tarvo/bin/TarvoViewer";
    QByteArray user = "anna";
    uint64_t fileVersion = 0;
    bool readMemoryPerStep = false;

    // recorded
    QByteArray initPath;
    bool initPathNull = false;
    QStringList debugOutput;
    int unloads = 0;
    int smallRequests = 0;
    int largeRequests = 0;
    // Modules whose load succeeded. Address lookups consult this list and not the two above, so an
    // address resolves to a module only after the walker has loaded it.
    QVector<FakeModule> registered;
    uint32_t options = 0;
};

// The platform table holds plain function pointers with no user argument, so the fake functions
// reach the current test's state through this pointer. It is valid between `init()` and
// `cleanup()`.
FakeState *g_fake = nullptr;
// Static storage, because `fakeLoad` returns its address to the walker.
DebugHelp g_fakeTable;

// Succeeds only if the text and its terminating zero both fit: 1023 characters go into a buffer of
// 1024, but 1024 characters are refused. Nothing is cut, and on failure the buffer stays
// untouched.
bool copyOut(const QByteArray &value, char *buffer, uint32_t size)
{
    if (uint32_t(value.size()) >= size)
        return false;
    memcpy(buffer, value.constData(), size_t(value.size()) + 1);
    return true;
}

const FakeModule *registeredModule(uint64_t address)
{
    // The lower bound is tested first, so the unsigned subtraction cannot wrap. For base 0x400000
    // and size 0x1000, 0x400fff is inside and 0x401000 is outside. When a second walker registers
    // the same module again, the first entry answers, with the same data.
    for (const FakeModule &m : qAsConst(g_fake->registered))
        if (address >= m.base && address - m.base < m.size)
            return &m;
    return nullptr;
}

bool fakeSymInitialize(pid_t, const char *path, bool)
{
    // Recorded apart from the text, because a null path and an empty one look the same in
    // `initPath` when compared.
    g_fake->initPathNull = path == nullptr;
    g_fake->initPath = path ? QByteArray(path) : QByteArray();
    if (g_fake->symInitializeFails) {
        // The walker is expected to print this code in its SymInitialize error line, see
        // `symInitializeFailureGoesOn`.
        setPlatformLastError(5);
        return false;
    }
    return true;
}
bool fakeSymCleanup(pid_t) { return true; }
void *fakeFunctionTable(pid_t, uint64_t) { return nullptr; }
uint64_t fakeModuleBase(pid_t, uint64_t a)
{
    const FakeModule *m = registeredModule(a);
    return m ? m->base : 0;
}
uint32_t fakeGetOptions() { return g_fake->options; }
uint32_t fakeSetOptions(uint32_t o)
{
    g_fake->options = o;
    return o;
}
bool fakeGetSearchPath(pid_t, char *buffer, uint32_t size)
{
    // Clearing the buffer and copying at most `size - 1` bytes keeps the result terminated even
    // when the path is longer than the buffer.
    memset(buffer, 0, size);
    strncpy(buffer, g_fake->initPath.constData(), size - 1);
    return true;
}
uint64_t fakeLoadModule(pid_t, const char *image, const char *, uint64_t base, uint32_t)
{
    // Looks the module up by image path. A `loadError` becomes the last error and the result is 0,
    // the failure value; otherwise the module is registered and the base the caller asked for is
    // returned. A path in neither list fails with code 2.
    for (const QVector<FakeModule> *list : {&g_fake->snapshot, &g_fake->process})
        for (const FakeModule &m : *list)
            if (m.image == image) {
                if (m.loadError) {
                    setPlatformLastError(m.loadError);
                    return 0;
                }
                g_fake->registered.append(m);
                return base;
            }
    setPlatformLastError(2);
    return 0;
}
bool fakeModuleInfo(pid_t, uint64_t address, SymModuleInfo *info)
{
    // Counted before the refusal below, so a refused large request still shows up in
    // `largeRequests`.
    if (info->sizeOfStruct == SymModuleInfoLargeSize)
        ++g_fake->largeRequests;
    // The refusal comes before the address lookup, so it depends on the record size alone. The
    // same address can then be asked for again with the small size and succeed.
    if (info->sizeOfStruct == SymModuleInfoLargeSize && g_fake->refuseLargeRecord) {
        setPlatformLastError(ErrorInvalidParameter);
        return false;
    }
    if (info->sizeOfStruct == SymModuleInfoSmallSize)
        ++g_fake->smallRequests;
    const FakeModule *m = registeredModule(address);
    if (!m) {
        setPlatformLastError(ErrorModNotFound);
        return false;
    }
    // Filled from the registered module and not from the queried address, so any address within
    // the module gives the same record.
    info->baseOfImage = m->base;
    info->imageSize = m->size;
    info->symType = m->symType;
    qstrncpy(info->moduleName, m->name.constData(), sizeof info->moduleName);
    qstrncpy(info->imageName, m->image.constData(), sizeof info->imageName);
    qstrncpy(info->loadedImageName, m->image.constData(), sizeof info->loadedImageName);
    // A caller that declared the small size does not get a symbol-file name; the tests then expect
    // the image path in the printed line.
    if (info->sizeOfStruct == SymModuleInfoLargeSize)
        qstrncpy(info->loadedPdbName, m->pdb.constData(), sizeof info->loadedPdbName);
    return true;
}
bool fakeSymFromAddr(pid_t, uint64_t address, uint64_t *displacement, SymSymbol *symbol)
{
    // An exact match is needed, which is why the displacement is reported as 0.
    auto it = g_fake->symbols.constFind(address);
    if (it == g_fake->symbols.constEnd() || it->name.isEmpty()) {
        setPlatformLastError(ErrorInvalidAddress);
        return false;
    }
    // The caller's limit decides how much of the name is kept. The 1500-character name in
    // `longSymbolNameIsCut` is shortened here.
    qstrncpy(symbol->name, it->name.constData(), symbol->maxNameLength);
    *displacement = 0;
    return true;
}
bool fakeLineFromAddr(pid_t, uint64_t address, uint32_t *, SymLine *line)
{
    // Uses the same map as the symbol lookup but fails on an empty `file`. In `standardScene`,
    // `abort` therefore gets a name from one call and an error from the other.
    auto it = g_fake->symbols.constFind(address);
    if (it == g_fake->symbols.constEnd() || it->file.isEmpty()) {
        setPlatformLastError(ErrorInvalidAddress);
        return false;
    }
    line->lineNumber = it->line;
    qstrncpy(line->fileName, it->file.constData(), sizeof line->fileName);
    return true;
}
uint32_t fakeUnDecorate(const char *name, char *out, uint32_t size, uint32_t flags)
{
    // Searches by decorated name instead of parsing it. The flag selects the bare name or the full
    // signature; a name that is not in the map comes back unchanged, and the result is the length
    // written.
    for (const FakeSymbol &s : qAsConst(g_fake->symbols))
        if (s.name == name) {
            const QByteArray &v = (flags & UndNameNameOnly) ? s.bare : s.full;
            qstrncpy(out, v.constData(), size);
            return uint32_t(strlen(out));
        }
    qstrncpy(out, name, size);
    return uint32_t(strlen(out));
}
bool fakeStackWalk(pid_t process, pid_t, StackFrame *frame, ThreadContext *c, ReadMemoryRoutine read,
                   FunctionTableAccessRoutine, GetModuleBaseRoutine)
{
    // Stands before the end-of-frames check, so each call of this function makes one read of 8
    // bytes at 0x1000. That lets `callerMemoryReader` count the calls.
    if (g_fake->readMemoryPerStep) {
        char buffer[8];
        uint32_t n = 0;
        read(process, 0x1000, buffer, sizeof buffer, &n);
    }
    if (c->next >= c->count)
        return false;
    // The position is kept in the context and not in the fake, so a context built by a test is
    // walked the same way as a captured one.
    const uint32_t i = c->next++;
    frame->addrPC = c->frames[i];
    // The return address is the next frame's program counter, or 0 for the outermost frame.
    // Repeated frames therefore have equal `addrPC` and `addrReturn`, which is what the recursion
    // tests rely on.
    frame->addrReturn = i + 1 < c->count ? c->frames[i + 1] : 0;
    return true;
}

const DebugHelp *fakeLoad()
{
    if (!g_fake->available)
        return nullptr;
    // The table is filled anew on each load, so an entry nulled for one test is back for the next.
    // The values are positional and must follow the member order of `DebugHelp`.
    g_fakeTable = DebugHelp{fakeSymCleanup,   fakeFunctionTable, fakeLineFromAddr, fakeModuleBase,
                            fakeModuleInfo,   fakeGetOptions,    fakeSymFromAddr,  fakeSymInitialize,
                            fakeLoadModule,   fakeSetOptions,    fakeStackWalk,    fakeUnDecorate,
                            fakeGetSearchPath};
    if (g_fake->dropStackWalk)
        g_fakeTable.StackWalk64 = nullptr;
    if (g_fake->dropLines)
        g_fakeTable.SymGetLineFromAddr64 = nullptr;
    return &g_fakeTable;
}
void fakeUnload(const DebugHelp *) { ++g_fake->unloads; }

int visitList(const QVector<FakeModule> &list, ModuleVisitor visit, void *data)
{
    // The entry's pointers refer to the strings in the list and the entry itself is a local, so a
    // visitor has to copy what it wants to keep beyond the call.
    for (const FakeModule &m : list) {
        ModuleEntry e{m.image.constData(), m.name.constData(), m.base, m.size};
        visit(e, data);
    }
    // An empty list gives 0, which makes the walker turn from the snapshot to the process list in
    // `moduleListFallback`.
    return list.size();
}
int fakeSnapshot(uint32_t, ModuleVisitor visit, void *data) { return visitList(g_fake->snapshot, visit, data); }
int fakeProcess(pid_t, ModuleVisitor visit, void *data) { return visitList(g_fake->process, visit, data); }
uint64_t fakeFileVersion(const char *) { return g_fake->fileVersion; }
bool fakeOs(OsVersionInfo *info)
{
    *info = g_fake->os;
    return g_fake->osOk;
}
bool fakeUser(char *b, uint32_t n) { return copyOut(g_fake->user, b, n); }
// An empty value counts as a failed query here and in `fakeExe`, whereas `fakeUser` would succeed
// with an empty name.
bool fakeCwd(char *b, uint32_t n) { return !g_fake->cwd.isEmpty() && copyOut(g_fake->cwd, b, n); }
bool fakeExe(char *b, uint32_t n) { return !g_fake->exe.isEmpty() && copyOut(g_fake->exe, b, n); }
bool fakeEnv(const char *name, char *b, uint32_t n)
{
    // A variable that is not set fails, and so does one too long for the caller's buffer; the
    // caller cannot tell the two apart.
    return g_fake->env.contains(name) && copyOut(g_fake->env.value(name), b, n);
}
void fakeDebugOutput(const char *text) { g_fake->debugOutput << QString::fromUtf8(text); }
// Fails on every read. `callerMemoryReader` passes its own routine, which is used instead.
bool fakeReadMemory(pid_t, uint64_t, void *, uint32_t, uint32_t *) { return false; }
bool fakeCapture(ThreadContext *c)
{
    // Borrows the frames without copying them and puts the position at the start. With no frames
    // configured the capture fails and `ip` is 0.
    c->frames = g_fake->frames.constData();
    c->count = uint32_t(g_fake->frames.size());
    c->next = 0;
    c->ip = c->count ? c->frames[0] : 0;
    return c->count > 0;
}

// The entries are positional, in the member order of `PlatformApi`. Two neighbours with the same
// signature, such as the user, directory and executable queries, could be swapped without a
// compile error.
const PlatformApi g_fakeApi = {fakeLoad,  fakeUnload, fakeSnapshot, fakeProcess,     fakeFileVersion,
                               fakeOs,    fakeUser,   fakeCwd,      fakeExe,         fakeEnv,
                               fakeDebugOutput, fakeReadMemory, fakeCapture};

// A walker whose hooks are callable and whose output is recorded.
class RecordingWalker : public StackWalker
{
public:
    using StackWalker::StackWalker;
    using StackWalker::OnCallstackEntry;
    using StackWalker::OnDbgHelpErr;
    using StackWalker::OnLoadModule;
    using StackWalker::OnSymInit;
    // One element per `OnOutput` call, with its newline kept, so a test sees how the output was
    // divided as well as what it says.
    QStringList lines;

protected:
    void OnOutput(const char *text) override { lines << QString::fromUtf8(text); }
};

using WalkerAction = std::function<void(RecordingWalker &)>;

CallstackEntry makeEntry(uint64_t offset, const char *name, const char *bare, const char *full, const char *file,
                         uint32_t line, const char *module)
{
    CallstackEntry e;
    // Gives the fields that are not set below a defined value before the hook reads the entry.
    e.clear();
    e.offset = offset;
    // `qstrncpy` cuts at the size of the field and always terminates, so an overlong argument
    // cannot overrun the entry.
    qstrncpy(e.name, name, sizeof e.name);
    qstrncpy(e.undName, bare, sizeof e.undName);
    qstrncpy(e.undFullName, full, sizeof e.undFullName);
    qstrncpy(e.lineFileName, file, sizeof e.lineFileName);
    e.lineNumber = line;
    qstrncpy(e.moduleName, module, sizeof e.moduleName);
    return e;
}

} // namespace

// Qt Test needs this to carry a `WalkerAction` in a data column and fetch it again. It has to
// stand outside the unnamed namespace, because it specialises a Qt template.
Q_DECLARE_METATYPE(WalkerAction)

class TestStackWalker : public QObject
{
    Q_OBJECT

private:
    // Reached by the fake functions through `g_fake`, so what a test sets here takes effect at the
    // next platform call.
    FakeState m_state;

    // Two modules and three frames: with source, without line, unknown.
    void standardScene()
    {
        // The three frames below fall into the first module (0x400000 to 0x4fffff), into the
        // second, and into neither. The symbol table matches: a name with source, a name without,
        // and no entry.
        m_state.snapshot = {
            {"/opt/tarvo/bin/TarvoViewer", "TarvoViewer", 0x400000, 0x100000, SymPdb, 0, ""},
            {"/usr/lib/x86_64-linux-gnu/libc.so.6", "libc.so.6", 0x7f0000000000, 0x200000, SymExport, 0, ""},
        };
        m_state.symbols[0x401000] = {"_ZN5Tarvo4walkEv", "Tarvo::walk", "Tarvo::walk()", "/src/walk.cpp", 42};
        m_state.symbols[0x7f0000001234] = {"abort", "abort", "abort", "", 0};
        m_state.frames = {0x401000, 0x7f0000001234, 0x9999};
    }

private slots:
    void init()
    {
        // Runs before each test function and before each data row. The data functions run outside
        // this set-up, so a row that needs a changed fake has to make the change inside its
        // action.
        m_state = FakeState();
        g_fake = &m_state;
        setPlatformApi(&g_fakeApi);
    }

    void cleanup()
    {
        // A null table takes the fake out and leaves the real platform in use. That happens before
        // `g_fake` is cleared, so no fake function is reached without its state.
        setPlatformApi(nullptr);
        g_fake = nullptr;
    }

    // ---- module records (first: the large-record flag is process-wide) -----------------------

    void fileVersionAndSymbolFile()
    {
        // The second module has a symbol type of 42, which the walker does not know, and no symbol
        // file. Its line must show '-unknown-' and fall back to the image path.
        m_state.snapshot = {{"/bin/app", "app", 0x400000, 0x1000, SymSym, 0, "/usr/lib/debug/app.debug"},
                            {"/bin/odd", "odd", 0x500000, 0x1000, 42, 0, ""}};
        // Four 16-bit words, highest first: 0x0002, 0x0001, 0x0000 and 0x0007 print as 2.1.0.7.
        m_state.fileVersion = 0x0002000100000007ull;
        m_state.frames = {0x400010};
        RecordingWalker walker(StackWalker::OptionsAll & ~StackWalker::SymUseSymSrv);
        walker.ShowCallstack();
        QCOMPARE(walker.lines.at(2), QString("/bin/app:app (0x400000), size: 4096 (result: 0), SymType: 'SYM', "
                                             "PDB: '/usr/lib/debug/app.debug', fileVersion: 2.1.0.7\n"));
        QCOMPARE(walker.lines.at(3), QString("/bin/odd:odd (0x500000), size: 4096 (result: 0), SymType: '-unknown-', "
                                             "PDB: '/bin/odd', fileVersion: 2.1.0.7\n"));

        // Without option bit 8 no version is read.
        walker.lines.clear();
        RecordingWalker plain(StackWalker::SymBuildPath);
        plain.LoadModules();
        QVERIFY(plain.lines.at(2).endsWith("PDB: '/usr/lib/debug/app.debug'\n"));
    }

    // Once the large module record is refused, the small one is used for the
    // rest of the process, and the symbol-file name falls back to the image.
    void largeModuleRecordRefused()
    {
        m_state.snapshot = {{"/bin/app", "app", 0x400000, 0x1000, SymSym, 0, "/usr/lib/debug/app.debug"}};
        m_state.refuseLargeRecord = true;
        RecordingWalker walker(StackWalker::SymBuildPath);
        QVERIFY(walker.LoadModules());
        QCOMPARE(walker.lines.at(2), QString("/bin/app:app (0x400000), size: 4096 (result: 0), SymType: 'SYM', "
                                             "PDB: '/bin/app'\n"));
        // There is one module, so the counts show a single refused large request followed by one
        // small request for the same module.
        QCOMPARE(m_state.largeRequests, 1);
        QCOMPARE(m_state.smallRequests, 1);

        // The fake would accept large records again, yet the new walker must not ask for one. A
        // test that expects a symbol file different from the image, as `fileVersionAndSymbolFile`
        // does, therefore has to run before this one.
        m_state.refuseLargeRecord = false;
        m_state.largeRequests = m_state.smallRequests = 0;
        RecordingWalker later(StackWalker::SymBuildPath);
        QVERIFY(later.LoadModules());
        QCOMPARE(m_state.largeRequests, 0);
        QCOMPARE(m_state.smallRequests, 1);
        QVERIFY(later.lines.at(2).endsWith("PDB: '/bin/app'\n"));
    }

    // ---- the hooks' lines ------------------------------------------------------------------------

    void lineFormats_data()
    {
        // Each row stores a call of one hook, which `lineFormats()` runs on a fresh walker. The
        // hooks are called directly, so these rows need no modules or frames.
        QTest::addColumn<WalkerAction>("action");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("set-up with system version")
            << WalkerAction([](RecordingWalker &w) { w.OnSymInit(".;/w;", 528, "anna"); })
            << QStringList{"SymInit: Symbol-SearchPath: '.;/w;', symOptions: 528, UserName: 'anna'\n",
                           "OS-Version: 6.1.0 (#1 SMP Debian) 0x0-0x0\n"};
        QTest::newRow("system version masks")
            << WalkerAction([](RecordingWalker &w) {
                   // Set inside the action because the fake's state does not exist yet when the
                   // rows are built. The last two numbers are printed in hexadecimal, unlike the
                   // build number before them.
                   g_fake->os = OsVersionInfo{10, 0, 19045, "Service Pack 1", 0x1234, 3};
                   w.OnSymInit("", 0, "");
               })
            << QStringList{"SymInit: Symbol-SearchPath: '', symOptions: 0, UserName: ''\n",
                           "OS-Version: 10.0.19045 (Service Pack 1) 0x1234-0x3\n"};
        // When the system query fails, its line is left out altogether instead of being printed
        // with empty values.
        QTest::newRow("set-up without system version")
            << WalkerAction([](RecordingWalker &w) {
                   g_fake->osOk = false;
                   w.OnSymInit("p;", 16, "u");
               })
            << QStringList{"SymInit: Symbol-SearchPath: 'p;', symOptions: 16, UserName: 'u'\n"};
        QTest::newRow("module without version")
            << WalkerAction([](RecordingWalker &w) {
                   w.OnLoadModule("/usr/lib/libfoo.so.1", "libfoo.so.1", 0x7f0000001000, 4096, 0, "-exported-",
                                  "/usr/lib/libfoo.so.1", 0);
               })
            << QStringList{"/usr/lib/libfoo.so.1:libfoo.so.1 (0x7f0000001000), size: 4096 (result: 0), "
                           "SymType: '-exported-', PDB: '/usr/lib/libfoo.so.1'\n"};
        QTest::newRow("module with version")
            << WalkerAction([](RecordingWalker &w) {
                   w.OnLoadModule("/a/b.so", "b.so", 0x1000, 10, 126, "PDB", "/a/b.debug", 0x0001000200030004ull);
               })
            << QStringList{"/a/b.so:b.so (0x1000), size: 10 (result: 126), SymType: 'PDB', PDB: '/a/b.debug', "
                           "fileVersion: 1.2.3.4\n"};
        QTest::newRow("module with large version words")
            << WalkerAction([](RecordingWalker &w) {
                   // The top word 0xffff must print as 65535, which would fail if the words were
                   // treated as signed.
                   w.OnLoadModule("x", "x", 0x1000, 1, 0, "SYM", "x", 0xffff000000000001ull);
               })
            << QStringList{"x:x (0x1000), size: 1 (result: 0), SymType: 'SYM', PDB: 'x', fileVersion: 65535.0.0.1\n"};
        QTest::newRow("frame with source")
            << WalkerAction([](RecordingWalker &w) {
                   // With a file name present, the line is made of file, line number and
                   // signature; address and module are left out.
                   CallstackEntry e = makeEntry(0x401000, "_ZN1a1fEi", "a::f", "a::f(int)", "/src/a.cpp", 17, "app");
                   w.OnCallstackEntry(StackWalker::firstEntry, e);
               })
            << QStringList{"/src/a.cpp (17): a::f(int)\n"};
        QTest::newRow("frame without source")
            << WalkerAction([](RecordingWalker &w) {
                   CallstackEntry e = makeEntry(0x401000, "_ZN1a1fEi", "a::f", "a::f(int)", "", 0, "app");
                   w.OnCallstackEntry(StackWalker::nextEntry, e);
               })
            << QStringList{"0x401000 (app): (filename not available): a::f(int)\n"};
        QTest::newRow("frame without symbol and module")
            << WalkerAction([](RecordingWalker &w) {
                   // Each missing part has its own replacement text, while the address is printed
                   // in any case.
                   CallstackEntry e = makeEntry(0x9999, "", "", "", "", 0, "");
                   w.OnCallstackEntry(StackWalker::nextEntry, e);
               })
            << QStringList{"0x9999 ((module-name not available)): (filename not available): "
                           "(function-name not available)\n"};
        // Together with the row after it and the rows above, this fixes the order of preference:
        // the full signature, then the bare name, then the raw symbol name.
        QTest::newRow("bare name when no signature")
            << WalkerAction([](RecordingWalker &w) {
                   CallstackEntry e = makeEntry(0x10, "_ZN1a1fEi", "a::f", "", "f.cpp", 3, "m");
                   w.OnCallstackEntry(StackWalker::nextEntry, e);
               })
            << QStringList{"f.cpp (3): a::f\n"};
        QTest::newRow("symbol name when not demangled")
            << WalkerAction([](RecordingWalker &w) {
                   CallstackEntry e = makeEntry(0x10, "_ZN1a1fEi", "", "", "f.cpp", 3, "m");
                   w.OnCallstackEntry(StackWalker::nextEntry, e);
               })
            << QStringList{"f.cpp (3): _ZN1a1fEi\n"};
        QTest::newRow("end of walk prints nothing")
            << WalkerAction([](RecordingWalker &w) {
                   CallstackEntry e = makeEntry(0x10, "f", "f", "f", "f.cpp", 3, "m");
                   w.OnCallstackEntry(StackWalker::lastEntry, e);
               })
            << QStringList{};
        QTest::newRow("frame at address 0 prints nothing")
            << WalkerAction([](RecordingWalker &w) {
                   // The entry is otherwise complete, so the zero offset alone must suppress the
                   // line.
                   CallstackEntry e = makeEntry(0, "f", "f", "f", "f.cpp", 3, "m");
                   w.OnCallstackEntry(StackWalker::firstEntry, e);
               })
            << QStringList{};
        QTest::newRow("error")
            << WalkerAction([](RecordingWalker &w) { w.OnDbgHelpErr("SymGetSymFromAddr64", 487, 0x4010ab); })
            << QStringList{"ERROR: SymGetSymFromAddr64, GetLastError: 487 (Address: 0x4010ab)\n"};
        // The expected "(nil)" is how glibc prints a null pointer with `%p`; other addresses
        // appear as 0x and hexadecimal digits.
        QTest::newRow("error without address")
            << WalkerAction([](RecordingWalker &w) { w.OnDbgHelpErr("LoadModule", 8, 0); })
            << QStringList{"ERROR: LoadModule, GetLastError: 8 (Address: (nil))\n"};
    }

    void lineFormats()
    {
        QFETCH(WalkerAction, action);
        QFETCH(QStringList, expected);
        RecordingWalker walker;
        action(walker);
        QCOMPARE(walker.lines, expected);
    }

    // Every formatted line is cut to 1023 characters, never split.
    void longLinesAreCut_data()
    {
        QTest::addColumn<WalkerAction>("action");
        QTest::addColumn<QString>("start");

        // Static, because the actions run after this function has returned. A lambda can use
        // static locals without capturing them.
        static const QByteArray longPath = "/" + QByteArray(2000, 'p');
        static const QByteArray longName = QByteArray(1500, 'n');
        // The path has 2001 characters and stands at the very start of the line, so the cut falls
        // inside it and the rest of the module line is lost.
        QTest::newRow("module line") << WalkerAction([](RecordingWalker &w) {
            w.OnLoadModule(longPath.constData(), "m", 0x1000, 1, 0, "PDB", "x", 0);
        }) << QString::fromLatin1(longPath);
        QTest::newRow("frame line") << WalkerAction([](RecordingWalker &w) {
            // The text before the name takes 36 characters, so a name of 1023 characters makes the
            // line too long and 987 of them remain after the cut.
            CallstackEntry e = makeEntry(0x10, "", "", longName.left(1023).constData(), "", 0, "m");
            w.OnCallstackEntry(StackWalker::firstEntry, e);
        }) << QStringLiteral("0x10 (m): (filename not available): ") + QString::fromLatin1(longName);
        QTest::newRow("set-up line") << WalkerAction([](RecordingWalker &w) {
            // Suppresses the system version line, because the test expects exactly one line of
            // output.
            g_fake->osOk = false;
            w.OnSymInit(longPath.constData(), 0, "u");
        }) << QStringLiteral("SymInit: Symbol-SearchPath: '") + QString::fromLatin1(longPath);
    }

    void longLinesAreCut()
    {
        QFETCH(WalkerAction, action);
        QFETCH(QString, start);
        RecordingWalker walker;
        action(walker);
        // One line of exactly 1023 characters means that the remainder was dropped and not sent as
        // a second piece. The final newline is lost with it.
        QCOMPARE(walker.lines.size(), 1);
        QCOMPARE(walker.lines.first().size(), 1023);
        QCOMPARE(walker.lines.first(), start.left(1023));
    }

    // A symbol name longer than the record holds is cut to 1023 characters.
    void longSymbolNameIsCut()
    {
        m_state.snapshot = {{"/bin/app", "app", 0x400000, 0x1000, SymPdb, 0, ""}};
        const QByteArray name(1500, 'q');
        // The same overlong text is used for all three forms. Once cut, the name no longer equals
        // this key, so `fakeUnDecorate` returns a cut name as it receives it.
        m_state.symbols[0x400010] = {name, name, name, "", 0};
        m_state.frames = {0x400010};
        RecordingWalker walker;
        QVERIFY(walker.ShowCallstack());
        const QString frame = walker.lines.last();
        QCOMPARE(frame.size(), 1023);
        QVERIFY(frame.startsWith("0x400010 (app): (filename not available): qqq"));
    }

    // ---- the walk ------------------------------------------------------------------------------

    void walkReportsInOrder()
    {
        standardScene();
        RecordingWalker walker;
        QVERIFY(walker.ShowCallstack());
        // The parts in order: the current directory as a dot, the working directory, the directory
        // of the executable, then the symbol server with its default cache. Each part ends with a
        // semicolon.
        const QString search = ".;/w;/opt/tarvo/bin;SRV*c:\\websymbols*https://debuginfod.elfutils.org/;";
        // A failed lookup is reported before the line of the frame it belongs to. The second frame
        // lacks only its source line and gets one error; the third is unknown in every respect and
        // gets three.
        QCOMPARE(walker.lines,
                 QStringList({
                     "SymInit: Symbol-SearchPath: '" + search + "', symOptions: 528, UserName: 'anna'\n",
                     "OS-Version: 6.1.0 (#1 SMP Debian) 0x0-0x0\n",
                     "/opt/tarvo/bin/TarvoViewer:TarvoViewer (0x400000), size: 1048576 (result: 0), "
                     "SymType: 'PDB', PDB: '/opt/tarvo/bin/TarvoViewer'\n",
                     "/usr/lib/x86_64-linux-gnu/libc.so.6:libc.so.6 (0x7f0000000000), size: 2097152 (result: 0), "
                     "SymType: '-exported-', PDB: '/usr/lib/x86_64-linux-gnu/libc.so.6'\n",
                     "/src/walk.cpp (42): Tarvo::walk()\n",
                     "ERROR: SymGetLineFromAddr64, GetLastError: 487 (Address: 0x7f0000001234)\n",
                     "0x7f0000001234 (libc.so.6): (filename not available): abort\n",
                     "ERROR: SymGetSymFromAddr64, GetLastError: 487 (Address: 0x9999)\n",
                     "ERROR: SymGetLineFromAddr64, GetLastError: 487 (Address: 0x9999)\n",
                     "ERROR: SymGetModuleInfo64, GetLastError: 1114 (Address: 0x9999)\n",
                     "0x9999 ((module-name not available)): (filename not available): (function-name not available)\n",
                 }));
        // The failed lookups on the way set error codes, but a walk that ran to its end must leave
        // 0 behind.
        QCOMPARE(platformLastError(), 0u);
        // The module list is read once per walker.
        walker.lines.clear();
        QVERIFY(walker.ShowCallstack());
        QVERIFY(!walker.lines.join(QString()).contains("SymInit"));
        // Of the 11 lines of the first walk, the two set-up lines and the two module lines are
        // missing, which leaves three frames and four errors.
        QCOMPARE(walker.lines.size(), 7);
    }

    // Module list fallback: when the loader's list is empty the kernel's
    // mappings are read, and a module that cannot be registered is reported.
    void moduleListFallback()
    {
        // The snapshot list stays empty, so these modules can come only from the process list. The
        // second one fails to load with code 8.
        m_state.process = {{"/bin/app", "app", 0x400000, 0x1000, SymPdb, 0, ""},
                           {"/bin/bad", "bad", 0x500000, 0x1000, SymPdb, 8, ""}};
        m_state.frames = {0x400010};
        RecordingWalker walker(StackWalker::SymBuildPath);
        // One module that fails to load does not make the whole call fail.
        QVERIFY(walker.LoadModules());
        // The first two lines are set-up. The failed module still gets a module line, with its
        // code as the result and no symbol file, and then an error line.
        QCOMPARE(walker.lines.mid(2),
                 QStringList({"/bin/app:app (0x400000), size: 4096 (result: 0), SymType: 'PDB', PDB: '/bin/app'\n",
                              "/bin/bad:bad (0x500000), size: 4096 (result: 8), SymType: '-unknown-', PDB: ''\n",
                              "ERROR: LoadModule, GetLastError: 8 (Address: (nil))\n"}));

        // With both lists empty there is nothing to load, and the call reports failure.
        m_state.process.clear();
        RecordingWalker none(StackWalker::SymBuildPath);
        QVERIFY(!none.LoadModules());
    }

    void recursionCutOff_data()
    {
        QTest::addColumn<int>("repeats");    // frames at the same call site
        QTest::addColumn<int>("maxRecursion");
        QTest::addColumn<int>("reported");   // lines of that call site
        QTest::addColumn<bool>("cut");

        // The numbers fit a count of frames whose return address equals their own address. Of 1002
        // repeats the last returns to `main`, so 1001 count and all pass. With 1003 repeats there
        // are 1002 such frames; the last of them ends the walk before it is reported, which leaves
        // 1001 lines.
        QTest::newRow("1001 identical frames pass") << 1002 << 1000 << 1002 << false;
        QTest::newRow("the next one ends the walk") << 1003 << 1000 << 1001 << true;
        QTest::newRow("deep recursion") << 1500 << 1000 << 1001 << true;
        // A maximum of 0 switches the limit off, so all 1500 frames are reported.
        QTest::newRow("limit off") << 1500 << 0 << 1500 << false;
    }

    void recursionCutOff()
    {
        QFETCH(int, repeats);
        QFETCH(int, maxRecursion);
        QFETCH(int, reported);
        QFETCH(bool, cut);

        m_state.snapshot = {{"/bin/app", "app", 0x400000, 0x10000, SymPdb, 0, ""}};
        m_state.symbols[0x400100] = {"crash", "crash", "crash", "", 0};
        m_state.symbols[0x400200] = {"recurse", "recurse", "recurse", "", 0};
        m_state.symbols[0x400300] = {"main", "main", "main", "", 0};
        // A different innermost frame precedes the repeats and `main` follows them. Whether `main`
        // is printed shows if the walk went on to the end.
        m_state.frames = {0x400100};
        for (int i = 0; i < repeats; ++i)
            m_state.frames << 0x400200;
        m_state.frames << 0x400300;

        RecordingWalker walker;
        walker.setMaxRecursionCount(maxRecursion);
        QVERIFY(walker.ShowCallstack());
        const QString frameLine = "0x400200 (app): (filename not available): recurse\n";
        QCOMPARE(walker.lines.count(frameLine), reported);
        const QString endless = "ERROR: StackWalk64-Endless-Callstack!, GetLastError: 0 (Address: 0x400200)\n";
        QCOMPARE(walker.lines.contains(endless), cut);
        // After a cut, the error is the last line: the walk does not skip the repeats and continue
        // with the outer frames.
        QCOMPARE(walker.lines.last(), cut ? endless : QString("0x400300 (app): (filename not available): main\n"));

        // The crash report's walker stops the same way without an error line.
        TarvoWalkler tarvo;
        tarvo.setMaxRecursionCount(maxRecursion);
        // This walker writes to standard error instead of calling a recording hook, so the capture
        // has to exist before the walk starts.
        StderrCapture capture;
        QVERIFY(tarvo.ShowCallstack());
        const QString written = capture.text();
        QCOMPARE(written.count(frameLine), reported);
        QVERIFY(!written.contains("ERROR"));
    }

    void searchPath_data()
    {
        // The rows use 16 for the directories and 48, which is 16 + 32, to add the symbol server
        // entry.
        QTest::addColumn<int>("options");
        QTest::addColumn<QByteArray>("symPath");
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray srv = "SRV*c:\\websymbols*https://debuginfod.elfutils.org/;";
        QTest::newRow("directories") << 16 << QByteArray() << QByteArray("/opt/tarvo/bin/TarvoViewer")
                                     << QStringList() << QByteArray(".;/w;/opt/tarvo/bin;");
        // No option is given, but a caller's path is enough to have the whole search path built.
        // That path comes first.
        QTest::newRow("caller path sets the build bit")
            << 0 << QByteArray("/syms") << QByteArray("/opt/t/x") << QStringList()
            << QByteArray("/syms;.;/w;/opt/t;");
        QTest::newRow("symbol server, default cache")
            << 48 << QByteArray() << QByteArray("/opt/t/x") << QStringList() << QByteArray(".;/w;/opt/t;" + srv);
        // The variable replaces the default drive in the cache directory; the rest of the server
        // entry stays the same.
        QTest::newRow("symbol server, system drive")
            << 48 << QByteArray() << QByteArray("/opt/t/x") << QStringList{"SYSTEMDRIVE=D:"}
            << QByteArray(".;/w;/opt/t;SRV*D:\\websymbols*https://debuginfod.elfutils.org/;");
        // The two symbol variables come after the executable's directory, followed by the system
        // root and its system32 directory. The backslash counts as a separator, so the file name
        // is removed from a path of this form too.
        QTest::newRow("symbol variables and system root")
            << 16 << QByteArray() << QByteArray("C:\\Tarvo\\TarvoViewer.exe")
            << QStringList{"_NT_SYMBOL_PATH=/a", "_NT_ALTERNATE_SYMBOL_PATH=/b", "SYSTEMROOT=C:\\Windows"}
            << QByteArray(".;/w;C:\\Tarvo;/a;/b;C:\\Windows;C:\\Windows\\system32;");
        // Removing the file name leaves nothing here, and no entry is added in place of an empty
        // one.
        QTest::newRow("executable in the root") << 16 << QByteArray() << QByteArray("/TarvoViewer") << QStringList()
                                                << QByteArray(".;/w;");
        // Without a separator there is nothing to cut off, so the whole name is used as the entry.
        QTest::newRow("executable path without separator")
            << 16 << QByteArray() << QByteArray("TarvoViewer") << QStringList() << QByteArray(".;/w;TarvoViewer;");
        // A colon ends the directory part as well, and what stands before it is kept.
        QTest::newRow("drive letter only") << 16 << QByteArray() << QByteArray("C:prog") << QStringList()
                                           << QByteArray(".;/w;C;");
        // Only the oversized entry is missing; the entries after it are still added.
        QTest::newRow("an entry too long for the path is left out")
            << 16 << QByteArray(5000, 's') << QByteArray("/opt/t/x") << QStringList() << QByteArray(".;/w;/opt/t;");
        // A value of 1024 characters needs 1025 bytes, so `copyOut` refuses it for a buffer of
        // 1024 and the variable is treated as not set.
        QTest::newRow("a variable too long for its buffer is left out")
            << 16 << QByteArray() << QByteArray("/opt/t/x") << QStringList{"_NT_SYMBOL_PATH=" + QString(1024, 'v')}
            << QByteArray(".;/w;/opt/t;");
    }

    void searchPath()
    {
        QFETCH(int, options);
        QFETCH(QByteArray, symPath);
        QFETCH(QByteArray, exe);
        QFETCH(QStringList, env);
        QFETCH(QByteArray, expected);

        m_state.exe = exe;
        // The text before the first equals sign is the name and everything after it is the value,
        // so a value may itself contain equals signs.
        for (const QString &kv : env)
            m_state.env.insert(kv.section('=', 0, 0).toUtf8(), kv.section('=', 1).toUtf8());
        m_state.snapshot = {{"/bin/app", "app", 0x400000, 0x1000, SymPdb, 0, ""}};
        // A null array stands for "no path given" and has to reach the constructor as a null
        // pointer, not as an empty string.
        RecordingWalker walker(options, symPath.isNull() ? nullptr : symPath.constData());
        QVERIFY(walker.LoadModules());
        QVERIFY(!m_state.initPathNull);
        // The path is checked twice: here as handed to the symbol library, and below as read back
        // from it and printed.
        QCOMPARE(m_state.initPath, expected);
        QCOMPARE(walker.lines.first(), QString("SymInit: Symbol-SearchPath: '" + expected
                                               + "', symOptions: 528, UserName: 'anna'\n"));
    }

    void noSearchPathWithoutBuildBit()
    {
        m_state.snapshot = {{"/bin/app", "app", 0x400000, 0x1000, SymPdb, 0, ""}};
        // The symbol server bit is set but the build bit is not, so even the server entry must not
        // appear. The library then receives a null path, not an empty one.
        RecordingWalker walker(StackWalker::RetrieveFileVersion | StackWalker::SymUseSymSrv);
        QVERIFY(walker.LoadModules());
        QVERIFY(m_state.initPathNull);
        QVERIFY(walker.lines.first().startsWith("SymInit: Symbol-SearchPath: '', "));
    }

    // ---- failures ------------------------------------------------------------------------------

    void symbolHandlingUnavailable_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("dropStackWalk");
        QTest::newRow("no library") << false << false;
        QTest::newRow("required entry point missing") << true << true;
    }

    void symbolHandlingUnavailable()
    {
        QFETCH(bool, available);
        QFETCH(bool, dropStackWalk);
        standardScene();
        m_state.available = available;
        m_state.dropStackWalk = dropStackWalk;

        RecordingWalker walker;
        QVERIFY(!walker.ShowCallstack());
        // A caller that ignores the output can still learn the reason from the last error.
        QCOMPARE(platformLastError(), uint32_t(ErrorDllInitFailed));
        QCOMPARE(walker.lines,
                 QStringList{"ERROR: Error while initializing dbghelp.dll, GetLastError: 0 (Address: (nil))\n"});
        // The walker is still alive here, so the unload belongs to the failed start and not to its
        // destructor. When the load returned null there is nothing to give back.
        QCOMPARE(m_state.unloads, dropStackWalk ? 1 : 0);

        // The crash report stays empty.
        TarvoWalkler tarvo;
        StderrCapture capture;
        QVERIFY(!tarvo.ShowCallstack());
        QCOMPARE(capture.text(), QString());
    }

    void optionalEntryPointsMissing()
    {
        standardScene();
        // A missing line lookup does not stop the walk. It also causes no error line per frame,
        // and the first frame is printed without the source position it has in `standardScene`.
        m_state.dropLines = true;
        RecordingWalker walker;
        QVERIFY(walker.ShowCallstack());
        QVERIFY(!walker.lines.join(QString()).contains("SymGetLineFromAddr64"));
        QVERIFY(walker.lines.contains("0x401000 (TarvoViewer): (filename not available): Tarvo::walk()\n"));
    }

    void symInitializeFailureGoesOn()
    {
        standardScene();
        m_state.symInitializeFails = true;
        RecordingWalker walker;
        QVERIFY(walker.ShowCallstack());
        // The failure is reported first, then set-up, modules and frames follow as usual.
        QCOMPARE(walker.lines.at(0), QString("ERROR: SymInitialize, GetLastError: 5 (Address: (nil))\n"));
        QVERIFY(walker.lines.at(1).startsWith("SymInit: "));
        QVERIFY(walker.lines.contains("/src/walk.cpp (42): Tarvo::walk()\n"));
    }

    void otherThreadIsRefused()
    {
        standardScene();
        RecordingWalker walker;
        // An id that differs from the calling thread's, passed without a context: the walker
        // cannot capture that thread's stack and refuses.
        QVERIFY(!walker.ShowCallstack(StackWalker::currentThreadId() + 100000));
        QCOMPARE(platformLastError(), uint32_t(ErrorNotSupported));
        // A given context is walked for any thread.
        ThreadContext context{0x401000, 0, m_state.frames.constData(), 1, 0};
        walker.lines.clear();
        QVERIFY(walker.ShowCallstack(StackWalker::currentThreadId() + 100000, &context));
        // No set-up or module lines appear, so the modules were already loaded during the refused
        // call above.
        QCOMPARE(walker.lines, QStringList{"/src/walk.cpp (42): Tarvo::walk()\n"});
    }

    void callerMemoryReader()
    {
        standardScene();
        m_state.readMemoryPerStep = true;
        struct Calls
        {
            int count = 0;
        } calls;
        RecordingWalker walker;
        // The counter travels as the user pointer, because a lambda used as a plain function
        // pointer cannot capture it.
        QVERIFY(walker.ShowCallstack(StackWalker::currentThreadId(), nullptr,
                                     [](pid_t, uint64_t address, void *, uint32_t size, uint32_t *read, void *user) {
                                         // Adds 1 only for a read with the address and size that
                                         // `fakeStackWalk` uses, so any other read would not be
                                         // counted.
                                         static_cast<Calls *>(user)->count += address == 0x1000 && size == 8;
                                         *read = 0;
                                         return false;
                                     },
                                     &calls));
        // Three frames give three steps: the last frame has a return address of 0, and the walker
        // does not ask for a fourth.
        QCOMPARE(calls.count, 3);
    }

    // The crash report's walker writes every line to standard error and to
    // the debugger output, and no error line.
    void tarvoWalklerOutput()
    {
        standardScene();
        TarvoWalkler walker;
        StderrCapture capture;
        QVERIFY(walker.ShowCallstack());
        const QString written = capture.text();
        // Both outputs must carry the same text in the same order.
        QCOMPARE(written, m_state.debugOutput.join(QString()));
        // Two set-up lines, two modules and three frames. The four error lines that
        // `walkReportsInOrder` sees are missing, so the first frame stands at index 4.
        QCOMPARE(m_state.debugOutput.size(), 7);
        QVERIFY(!written.contains("ERROR"));
        QVERIFY(m_state.debugOutput.at(0).startsWith("SymInit: "));
        QCOMPARE(m_state.debugOutput.at(4), QString("/src/walk.cpp (42): Tarvo::walk()\n"));
        QCOMPARE(m_state.debugOutput.at(6), QString("0x9999 ((module-name not available)): (filename not available): "
                                                    "(function-name not available)\n"));
    }

    // ---- the Linux platform layer in this process -------------------------------------------------

    void linuxSystemFacts()
    {
        setPlatformApi(nullptr);
        LinuxPlatform::prepare();
        QVERIFY(LinuxPlatform::prepared());
        // The recursion cut-off needs more than 1001 captured frames. With a smaller limit the
        // capture would end first, and `crashInRecursion` could not reach its count.
        QVERIFY(LinuxPlatform::MaxFrames >= 1100);
        const PlatformApi &api = LinuxPlatform::api();

        struct utsname uts;
        QCOMPARE(uname(&uts), 0);
        OsVersionInfo os;
        QVERIFY(api.osVersion(&os));
        // Compared as a prefix, because the kernel's release text usually goes on after the three
        // numbers.
        QVERIFY(QString::fromLatin1(uts.release)
                    .startsWith(QStringLiteral("%1.%2.%3").arg(os.majorVersion).arg(os.minorVersion).arg(os.buildNumber)));
        QCOMPARE(QString::fromLatin1(os.servicePack), QString::fromLatin1(uts.version));
        QCOMPARE(int(os.suiteMask), 0);
        QCOMPARE(int(os.productType), 0);

        char buffer[1024];
        QVERIFY(api.executablePath(buffer, sizeof buffer));
        // The platform's path has symbolic links resolved, so the expected path is made canonical
        // before the comparison.
        QCOMPARE(QString::fromLocal8Bit(buffer), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QVERIFY(api.userName(buffer, sizeof buffer));
        // A user id without an entry in the user database has no name to compare with, so the
        // check is left out in that case.
        if (struct passwd *pw = getpwuid(getuid()))
            QCOMPARE(QByteArray(buffer), QByteArray(pw->pw_name));
        QCOMPARE(api.fileVersion("/bin/sh"), 0ull);
    }

    void linuxModuleLists()
    {
        // Fetched from the Linux layer directly, so the fake table installed by `init()` plays no
        // part here.
        const PlatformApi &api = LinuxPlatform::api();
        using Modules = QMap<QString, QPair<quint64, quint32>>;
        // Without captures the lambda converts to the visitor's function pointer type, and the map
        // to fill arrives through `data`. Modules are keyed by name, so a repeated name keeps its
        // last entry.
        auto collect = [](const ModuleEntry &e, void *data) {
            static_cast<Modules *>(data)->insert(QString::fromLocal8Bit(e.moduleName), qMakePair(e.base, e.size));
        };
        Modules loader, maps;
        QVERIFY(api.snapshotModules(StackWalker::currentProcessId(), collect, &loader) > 2);
        QVERIFY(api.processModules(getpid(), collect, &maps) > 2);
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        for (const Modules *list : {&loader, &maps}) {
            QVERIFY2(list->contains(self), qPrintable(QStringList(list->keys()).join(' ')));
            QVERIFY(list->contains("libc.so.6"));
            QVERIFY(list->value("libc.so.6").second > 0);
        }
        // The walker may take its modules from either list, so both must give the same base for
        // the same module. The sizes are not compared with each other.
        QCOMPARE(maps.value("libc.so.6").first, loader.value("libc.so.6").first);
        QCOMPARE(maps.value(self).first, loader.value(self).first);
        // A snapshot of another process is refused with -1, which is distinct from an empty list.
        QCOMPARE(api.snapshotModules(StackWalker::currentProcessId() + 1, collect, &loader), -1);
    }

    void linuxDemangling_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("signature") << QByteArray("_ZN3foo3barEiPKc") << uint(UndNameComplete) << 1024u
                                   << QByteArray("foo::bar(int, char const*)");
        QTest::newRow("bare name") << QByteArray("_ZN3foo3barEiPKc") << uint(UndNameNameOnly) << 1024u
                                   << QByteArray("foo::bar");
        QTest::newRow("plain C name") << QByteArray("main") << uint(UndNameComplete) << 1024u << QByteArray("main");
        // A name that cannot be demangled comes back unchanged, not empty or as an error.
        QTest::newRow("not understood") << QByteArray("_Zxyz") << uint(UndNameComplete) << 1024u
                                        << QByteArray("_Zxyz");
        // Nine bytes hold eight characters and the terminating zero, so the signature ends just
        // before its parameter list.
        QTest::newRow("cut to the buffer") << QByteArray("_ZN3foo3barEiPKc") << uint(UndNameComplete) << 9u
                                           << QByteArray("foo::bar");
    }

    void linuxDemangling()
    {
        QFETCH(QByteArray, name);
        QFETCH(uint, flags);
        QFETCH(uint, size);
        QFETCH(QByteArray, expected);
        const DebugHelp *lib = LinuxPlatform::api().loadDebugHelp();
        QVERIFY(lib);
        char out[1024];
        // The result is the number of characters written without the terminating zero, also when
        // the text was cut.
        QCOMPARE(lib->UnDecorateSymbolName(name.constData(), out, size, flags), uint32_t(expected.size()));
        QCOMPARE(QByteArray(out), expected);
    }

    // A real walk of this thread: the report's parts in order, this test's
    // own frame with its source file.
    void linuxWalkOfThisThread()
    {
        setPlatformApi(nullptr);
        RecordingWalker walker;
        QVERIFY(walker.ShowCallstack());
        const QStringList &lines = walker.lines;
        QVERIFY(lines.size() > 5);
        QVERIFY(lines.at(0).startsWith("SymInit: Symbol-SearchPath: '.;"));
        QVERIFY(lines.at(0).contains("symOptions: 528"));
        QVERIFY(lines.at(1).startsWith("OS-Version: "));
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        // The executable has to be the first module listed, with its path, its file name and then
        // its base address.
        QVERIFY2(lines.at(2).startsWith(self + ':' + QFileInfo(self).fileName() + " (0x"), qPrintable(lines.at(2)));
        // What the walk can know depends on the build: with debug information
        // (Debug, RelWithDebInfo) the module is 'PDB' and the walker's own
        // frame carries its source line; without it (Release) the executable
        // keeps its symbol table ('SYM'), so frames carry function names only.
        const bool debugInfo = hasSection(self, ".debug_info");
        QVERIFY2(lines.at(2).contains(QStringLiteral("SymType: '%1', PDB: '").arg(debugInfo ? "PDB" : "SYM") + self + "'"),
                 qPrintable(lines.at(2)));
        // `QStringList::indexOf` needs the pattern to match a whole element, and each recorded
        // line still ends with its newline, so the pattern must include it.
        const QRegularExpression walkerFrame(debugInfo ? "^[^\\n]*stackwalker\\.cpp \\(\\d+\\): StackWalker::ShowCallstack\\(.*\\n"
                                                       : "^[^\\n]*StackWalker::ShowCallstack\\(.*\\n");
        const int walkerLine = lines.indexOf(walkerFrame);
        // An index above 2 places the frame after the two set-up lines and at least one module.
        // The first lines are shown on failure, as they tell how far the walk came.
        QVERIFY2(walkerLine > 2, qPrintable(lines.mid(0, 12).join(QString())));
        // The caller: this function, possibly inlined into the test
        // framework's dispatcher (its line is not asked: the lookup of
        // libbacktrace finds none for it in a Debug build; a failed lookup
        // is told on a line of its own before the frame).
        int caller = walkerLine + 1;
        while (caller < lines.size() && lines.at(caller).startsWith("ERROR: "))
            ++caller;
        QVERIFY2(caller < lines.size() && lines.at(caller).contains("TestStackWalker::"),
                 qPrintable(lines.mid(walkerLine, 4).join(QString())));
        // The joined text lets the pattern require a line break before the slash, so the library
        // must be listed with its absolute path.
        QVERIFY(lines.join(QString()).contains(QRegularExpression("\\n/[^\\n]*libQt5Test\\.so\\.5:libQt5Test\\.so\\.5 \\(0x")));
    }

    // ---- a real crash -------------------------------------------------------------------------------

    void crashReport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("prepared") << "segv";
        QTest::newRow("not prepared") << "unprepared";
        QTest::newRow("heap corrupted") << "heap";
    }

    void crashReport()
    {
        QFETCH(QString, mode);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the crash driver replaces the C allocator, which AddressSanitizer owns");
#endif
        if (mode == QLatin1String("heap")) {
            // The fixture is sound: after the same corruption the next
            // allocation ends the process.
            QProcess probe;
            probe.start(CRASHDRIVER_STACK_PATH, {QStringLiteral("heap-probe")});
            QVERIFY(probe.waitForFinished(120000));
            QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        }
        const QStringList lines = runDriver(mode);
        // `runDriver` returns an empty list when the driver did not end as expected, so this check
        // also protects the indexed accesses below.
        QVERIFY(lines.size() > 10);
        QCOMPARE(lines.at(0), QString("crashdriver: fatal signal"));
        QVERIFY(!lines.contains("crashdriver: heap used"));

        const QString driver = QFileInfo(CRASHDRIVER_STACK_PATH).canonicalFilePath();
        QString user;
        if (struct passwd *pw = getpwuid(getuid()))
            user = QString::fromLocal8Bit(pw->pw_name);
        // The directory and the user name are escaped because they may contain characters with a
        // meaning in a pattern. The `.*` allows further entries before the driver's directory, and
        // the lines carry no newline here, so `$` ends the match.
        const QRegularExpression symInit("^SymInit: Symbol-SearchPath: '\\.;.*;" + QRegularExpression::escape(QFileInfo(driver).path())
                                         + ";SRV\\*c:\\\\websymbols\\*[^;]*;', symOptions: 528, UserName: '"
                                         + QRegularExpression::escape(user) + "'$");
        QVERIFY2(symInit.match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));

        struct utsname uts;
        uname(&uts);
        QVERIFY2(lines.at(2).startsWith("OS-Version: ") && lines.at(2).endsWith(QStringLiteral(" (%1) 0x0-0x0").arg(uts.version)),
                 qPrintable(lines.at(2)));

        // Captures the path, the name, the result, the symbol type and the symbol file. The name
        // may not contain a colon, so a path with colons is still divided at the last one before
        // the name.
        const QRegularExpression moduleLine(
            "^(.+):([^:]+) \\(0x[0-9a-f]+\\), size: \\d+ \\(result: (\\d+)\\), SymType: '([^']*)', PDB: '(.*)'$");
        int i = 3;
        QStringList modules;
        // Stops at the first line that is not a module, and `i` then marks where the frames begin.
        while (i < lines.size()) {
            const QRegularExpressionMatch m = moduleLine.match(lines.at(i));
            if (!m.hasMatch())
                break;
            QCOMPARE(m.captured(3), QString("0"));
            // No module here has a separate symbol file, so the printed one is the image itself.
            QCOMPARE(m.captured(5), m.captured(1));
            modules << m.captured(2);
            // The driver must come first and must carry debug information, since the source lines
            // checked at the end depend on it.
            if (i == 3) {
                QCOMPARE(m.captured(1), driver);
                QCOMPARE(m.captured(4), QString("PDB"));
            }
            ++i;
        }
        QCOMPARE(modules.value(0), QString("crashdriver_stack"));
        QVERIFY2(modules.contains("libc.so.6"), qPrintable(modules.join(' ')));

        // Frames, innermost first: the handler, then the crashing calls with their source lines.
        const QStringList frames = lines.mid(i);
        QVERIFY(!frames.join('\n').contains("ERROR"));
        QVERIFY2(frames.value(0).contains("StackWalker::ShowCallstack("), qPrintable(frames.join('\n')));
        int at = 0;
        // Each search starts after the previous hit, so the functions must appear in this order
        // while other frames may stand between them. A function that is not found gives -1, which
        // is below `at` and fails.
        for (const char *function : {"printStackTrace()", "crashdriver::onFatalSignal(int)",
                                     "crashdriver::faultingFunction(int)", "crashdriver::middleFunction(int)",
                                     "crashdriver::outerFunction(char const*)", ": main"}) {
            const int found = indexContaining(frames, QString::fromLatin1(function), at);
            QVERIFY2(found >= at, qPrintable(QString::fromLatin1(function) + "\n" + frames.join('\n')));
            at = found + 1;
        }
        const QString faulting = frames.at(indexContaining(frames, "crashdriver::faultingFunction(int)", 0));
        QVERIFY2(QRegularExpression("crashdriver_stack\\.cpp \\(\\d+\\): crashdriver::faultingFunction\\(int\\)$")
                     .match(faulting)
                     .hasMatch(),
                 qPrintable(faulting));
    }

    // A real recursion reaches the cut-off: the innermost call, then 1001
    // identical frames, and nothing after them.
    void crashInRecursion()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the crash driver replaces the C allocator, which AddressSanitizer owns");
#endif
        const QStringList lines = runDriver("recurse");
        const int first = indexContaining(lines, "crashdriver::recurse(int)", 0);
        QVERIFY2(first > 0, qPrintable(lines.join('\n')));
        // One innermost call and 1001 repeats make 1002 lines up to the very end of the output, so
        // no outer frame and no error follows.
        QCOMPARE(lines.size() - first, 1002);
        for (int i = first; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).endsWith(": crashdriver::recurse(int)"), qPrintable(lines.at(i)));
        // `removeDuplicates` returns how many elements it removed: 1001 equal lines leave one and
        // give 1000. It works on the temporary list from `mid`, so `lines` keeps its content.
        QCOMPARE(lines.mid(first + 1).removeDuplicates(), 1000);
        QVERIFY(!lines.join('\n').contains("ERROR"));
        QVERIFY(!lines.contains("crashdriver: heap used"));
    }

private:
    // Returns the first index at or after `from` whose line contains the text, or -1. An exact
    // match would not do, since the lines also carry paths, line numbers or addresses.
    static int indexContaining(const QStringList &lines, const QString &text, int from)
    {
        for (int i = from; i < lines.size(); ++i)
            if (lines.at(i).contains(text))
                return i;
        return -1;
    }

    // Runs the crash driver in the given mode and returns its standard error as lines without
    // newlines. A timeout or an unexpected end gives an empty list, which the callers' first
    // checks turn into a failure.
    QStringList runDriver(const QString &mode)
    {
        QProcess process;
        process.start(CRASHDRIVER_STACK_PATH, {mode});
        if (!process.waitForFinished(120000)) {
            // After two minutes the driver is taken to hang. The second wait lets the killed
            // process end before the `QProcess` object is destroyed.
            process.kill();
            process.waitForFinished();
            return {};
        }
        // The driver is expected to end by itself with code 3 after its report. Death by a signal
        // or any other code means the report cannot be relied on.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 3) {
            qWarning() << "driver ended with" << process.exitStatus() << process.exitCode();
            return {};
        }
        QString text = QString::fromUtf8(process.readAllStandardError());
        // Without this, splitting would add an empty last element and upset the exact line count
        // in `crashInRecursion`.
        if (text.endsWith('\n'))
            text.chop(1);
        return text.split('\n');
    }
};

// Runs with a `QCoreApplication`, which is enough for `applicationFilePath()` and `QProcess` and
// needs no display.
QTEST_GUILESS_MAIN(TestStackWalker)
#include "tst_stackwalker.moc"
