#pragma once
// The one door through which the viewer reads a file, and why a file cannot
// be read, told in words: absent, a directory, a loop of symbolic links, out
// of reach, no regular file, too large, not valid in its format or
// unreadable (with the system's reason).
//
// Every file the viewer reads (workspace files, user files, characteristic
// databases, symbols, templates, style sheets, settings) is opened here:
//  - openRegularFile: looked at first, so a pipe, device or socket is
//    refused without being opened (a program waiting to write into a pipe
//    goes on waiting), then opened without blocking and checked on the
//    opened descriptor, so one given the name after the look never blocks or
//    floods it;
//  - readWholeFile / readJsonFile: a file read in one piece, refused with its
//    size when it is larger than the bound, never read whole then;
//  - TextFileReader: a text file line by line, decoded by the rule of the
//    network readers (UTF-8, or Latin-1 for a file that is not UTF-8), a
//    line too long to hold refused with its length.
// The readers tell an optional file that is simply not there from one that
// is there but could not be read; a recorder collects the files of the
// second kind, and the lines that could not be used, while a workspace is
// read, for the one warning after it.

#include "services/inivalues.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QJsonDocument;
class QSettings;

struct FileCheck
{
    enum Kind {
        Readable,    // a regular file that opens for reading
        Absent,      // nothing of that name (also a symbolic link to nothing)
        Directory,   // a directory, not a file
        Loop,        // a symbolic link that leads back to itself
        Unreachable, // a folder on its path may not be entered
        NotRegular,  // a device, pipe or socket
        Unreadable,  // there, but opening it for reading fails
        Unrepresentable, // a name on its path holds bytes the system's encoding cannot show
        TooLarge,    // larger than what may be read of it
        Malformed    // read, but not valid in its format (JSON ...)
    };
    Kind kind = Readable;
    QString words; // why, to follow the file's name ("does not exist" ...); "" when readable

    bool readable() const { return kind == Readable; }
    // A file that may not be read, of `kind`, and why.
    static FileCheck refused(Kind kind, const QString &words)
    {
        FileCheck c;
        c.kind = kind;
        c.words = words;
        return c;
    }
    // Something of that name is there, though it could not be read.
    bool present() const { return kind != Absent; }
};

// Examines `path` without reading from it.  Never blocks: a pipe is not opened.
FileCheck checkFile(const QString &path);

// A file to be opened through the door.  It keeps its name once opened:
// QFile forgets the name of a file it is handed as a descriptor.
class RegularFile : public QFile
{
public:
    explicit RegularFile(const QString &name) : QFile(name), m_name(name) {}
    QString fileName() const override { return m_name; }

private:
    QString m_name;
};

// Opens `file` (named already) for reading as QFile::open(mode) does, but
// only when it is a regular file: the name is looked at, and what is no
// regular file is refused without being opened; a regular file is opened
// without blocking, the opened descriptor is examined, and only a regular
// file is handed on (a pipe, device or socket could block the opening or
// never end).  False when
// the file is no regular file or cannot be opened; `why` (when given) then
// tells why, and so does the caller's unopenedFile().  A built-in resource
// (":/...") opens as with QFile::open.  Reading only: files are written
// through writeFileSafely (services/safewrite.h).
bool openRegularFile(RegularFile &file, QIODevice::OpenMode mode, FileCheck *why = nullptr);

// Largest file read in one piece unless the caller names another bound.
constexpr qint64 wholeFileLimit = qint64(64) << 20;

// Reads the regular file `path` whole into `bytes`.  A file larger than
// `maxBytes` is refused with its size and not read.  False when the file
// could not be read; `why` (when given) tells why.  A file that is there but
// could not be read is noted (noteUnreadable).
bool readWholeFile(const QString &path, QByteArray &bytes, FileCheck *why = nullptr,
                   qint64 maxBytes = wholeFileLimit);

// Reads `path` as readWholeFile does and parses it as a JSON document.  A
// file that is not valid JSON gives false, `why` says so with the offset and
// the parser's reason, and it is noted as a file that could not be read.
bool readJsonFile(const QString &path, QJsonDocument &doc, FileCheck *why = nullptr,
                  qint64 maxBytes = wholeFileLimit);

