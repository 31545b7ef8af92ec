#include "services/safewrite.h"

#include <QSaveFile>
#include <QTextStream>

#include <cerrno>
#include <cstring>

namespace {

// The device the content is written into: it passes every write on to the
// save file and records a write that did not take all its bytes.  A write
// larger than QFileDevice's buffer goes straight to the file and comes back
// short (a full disk, a file-size limit) without any error state, and
// QTextStream, the SVG generator and the PDF writer drop that count; so the
// helper itself has to look at every count.  Seeks and the size are the
// file's, so that writers that go back (TIFF) work as on the file.
class CheckedWriter : public QIODevice
{
public:
    explicit CheckedWriter(QSaveFile &file) : m_file(file) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return qMax(m_file.size(), m_end); }
    bool seek(qint64 pos) override
    {
        if (!m_file.seek(pos)) {
            failed(m_file.errorString());
            return false;
        }
        return QIODevice::seek(pos);
    }

    // Why a write failed, empty while none did.
    const QString &failure() const { return m_failure; }
    // The end of the content handed over (the largest position written to).
    qint64 end() const { return m_end; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        errno = 0;
        const qint64 written = m_file.write(data, len);
        if (written != len) {
            const int code = errno;
            QString why = m_file.error() != QFileDevice::NoError ? m_file.errorString() : QString();
            if (why.isEmpty() || why == QLatin1String("Unknown error"))
                why = code ? QString::fromLocal8Bit(std::strerror(code))
                           : QStringLiteral("the file took only %1 of %2 bytes")
                                 .arg(qMax<qint64>(written, 0))
                                 .arg(len);
            failed(why);
            return -1;
        }
        m_end = qMax(m_end, m_file.pos());
        return written;
    }

private:
    void failed(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why.isEmpty() ? QStringLiteral("Unknown error") : why;
        setErrorString(m_failure);
    }

    QSaveFile &m_file;
    QString m_failure;
    qint64 m_end = 0;
};

bool fail(QSaveFile &file, QString *error, const QString &why, SafeWriteStep *failedAt = nullptr,
          SafeWriteStep step = SafeWriteStep::Write)
{
    if (failedAt)
        *failedAt = step;
    if (error)
        *error = why.isEmpty() ? QStringLiteral("Unknown error") : why;
    file.cancelWriting();
    return false;
}

} // namespace

bool writeFileSafely(const QString &path, const std::function<bool(QIODevice &device)> &produce,
                     QString *error, QIODevice::OpenMode extraMode, SafeWriteStep *failedAt)
{
    QSaveFile file(path);
    if (path.trimmed().isEmpty())
        return fail(file, error, QStringLiteral("No file name"), failedAt, SafeWriteStep::Open);
    if (!file.open(QIODevice::WriteOnly | extraMode))
        return fail(file, error, file.errorString(), failedAt, SafeWriteStep::Open);
    CheckedWriter device(file);
    device.open(QIODevice::WriteOnly | (extraMode & ~QIODevice::Text) | QIODevice::Unbuffered);
    const bool produced = produce(device);
    if (!device.failure().isEmpty())
        return fail(file, error, device.failure(), failedAt);
    if (!produced)
        return fail(file, error,
                    file.error() != QFileDevice::NoError ? file.errorString()
                                                         : QStringLiteral("The content could not be made"),
                    failedAt);
    // The write buffer goes to the file here, so that a failure of it is
    // seen before the commit, which would not see it.  A write the file
    // took only in part leaves the file device with no reason of its own
    // ("Unknown error"); the system's is in errno then.
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const int code = errno;
        QString why = file.errorString();
        if ((why.isEmpty() || why == QLatin1String("Unknown error")) && code)
            why = QString::fromLocal8Bit(std::strerror(code));
        return fail(file, error, why, failedAt);
    }
    // Whatever road a byte took, the file must now hold all of them.
    const qint64 onDisk = file.size();
    if (onDisk < device.end())
        return fail(file, error, QStringLiteral("The file holds only %1 of %2 bytes written")
                                     .arg(onDisk)
                                     .arg(device.end()),
                    failedAt);
    if (!file.commit()) {
        if (failedAt)
            *failedAt = SafeWriteStep::Write;
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeTextFileSafely(const QString &path, const std::function<void(QTextStream &out)> &produce,
                         QString *error, const char *codec, SafeWriteStep *failedAt)
{
    return writeFileSafely(
        path,
        [&](QIODevice &device) {
            QTextStream out(&device);
            if (codec)
                out.setCodec(codec);
            produce(out);
            out.flush();
            return out.status() == QTextStream::Ok;
        },
        error, QIODevice::Text, failedAt);
}

bool writeBytesSafely(const QString &path, const QByteArray &bytes, QString *error,
                      QIODevice::OpenMode extraMode)
{
    return writeFileSafely(
        path, [&](QIODevice &device) { return device.write(bytes) == bytes.size(); }, error,
        extraMode);
}
