#include "fileaccess.h"

#include "services/findingbound.h"
#include "services/lineblockreader.h"
#include "services/utilities.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSettings>
#include <QCoreApplication>
#include <QResource>
#include <QtEndian>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex &recorderMutex()
{
    static std::mutex m;
    return m;
}

UnreadableFilesRecorder *&activeRecorder()
{
    static UnreadableFilesRecorder *active = nullptr;
    return active;
}

std::function<void(const QString &)> &beforeOpenHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// Why an opened descriptor is refused: what fstat tells of it.
FileCheck notRegular(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return FileCheck::refused(FileCheck::Directory, QStringLiteral("is a directory, not a file"));
    return FileCheck::refused(FileCheck::NotRegular, QStringLiteral("is not a regular file (a device, pipe or socket)"));
}

QString bytesText(qint64 n)
{
    return n == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(n);
}

FileCheck tooLarge(qint64 size, qint64 maxBytes)
{
    return FileCheck::refused(FileCheck::TooLarge, QStringLiteral("is too large to be read: %1, more than %2")
                                         .arg(bytesText(size), bytesText(maxBytes)));
}

// Whether `path`, which the file system does not know, names an entry whose
// name holds bytes that are not valid in the encoding of file names: such a
// name is decoded with U+FFFD in their place, and that text leads nowhere.
// True when a missing part of the path holds U+FFFD and its folder has an
// entry whose bytes do not survive decoding and read as that part.
bool unrepresentablePath(const QString &path)
{
    if (!path.contains(QChar(QChar::ReplacementCharacter)))
        return false;
    const QStringList parts = QDir::cleanPath(QDir(path).absolutePath()).split(QLatin1Char('/'));
    QString folder = QStringLiteral("/");
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        const QString next = folder.endsWith(QLatin1Char('/')) ? folder + part : folder + QLatin1Char('/') + part;
        struct stat st;
        if (::lstat(QFile::encodeName(next).constData(), &st) == 0) {
            folder = next;
            continue;
        }
        if (!part.contains(QChar(QChar::ReplacementCharacter)))
            return false;
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            return false;
        bool found = false;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray raw(entry->d_name);
            const QString name = QFile::decodeName(raw);
            if (name == part && QFile::encodeName(name) != raw) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        return found;
    }
    return false;
}

} // namespace

FileCheck checkFile(const QString &path)
{
    if (path.isEmpty())
        return FileCheck::refused(FileCheck::Absent, QStringLiteral("does not exist"));
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        const int err = errno;
        if (err == ELOOP)
            return FileCheck::refused(FileCheck::Loop, QStringLiteral("is a loop of symbolic links"));
        if (err == ENOENT || err == ENOTDIR) {
            struct stat link;
            if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
                return FileCheck::refused(FileCheck::Absent,
                            QStringLiteral("does not exist (a symbolic link to %1)")
                                .arg(QFile::symLinkTarget(path)));
            if (unrepresentablePath(path))
                return FileCheck::refused(FileCheck::Unrepresentable,
                            QStringLiteral("cannot be represented: a folder or file name on its path holds bytes "
                                           "that are not valid in the encoding of file names (shown as \uFFFD)"));
            return FileCheck::refused(FileCheck::Absent, QStringLiteral("does not exist"));
        }
        if (err == EACCES)
            return FileCheck::refused(FileCheck::Unreachable,
                        QStringLiteral("cannot be reached: a folder on its path may not be entered (%1)")
                            .arg(qt_error_string(err)));
        return FileCheck::refused(FileCheck::Unreachable, QStringLiteral("cannot be examined (%1)").arg(qt_error_string(err)));
    }
    if (S_ISDIR(st.st_mode))
        return FileCheck::refused(FileCheck::Directory, QStringLiteral("is a directory, not a file"));
    if (!S_ISREG(st.st_mode))
        return FileCheck::refused(FileCheck::NotRegular, QStringLiteral("is not a regular file (a device, pipe or socket)"));
    // Only a regular file is opened, without blocking; what was opened is
    // examined again (the name may stand for another thing by now).
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FileCheck::refused(FileCheck::Unreadable, QStringLiteral("cannot be read (%1)").arg(qt_error_string(errno)));
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    ::close(fd);
    return regular ? FileCheck() : notRegular(opened);
}

