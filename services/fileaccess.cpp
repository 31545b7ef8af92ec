#include "fileaccess.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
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

FileCheck made(FileCheck::Kind kind, const QString &words)
{
    FileCheck c;
    c.kind = kind;
    c.words = words;
    return c;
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
        return made(FileCheck::Absent, QStringLiteral("does not exist"));
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        const int err = errno;
        if (err == ELOOP)
            return made(FileCheck::Loop, QStringLiteral("is a loop of symbolic links"));
        if (err == ENOENT || err == ENOTDIR) {
            struct stat link;
            if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
                return made(FileCheck::Absent,
                            QStringLiteral("does not exist (a symbolic link to %1)")
                                .arg(QFile::symLinkTarget(path)));
            if (unrepresentablePath(path))
                return made(FileCheck::Unrepresentable,
                            QStringLiteral("cannot be represented: a folder or file name on its path holds bytes "
                                           "that are not valid in the encoding of file names (shown as \uFFFD)"));
            return made(FileCheck::Absent, QStringLiteral("does not exist"));
        }
        if (err == EACCES)
            return made(FileCheck::Unreachable,
                        QStringLiteral("cannot be reached: a folder on its path may not be entered (%1)")
                            .arg(qt_error_string(err)));
        return made(FileCheck::Unreachable, QStringLiteral("cannot be examined (%1)").arg(qt_error_string(err)));
    }
    if (S_ISDIR(st.st_mode))
        return made(FileCheck::Directory, QStringLiteral("is a directory, not a file"));
    if (!S_ISREG(st.st_mode))
        return made(FileCheck::NotRegular, QStringLiteral("is not a regular file (a device, pipe or socket)"));
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return made(FileCheck::Unreadable, QStringLiteral("cannot be read (%1)").arg(qt_error_string(errno)));
    ::close(fd);
    return FileCheck();
}

bool openRegularFile(QFile &file, QIODevice::OpenMode mode)
{
    // The built-in resources (":/user/...", the defaults of the user files)
    // are no pipes.
    if (file.fileName().startsWith(QLatin1Char(':')))
        return file.open(mode);
    const QByteArray native = QFile::encodeName(file.fileName());
    if (native.isEmpty())
        return false;
    // Looked at before the opening, so that nothing but a regular file is
    // opened at all; and again on the opened file, in case the name was
    // given to something else in between.
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (!file.open(mode))
        return false;
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.close();
        return false;
    }
    return true;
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

bool recordingUnreadable()
{
    std::lock_guard<std::mutex> lock(recorderMutex());
    return activeRecorder() != nullptr;
}

void noteUnreadable(const QString &path, const FileCheck &check)
{
    if (!check.present())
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
        check = made(FileCheck::Unreadable, QStringLiteral("could not be read"));
    noteUnreadable(path, check);
    return check;
}