// A text file read line by line through the door.  The bytes are decoded as
// the network readers decode them: a byte-order mark chooses UTF-8, UTF-16
// or UTF-32, otherwise the encoding given (by default the locale's); text
// taken for UTF-8 that is not valid UTF-8 and holds no multi-byte UTF-8
// sequence at all is read as Latin-1 from its start.  A line whose bytes do not
// decode, or one longer than `maxLine` bytes, is handed out empty (so the
// line numbers stay) and never held whole; such lines are logged with their
// file and line (bounded) and counted for the warning after an opening.
class TextFileReader
{
public:
    // Longest line held: that of the network readers, 512 MiB.
    static constexpr qint64 defaultMaxLine = qint64(1) << 29;

    // Opens `path` through openRegularFile.  `codec` names the encoding
    // used when the file has no byte-order mark; null: the locale's.
    explicit TextFileReader(const QString &path, const char *codec = nullptr,
                            qint64 maxLine = defaultMaxLine);
    ~TextFileReader();
    TextFileReader(const TextFileReader &) = delete;
    TextFileReader &operator=(const TextFileReader &) = delete;

    bool isOpen() const;
    // Why the file did not open (readable() when it did).
    const FileCheck &check() const { return m_check; }
    const QString &path() const { return m_path; }

    // The next line, without its line end ("\n", "\r\n"); false at the end.
    bool readLine(QString &line);
    // The next line; a null text at the end.
    QString readLine();
    bool atEnd();
    // The line last handed out, counted from 1.
    qsizetype lineNumber() const { return m_lineNo; }
    // The rest of the text: its lines joined by "\n".
    QString readAll();
    // Lines handed out empty so far because they did not decode or were too long.
    qint64 refusedLines() const { return m_refused; }

private:
    struct Lines;
    bool fill();
    void tellRefused();

    QString m_path;
    FileCheck m_check;
    std::unique_ptr<Lines> m_lines;
    qsizetype m_lineNo = 0;
    qint64 m_refused = 0;
};

// An INI file read through the door: its keys as QSettings reads them.  The
// file is read as readWholeFile reads it, and QSettings parses those bytes
// from memory under a name of their own, so QSettings never opens the
// user's path itself and never hands out the keys of another file it read.
// isOpen() false when the keys could not be read; check() tells why, and the
// file is noted as one that could not be read.
// A value that QSettings would unpack with QDataStream is looked at first
// (services/inivalues.h): only a colour as QSettings writes one reaches it;
// any other is refused, so its key reads as missing, and it is logged and
// noted with its key and line among the file's unusable lines.
class IniFileReader
{
public:
    explicit IniFileReader(const QString &path, qint64 maxBytes = wholeFileLimit);
    ~IniFileReader();
    IniFileReader(const IniFileReader &) = delete;
    IniFileReader &operator=(const IniFileReader &) = delete;

    bool isOpen() const { return m_settings != nullptr; }
    // Why the file could not be read (readable() when it was).
    const FileCheck &check() const { return m_check; }
    // The keys read; only while isOpen().
    QSettings &settings() { return *m_settings; }
    // The values refused before QSettings saw them, in the order of the file.
    const std::vector<RefusedIniValue> &refusedValues() const { return m_refused; }

private:
    FileCheck m_check;
    std::vector<RefusedIniValue> m_refused;
    QByteArray m_bundle; // the bytes as QSettings reads them (a registered resource)
    QString m_root;      // where they are registered; empty when they are not
    std::unique_ptr<QSettings> m_settings;
};

// Seam for tests: called with the path each time the door is asked to open
// one, before it looks at it, so that a test can list the files a road
// reads.  Empty: nothing is called.
void setBeforeOpenHook(std::function<void(const QString &path)> hook);

// A file that is there but could not be read, and why (FileCheck::words).
struct UnreadableFile
{
    QString file;
    QString reason;
};