bool openRegularFile(RegularFile &file, QIODevice::OpenMode mode, FileCheck *why)
{
    const QString name = file.fileName();
    const auto refuse = [why](const FileCheck &check) {
        if (why)
            *why = check;
        return false;
    };
    // Files are written through a save file, never opened here.
    Q_ASSERT(!(mode & QIODevice::WriteOnly));
    if (mode & QIODevice::WriteOnly)
        return refuse(FileCheck::refused(FileCheck::Unreadable, QStringLiteral("cannot be opened for writing here")));
    // The built-in resources (":/user/...", the defaults of the user files)
    // are no pipes.
    if (name.startsWith(QLatin1Char(':'))) {
        if (file.open(mode))
            return true;
        return refuse(FileCheck::refused(FileCheck::Absent, QStringLiteral("does not exist")));
    }
    const QByteArray native = QFile::encodeName(name);
    if (native.isEmpty())
        return refuse(checkFile(name));
    if (const auto &hook = beforeOpenHook())
        hook(name);
    // Looked at first: what is no regular file is refused without being
    // opened.  Opening a pipe would let a program waiting to write into it run
    // on (and lose what it writes), opening a device may have effects of its
    // own.
    struct stat look {};
    if (::stat(native.constData(), &look) != 0)
        return refuse(checkFile(name));
    if (!S_ISREG(look.st_mode))
        return refuse(notRegular(look));
    // Then opened without blocking, whatever the name stands for by now, and
    // what was opened is examined on the descriptor itself: a pipe or device
    // given the name after the look is refused there and never read.  Only
    // the kind counts, not which file it is: a regular file that took the
    // name is read as a plain opening would read it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        FileCheck check = checkFile(name);
        if (check.readable())
            check = FileCheck::refused(FileCheck::Unreadable, QStringLiteral("cannot be read (%1)").arg(qt_error_string(err)));
        return refuse(check);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const FileCheck check = notRegular(st);
        ::close(fd);
        return refuse(check);
    }
    // A regular file never blocks; the reading that follows is the usual one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(FileCheck::refused(FileCheck::Unreadable, QStringLiteral("could not be read")));
    }
    return true;
}

void setBeforeOpenHook(std::function<void(const QString &)> hook)
{
    beforeOpenHook() = std::move(hook);
}

