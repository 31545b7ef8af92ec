#pragma once
// Why a file cannot be read, told in words: absent, a directory, a loop of
// symbolic links, out of reach or unreadable (with the system's reason).
// The readers use it where an opening failed, so that the log and the
// messages tell an optional file that is simply not there from one that is
// there but could not be read; and a recorder collects the files of the
// second kind while a workspace is read, for the one warning after it.

#include <QIODevice>
#include <QString>

#include <vector>

class QFile;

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
        Unrepresentable // a name on its path holds bytes the system's encoding cannot show
    };
    Kind kind = Readable;
    QString words; // why, to follow the file's name ("does not exist" ...); "" when readable

    bool readable() const { return kind == Readable; }
    // Something of that name is there, though it could not be read.
    bool present() const { return kind != Absent; }
};

// Examines `path` without reading from it.  Never blocks: a pipe is not opened.
FileCheck checkFile(const QString &path);

// Opens `file` (named already) as QFile::open(mode) does, but only when it is
// a regular file: a pipe, device or socket is never opened for reading, since
// it could block the opening or never end.  False when the file is no regular
// file or cannot be opened; the caller's unopenedFile() then tells why.  A
// built-in resource (":/...") opens as with QFile::open.
bool openRegularFile(QFile &file, QIODevice::OpenMode mode);

// A file that is there but could not be read, and why (FileCheck::words).
struct UnreadableFile
{
    QString file;
    QString reason;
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

private:
    friend void noteUnreadable(const QString &path, const FileCheck &check);
    std::vector<UnreadableFile> m_files;
    UnreadableFilesRecorder *m_previous;
};

// Whether a recorder is collecting: a file noted now is listed in the one
// warning after the opening, so a message of its own would tell it twice.
bool recordingUnreadable();

// After an opening of `path` failed: notes it with the active recorder when
// the check says it is there; an absent file is not noted.
void noteUnreadable(const QString &path, const FileCheck &check);

// The check of a file whose opening just failed: checkFile(path), noted when
// present.  A file that checks readable now (it changed meanwhile) counts as
// unreadable with "could not be read".
FileCheck unopenedFile(const QString &path);
