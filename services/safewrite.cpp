#include "services/safewrite.h"

#include <QSaveFile>
#include <QTextStream>

namespace {

bool fail(QSaveFile &file, QString *error, const QString &why)
{
    if (error)
        *error = why.isEmpty() ? QStringLiteral("Unknown error") : why;
    file.cancelWriting();
    return false;
}

} // namespace

bool writeFileSafely(const QString &path, const std::function<bool(QIODevice &device)> &produce,
                     QString *error, QIODevice::OpenMode extraMode)
{
    QSaveFile file(path);
    if (path.trimmed().isEmpty())
        return fail(file, error, QStringLiteral("No file name"));
    if (!file.open(QIODevice::WriteOnly | extraMode))
        return fail(file, error, file.errorString());
    if (!produce(file))
        return fail(file, error,
                    file.error() != QFileDevice::NoError ? file.errorString()
                                                         : QStringLiteral("The content could not be made"));
    // The write buffer goes to the file here, so that a failure of it is
    // seen before the commit, which would not see it.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file, error, file.errorString());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeTextFileSafely(const QString &path, const std::function<void(QTextStream &out)> &produce,
                         QString *error, const char *codec)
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
        error, QIODevice::Text);
}

bool writeBytesSafely(const QString &path, const QByteArray &bytes, QString *error,
                      QIODevice::OpenMode extraMode)
{
    return writeFileSafely(
        path, [&](QIODevice &device) { return device.write(bytes) == bytes.size(); }, error,
        extraMode);
}