namespace {

// Reads an opened file whole, up to `maxBytes`: piece by piece, since it may
// have grown since its size was taken.
bool readOpened(RegularFile &file, QByteArray &bytes, FileCheck &check, qint64 maxBytes)
{
    bytes.clear();
    const qint64 size = file.size();
    if (size > maxBytes) {
        check = tooLarge(size, maxBytes);
        return false;
    }
    bytes.reserve(int(size));
    constexpr qint64 piece = qint64(1) << 20;
    for (;;) {
        const qint64 room = maxBytes + 1 - bytes.size();
        const QByteArray part = file.read(std::min(piece, room));
        if (part.isEmpty())
            break;
        bytes.append(part);
        if (bytes.size() > maxBytes) {
            bytes.clear();
            check = tooLarge(file.size(), maxBytes);
            return false;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        check = FileCheck::refused(FileCheck::Unreadable, QStringLiteral("could not be read (%1)").arg(file.errorString()));
        return false;
    }
    check = FileCheck();
    return true;
}

} // namespace

bool readWholeFile(const QString &path, QByteArray &bytes, FileCheck *why, qint64 maxBytes)
{
    bytes.clear();
    FileCheck check;
    RegularFile file(path);
    const bool read = openRegularFile(file, QIODevice::ReadOnly, &check) && readOpened(file, bytes, check, maxBytes);
    if (!read)
        noteUnreadable(path, check);
    if (why)
        *why = check;
    return read;
}

bool readJsonFile(const QString &path, QJsonDocument &doc, FileCheck *why, qint64 maxBytes)
{
    doc = QJsonDocument();
    QByteArray bytes;
    if (!readWholeFile(path, bytes, why, maxBytes))
        return false;
    QJsonParseError error;
    doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    const FileCheck check = FileCheck::refused(FileCheck::Malformed, QStringLiteral("is not valid JSON (at byte %1: %2)")
                                                           .arg(error.offset)
                                                           .arg(error.errorString()));
    noteUnreadable(path, check);
    if (why)
        *why = check;
    doc = QJsonDocument();
    return false;
}

// ---------------------------------------------------------------------------

namespace {

void appendBigEndian32(QByteArray &out, quint32 value)
{
    char b[4];
    qToBigEndian<quint32>(value, b);
    out.append(b, 4);
}

void appendBigEndian16(QByteArray &out, quint16 value)
{
    char b[2];
    qToBigEndian<quint16>(value, b);
    out.append(b, 2);
}

// `bytes` as a Qt resource bundle (the binary form the resource compiler
// writes, its first version) holding one file `name` at the top: QFile and
// QSettings read it from memory once it is registered.
QByteArray resourceBundle(const QString &name, const QByteArray &bytes)
{
    constexpr quint16 directoryFlag = 0x02;
    constexpr quint16 anyCountry = 0;
    constexpr quint16 languageC = 1;
    QByteArray tree;
    // The root: a folder of one entry, the entry that follows it.
    appendBigEndian32(tree, 0);
    appendBigEndian16(tree, directoryFlag);
    appendBigEndian32(tree, 1);
    appendBigEndian32(tree, 1);
    // The file: its name and its bytes at the start of their sections.
    appendBigEndian32(tree, 0);
    appendBigEndian16(tree, 0);
    appendBigEndian16(tree, anyCountry);
    appendBigEndian16(tree, languageC);
    appendBigEndian32(tree, 0);

    QByteArray names;
    appendBigEndian16(names, quint16(name.size()));
    appendBigEndian32(names, qt_hash(name));
    for (const QChar c : name)
        appendBigEndian16(names, c.unicode());

    constexpr int headerSize = 20;
    QByteArray out("qres");
    out.reserve(headerSize + tree.size() + names.size() + 4 + bytes.size());
    appendBigEndian32(out, 1); // the version
    appendBigEndian32(out, quint32(headerSize));
    appendBigEndian32(out, quint32(headerSize + tree.size() + names.size()));
    appendBigEndian32(out, quint32(headerSize + tree.size()));
    out += tree;
    out += names;
    appendBigEndian32(out, quint32(bytes.size()));
    out += bytes;
    return out;
}

// A resource folder of its own for every INI file read: QSettings keeps what
// it read under a file's name and hands it out again while the size and the
// time it sees are the same, so no two readings may share a name.
QString nextIniRoot()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("/tarvo-ini-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Each refused value of the INI file `path` in the log (bounded) and among
// the file's unusable lines.
void tellRefusedValues(const QString &path, const std::vector<RefusedIniValue> &refused)
{
    if (refused.empty())
        return;
    FindingBound bound(path);
    UnusableFileLines unusable;
    unusable.file = path;
    unusable.refusedValues = qint64(refused.size());
    for (const RefusedIniValue &r : refused) {
        const QString note = QStringLiteral("%1 at line %2 (%3)").arg(r.key).arg(r.line).arg(r.words);
        if (unusable.refusedValueNotes.size() < UnusableFileLines::maxRefusedValueNotes)
            unusable.refusedValueNotes << note;
        if (bound.admit(FindingBound::RefusedValue, QtWarningMsg))
            qWarning().noquote() << QStringLiteral("%1: the value of %2 was refused unread, not being a colour "
                                                   "as the viewer writes one; the key keeps its default")
                                        .arg(path, note);
    }
    noteUnusableLines(unusable);
}

} // namespace

IniFileReader::IniFileReader(const QString &path, qint64 maxBytes)
{
    RegularFile file(path);
    QByteArray bytes;
    if (!openRegularFile(file, QIODevice::ReadOnly, &m_check) || !readOpened(file, bytes, m_check, maxBytes)) {
        noteUnreadable(path, m_check);
        return;
    }
    file.close();
    // QSettings reads the bytes read here, with its own INI rules, from a
    // resource in memory under a name never used before: it never opens the
    // user's path itself, needs no room on a disk nor any folder, and never
    // takes another file's keys for these.
    const auto refuse = [this, &path](const QString &words) {
        m_settings.reset();
        if (!m_root.isEmpty())
            QResource::unregisterResource(reinterpret_cast<const uchar *>(m_bundle.constData()), m_root);
        m_root.clear();
        m_bundle.clear();
        m_check = FileCheck::refused(FileCheck::Unreadable, words);
        noteUnreadable(path, m_check);
    };
    const QString name = QStringLiteral("settings.ini");
    // Values QSettings would unpack reach it only when they are colours as
    // it writes them.
    m_bundle = resourceBundle(name, iniWithoutUnpackedValues(bytes, &m_refused));
    tellRefusedValues(path, m_refused);
    const QString root = nextIniRoot();
    if (!QResource::registerResource(reinterpret_cast<const uchar *>(m_bundle.constData()), root)) {
        refuse(QStringLiteral("could not be read (its keys could not be handed to the settings reader)"));
        return;
    }
    m_root = root;
    m_settings = std::make_unique<QSettings>(QLatin1Char(':') + root + QLatin1Char('/') + name,
                                             QSettings::IniFormat);
    if (m_settings->status() == QSettings::AccessError)
        refuse(QStringLiteral("could not be read as settings"));
}

IniFileReader::~IniFileReader()
{
    // QSettings goes first: it reads from the resource.
    m_settings.reset();
    if (!m_root.isEmpty())
        QResource::unregisterResource(reinterpret_cast<const uchar *>(m_bundle.constData()), m_root);
}

// ---------------------------------------------------------------------------

struct TextFileReader::Lines
{
    RegularFile file;
    QTextStream stream;
    LineBlockReader reader;
    FindingBound bound;
    std::vector<QStringView> block;
    size_t next = 0;
    UnusableFileLines unusable;

