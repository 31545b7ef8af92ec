#!/usr/bin/env bash
# Every file the viewer reads goes through one door (services/fileaccess.*):
# opened without blocking and checked on its descriptor, read whole only
# within a bound, text lines decoded and bounded as the network readers do.
# Files it writes go through services/safewrite.*.  This check lists every
# place in the program's code that opens a path any other way and fails when
# there is one.
#
#   tools/check-file-door.sh [SOURCE_DIR]
#
# A line is allowed only by an entry of ALLOWED below: file, a text the line
# holds, and why it is no way round the door.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

folders=(services model loading plot app docks charact)

# What opens a path, one extended regular expression a way.
ways=(
  # A Qt file or device opened by its name (QFile, QSaveFile, QTemporaryFile ...).
  '(\.|->)open\('
  # QSettings on a path.
  'QSettings(\s+\w+)?\s*[({]\s*[^)}[:space:]]'
  'make_(unique|shared)<QSettings>'
  # Images, icons and drawings loaded from a path.
  '(\.|->)load\(\s*[^)[:space:]]'
  'QSvgRenderer(\s+\w+)?\s*[({]\s*[^)}[:space:]]'
  'make_(unique|shared)<QSvgRenderer>'
  '\b(QImage|QPixmap|QIcon|QMovie|QImageReader)(\s+\w+)?\s*[({]\s*[^)}[:space:]]'
  # A file read whole, without a bound.
  '(\.|->)readAll\(\)'
  # C and C++ streams, POSIX descriptors.
  '\b(std::)?(i|o)?fstream\b'
  '\b(fopen|freopen|fdopen|opendir)\s*\('
  '(^|[^[:alnum:]_.>])(::)?open(at)?\s*\('
)

# file|text on the line|why it may stand
ALLOWED=(
  "services/fileaccess.cpp|file.open(fd, mode, QFileDevice::AutoCloseHandle)|the door: hands on the descriptor it examined"
  "services/fileaccess.cpp|if (file.open(mode))|the door: built-in resources (\":/...\") are no pipes"
  "services/fileaccess.cpp|m_copy->open()|the door: the private copy of an INI file it writes itself"
  "services/fileaccess.cpp|std::make_unique<QSettings>(|the door: QSettings reads the private copy or the examined descriptor"
  "services/fileaccess.cpp|::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK|the door: the non-blocking open"
  "services/fileaccess.cpp|::opendir(|the door: looks for a name the encoding of file names cannot show"
  "services/fileaccess.cpp|::open(fd|the door"
  "loading/formulas.cpp|text = in.readAll();|a text file read through the door (TextFileReader)"
  "loading/formulas.cpp|stream.readAll(), namePrefixToReplace|bytes already in memory"
  "loading/templatecacheset.cpp|in.readAll(), true|a text file read through the door (TextFileReader)"
  "services/safewrite.cpp|file.open(QIODevice::WriteOnly|the writing door: a save file beside the target"
  "services/safewrite.cpp|device.open(QIODevice::WriteOnly|the writing door: the checked writer on the save file"
  "services/startup.cpp|::open(g_markerPath|the crash marker in the program's own data folder"
  "services/startup.cpp|::open(g_logPath|the program's own log, examined as standard error"
  "services/startup.cpp|const int fd = ::open(path.constData(),|the program's own log, opened for standard output and error"
  "services/startup.cpp|::open(\"/dev/null\"|the null device for a closed standard stream"
  "services/platform/linuxplatform.cpp|open(path, O_RDONLY | O_CLOEXEC)|the program's own executable, for the crash trace"
  "services/platform/linuxplatform.cpp|open(name, O_RDONLY | O_CLOEXEC)|a loaded module, for the crash trace"
  "services/platform/linuxplatform.cpp|open(\"/etc/passwd\"|the user's name from the system's table"
  "services/tarvomsg.cpp|QIcon(QString::fromLatin1(kLogoIcon))|a built-in icon"
  "plot/netupdate_pixtest.cpp|QImage grabCanvas(QWidget *canvas)|a function grabbing a widget"
  "app/viewfuncdialog.cpp|QIcon colorIcon(const QColor &color)|a function drawing a swatch"
  "app/viewfuncdialog_file.cpp|QIcon iconOfFile(const QString &path)|the icon of a file, read through the door"
  "app/aboutinfo.cpp|QPixmap icon(QString::fromUtf8(kWindowIcon))|a built-in icon"
  "app/viewfuncdialog.cpp|QIcon(icon), QString()|a built-in network symbol (netSymbolIconPath)"
  "app/viewfuncdialog.cpp|QPixmap pixmap(10, 10)|a drawn swatch"
  "app/viewfuncdialog.cpp|QIcon(pixmap)|a drawn swatch"
  "app/viewfuncdialog_file.cpp|return QIcon(path);|iconOfFile: built-in icons only; other files through the door"
  "app/viewfuncdialog_file.cpp|return QIcon(QPixmap::fromImage(image));|iconOfFile: a picture read through the door"
  "docks/tarvonetobjectcats.cpp|QIcon(pendingIcon)|a built-in icon"
  "docks/tarvonetobjectcats.cpp|QIcon(appliedIcon)|a built-in icon"
  "plot/netsvgmarker.cpp|std::make_shared<QSvgRenderer>(contents)|a drawing of bytes read through the door"
  "plot/netsvgmarker.cpp|QPixmap picture(side, side)|a drawn picture"
  "services/picturebound.cpp|if (!buffer.open(QIODevice::ReadOnly))|a buffer over bytes read through the door"
  "services/picturebound.cpp|QImageReader reader(&buffer, format)|a picture of bytes read through the door"
  "services/picturebound.cpp|QImageReader header(&buffer, format)|a picture of bytes read through the door"
)

allowed() {
  local file=$1 line=$2 entry
  for entry in "${ALLOWED[@]}"; do
    local f=${entry%%|*} rest=${entry#*|}
    local text=${rest%%|*}
    if [[ $file == "$f" && $line == *"$text"* ]]; then
      return 0
    fi
  done
  return 1
}

found=0
for way in "${ways[@]}"; do
  while IFS= read -r hit; do
    [[ -z $hit ]] && continue
    file=${hit%%:*}
    rest=${hit#*:}
    number=${rest%%:*}
    line=${rest#*:}
    # Comments say how things are done; they open nothing.
    trimmed=${line#"${line%%[![:space:]]*}"}
    [[ $trimmed == //* || $trimmed == \** ]] && continue
    # Built-in resources (":/...") are no pipes.
    [[ $line =~ (QIcon|QPixmap|QImage)\(\ *(QStringLiteral\()?(\":/|$) ]] && continue
    # An atomic's value.
    [[ $line =~ load\(std::memory_order ]] && continue
    allowed "$file" "$line" && continue
    echo "$file:$number: opens or reads a path round the door (services/fileaccess.h): $trimmed"
    found=$((found + 1))
  done < <(grep -rnE --include='*.cpp' --include='*.h' -- "$way" "${folders[@]}")
done

if ((found > 0)); then
  echo "check-file-door: $found place(s) open a path round the door"
  exit 1
fi
echo "check-file-door: every file is opened through the door (${#ALLOWED[@]} allowed places)"
exit 0