// Lines of a file read through the door that could not be used.
struct UnusableFileLines
{
    QString file;
    qint64 lines = 0;            // lines handed out empty (undecodable or too long)
    qint64 fields = 0;           // key=value fields ignored for a second "=" outside parentheses
    qint64 firstUndecodable = 0; // first line not valid in the file's encoding; 0: none
    bool latin1 = false;         // the file, not being UTF-8, was read as Latin-1
    // Values of a settings file refused unread (services/inivalues.h): how
    // many, and the first of them as "KEY at line N (what it is)"; a file
    // read twice tells each once.
    qint64 refusedValues = 0;
    QStringList refusedValueNotes;
    static constexpr int maxRefusedValueNotes = 10;
};

// While a recorder lives, noteUnreadable() adds to it (the innermost one when
// they nest).  Made on the GUI thread around the reading of a workspace;
// noteUnreadable() may be called from any thread.
class UnreadableFilesRecorder
{
public:
    UnreadableFilesRecorder();
    ~UnreadableFilesRecorder();
    UnreadableFilesRecorder(const UnreadableFilesRecorder &) = delete;
    UnreadableFilesRecorder &operator=(const UnreadableFilesRecorder &) = delete;

    // The files noted, in their order; a file noted twice is listed once.
    std::vector<UnreadableFile> files() const;
    // The files read through TextFileReader with lines that could not be
    // used or did not decode cleanly, in their order; a file read twice adds up.
    std::vector<UnusableFileLines> unusableLines() const;

private:
    friend void noteNamedFile(const QString &path, const FileCheck &check);
    friend void noteUnusableLines(const UnusableFileLines &lines);
    friend bool notedUnreadable(const QString &path);
    std::vector<UnreadableFile> m_files;
    std::vector<UnusableFileLines> m_lines;
    UnreadableFilesRecorder *m_previous;
};

// Whether a recorder is collecting: a file noted now is listed in the one
// warning after the opening, so a message of its own would tell it twice.
bool recordingUnreadable();

// After an opening of `path` failed: notes it with the active recorder when
// the check says it is there; an absent file is not noted.
void noteUnreadable(const QString &path, const FileCheck &check);

// Notes `path` with the active recorder whatever the check says, also when
// the file is not there: for a file the network names and draws (a text
// box's figure), whose absence is worth telling.
void noteNamedFile(const QString &path, const FileCheck &check);

// Whether the active recorder lists `path` as a file that could not be read.
bool notedUnreadable(const QString &path);

// Adds the refused values of a file read again (`moreCount`, `moreNotes`)
// to those of its earlier reading: each is told once.
void addRefusedValues(qint64 &count, QStringList &notes, qint64 moreCount, const QStringList &moreNotes);

// Adds lines of a file that could not be used to the active recorder.
void noteUnusableLines(const UnusableFileLines &lines);

// The check of a file whose opening just failed: checkFile(path), noted when
// present.  A file that checks readable now (it changed meanwhile) counts as
// unreadable with "could not be read".
FileCheck unopenedFile(const QString &path);

class QJsonObject;

// Reads `path` as readJsonFile does and takes the document's object.  A
// document that is valid JSON but no object (an array, a text, a number,
// null) is refused like invalid JSON: false, `why` says "is not a JSON
// object" with what it is instead, and the file is noted as one that could
// not be read.
bool readJsonObject(const QString &path, QJsonObject &object, FileCheck *why = nullptr,
                    qint64 maxBytes = wholeFileLimit);

// A text file read whole through TextFileReader ahead of its reader, which
// applies it later from memory: the lines as TextFileReader hands them out,
// or why the file did not open.  An opening reads its files so before the
// network on screen is replaced, so that nothing after that can fail on a
// file.
struct TextFileLines
{
    QString path;
    FileCheck check; // why the file did not open; readable() when it did
    QStringList lines;

    bool isOpen() const { return check.readable(); }
};

// Reads `path` as TextFileReader(path, codec) reads it, every line.
TextFileLines readTextFileLines(const QString &path, const char *codec = nullptr);