    Lines(const QString &path, qint64 maxLine)
        : file(path), reader(&stream, 1 << 16, maxLine), bound(path)
    {
        unusable.file = path;
    }
};

TextFileReader::TextFileReader(const QString &path, const char *codec, qint64 maxLine)
    : m_path(path), m_lines(std::make_unique<Lines>(path, maxLine))
{
    // Not opened as text: the device would drop every carriage-return byte,
    // also those inside the characters of UTF-16 and UTF-32 text.  The
    // carriage returns are taken out of the decoded lines instead.
    if (!openRegularFile(m_lines->file, QIODevice::ReadOnly, &m_check)) {
        noteUnreadable(path, m_check);
        m_lines.reset();
        return;
    }
    m_lines->stream.setDevice(&m_lines->file);
    if (codec)
        m_lines->stream.setCodec(codec);
}

TextFileReader::~TextFileReader()
{
    if (!m_lines)
        return;
    UnusableFileLines &u = m_lines->unusable;
    u.firstUndecodable = m_lines->reader.firstUndecodableLine();
    u.latin1 = m_lines->reader.readAsLatin1();
    if (u.lines > 0 || u.firstUndecodable > 0)
        noteUnusableLines(u);
}

bool TextFileReader::isOpen() const
{
    return m_lines != nullptr;
}

void TextFileReader::tellRefused()
{
    const qint64 refused = reportRefusedLines(m_path, m_lines->reader, &m_lines->bound);
    m_refused += refused;
    m_lines->unusable.lines += refused;
}

bool TextFileReader::fill()
{
    if (!m_lines)
        return false;
    Lines &l = *m_lines;
    while (l.next >= l.block.size()) {
        if (l.reader.lastBlockOut() || !l.reader.next(l.block)) {
            l.block.clear();
            l.next = 0;
            return false;
        }
        l.next = 0;
        tellRefused();
        // The part after the last line end is no line of its own.
        if (l.reader.lastBlockOut() && !l.block.empty() && l.block.back().isEmpty())
            l.block.pop_back();
    }
    return true;
}

bool TextFileReader::atEnd()
{
    return !fill();
}

bool TextFileReader::readLine(QString &line)
{
    if (!fill()) {
        line.clear();
        return false;
    }
    line = m_lines->block[m_lines->next++].toString();
    if (line.contains(QLatin1Char('\r')))
        line.remove(QLatin1Char('\r'));
    ++m_lineNo;
    return true;
}

QString TextFileReader::readLine()
{
    QString line;
    if (!readLine(line))
        return QString();
    if (line.isNull())
        line = QLatin1String("");
    return line;
}

QString TextFileReader::readAll()
{
    QString text;
    QString line;
    bool first = true;
    while (readLine(line)) {
        if (!first)
            text += QLatin1Char('\n');
        text += line;
        first = false;
    }
    return text;
}

UnreadableFilesRecorder::UnreadableFilesRecorder()
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    m_previous = activeRecorder();
    activeRecorder() = this;
}

UnreadableFilesRecorder::~UnreadableFilesRecorder()
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    if (activeRecorder() == this)
        activeRecorder() = m_previous;
}

std::vector<UnreadableFile> UnreadableFilesRecorder::files() const
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    return m_files;
}

std::vector<UnusableFileLines> UnreadableFilesRecorder::unusableLines() const
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    return m_lines;
}

bool notedUnreadable(const QString &path)
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    const UnreadableFilesRecorder *recorder = activeRecorder();
    return recorder && std::any_of(recorder->m_files.begin(), recorder->m_files.end(),
                                   [&path](const UnreadableFile &f) { return f.file == path; });
}

void noteUnusableLines(const UnusableFileLines &lines)
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    UnreadableFilesRecorder *recorder = activeRecorder();
    if (!recorder)
        return;
    auto same = std::find_if(recorder->m_lines.begin(), recorder->m_lines.end(),
                             [&lines](const UnusableFileLines &u) { return u.file == lines.file; });
    if (same == recorder->m_lines.end()) {
        recorder->m_lines.push_back(lines);
        return;
    }
    same->lines += lines.lines;
    same->fields += lines.fields;
    addRefusedValues(same->refusedValues, same->refusedValueNotes, lines.refusedValues, lines.refusedValueNotes);
    if (same->firstUndecodable == 0) {
        same->firstUndecodable = lines.firstUndecodable;
        same->latin1 = lines.latin1;
    }
}

void addRefusedValues(qint64 &count, QStringList &notes, qint64 moreCount, const QStringList &moreNotes)
{
    // A settings file read twice refuses the same values again.
    count = std::max(count, moreCount);
    for (const QString &note : moreNotes)
        if (!notes.contains(note) && notes.size() < UnusableFileLines::maxRefusedValueNotes)
            notes << note;
}

bool recordingUnreadable()
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    return activeRecorder() != nullptr;
}

void noteUnreadable(const QString &path, const FileCheck &check)
{
    if (!check.present())
        return;
    noteNamedFile(path, check);
}

void noteNamedFile(const QString &path, const FileCheck &check)
{
    if (check.readable())
        return;
    std::lock_guard<std::mutex> lock(recorderMutex());
    UnreadableFilesRecorder *recorder = activeRecorder();
    if (!recorder)
        return;
    const bool known = std::any_of(recorder->m_files.begin(), recorder->m_files.end(),
                                   [&path](const UnreadableFile &f) { return f.file == path; });
    if (!known)
        recorder->m_files.push_back(UnreadableFile{path, check.words});
}

FileCheck unopenedFile(const QString &path)
{
    FileCheck check = checkFile(path);
    if (check.readable())
        check = FileCheck::refused(FileCheck::Unreadable, QStringLiteral("could not be read"));
    noteUnreadable(path, check);
    return check;
}

// ---------------------------------------------------------------------------
// A JSON file that must hold an object.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// What valid JSON that is no object holds, in words; "" when `bytes` are no
// valid JSON at all.  The parser takes only an object or an array for a
// document: a single value is recognised as the one item of an array.
QString jsonNonObjectText(const QByteArray &bytes, const QJsonDocument &doc, bool parsed)
{
    if (parsed)
        return doc.isArray() ? QStringLiteral("an array") : QString();
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return QString();
    switch (wrapped.array().at(0).type()) {
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::Bool:
        return QStringLiteral("a truth value");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return QString();
    }
}

} // namespace

bool readJsonObject(const QString &path, QJsonObject &object, FileCheck *why, qint64 maxBytes)
{
    object = QJsonObject();
    QByteArray bytes;
    if (!readWholeFile(path, bytes, why, maxBytes))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const bool parsed = error.error == QJsonParseError::NoError;
    if (parsed && doc.isObject()) {
        object = doc.object();
        return true;
    }
    const QString held = jsonNonObjectText(bytes, doc, parsed);
    const FileCheck check =
        held.isEmpty() ? FileCheck::refused(FileCheck::Malformed, QStringLiteral("is not valid JSON (at byte %1: %2)")
                                                        .arg(error.offset)
                                                        .arg(error.errorString()))
                       : FileCheck::refused(FileCheck::Malformed, QStringLiteral("is not a JSON object (it holds %1)").arg(held));
    noteUnreadable(path, check);
    if (why)
        *why = check;
    return false;
}

TextFileLines readTextFileLines(const QString &path, const char *codec)
{
    TextFileLines text;
    text.path = path;
    TextFileReader in(path, codec);
    text.check = in.check();
    if (!in.isOpen())
        return text;
    QString line;
    while (in.readLine(line))
        text.lines << line;
    return text;
}
