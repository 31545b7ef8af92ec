#!/usr/bin/env bash
# Tries tools/check-file-door.sh as a reviewer would.  In a copy of the
# program's sources it plants each way round the door (a call split over
# lines, every source suffix, a second use of an allowed text, an allowed
# text in a trailing comment, the classes and calls that open files of their
# own, pictures made from a path without a word for it, C and C++ streams of
# every kind, other programs and system calls that open files, an allowance
# whose code is gone, a new folder of code, a file of an unknown kind) and checks that the check fails and names each one at its
# file and line.  The same texts inside comments must not fail it, and the
# sources as they are must pass.
#
#   tools/check-file-door-selftest.sh [SOURCE_DIR]
set -u
src=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check="$src/tools/check-file-door.sh"
# shellcheck source=tools/selftest-harness.sh
. "$(dirname "$0")/selftest-harness.sh"

# The rows (selftest-harness.sh): each at the end of a file, in a function
# of its own, or in a file of its own.
row "a call split over lines" services/utilities.cpp \
  $'QImage plantedSplitImage(\n    plantedPath);' "makes QImage"
row "a construction split over lines" model/netdata.cpp \
  $'QSettings\n    plantedSplitSettings(plantedPath);' "makes QSettings"
row "an open inside a macro" services/tarvomsg.cpp \
  $'#define PLANTED_OPEN(p) ::open(p, O_RDONLY)' "opens a descriptor or stream"
row "an allowed text in a trailing comment" services/fileaccess.cpp \
  $'QSettings plantedTrailing(plantedPath); // std::make_unique<QSettings>(QLatin1Char(\':\')+root+QLatin1Char(\'/\')+name,QSettings::IniFormat)' \
  "makes QSettings"
row "an open behind an allowed text in a comment" services/safewrite.cpp \
  $'plantedFile.open(QIODevice::ReadOnly); /* file.open(QIODevice::WriteOnly */' "opens a file"
row "QLockFile" plot/netplot.cpp $'QLockFile plantedLock(plantedPath);' "uses QLockFile"
row "QImageReader" plot/netupdate.cpp $'QImageReader plantedReader(plantedDevice);' "uses QImageReader"
row "QImageReader's own look at a path" plot/selection.cpp \
  $'auto plantedFormat = QImageReader::imageFormat(plantedPath);' "uses QImageReader"
row "QIcon::addFile" app/viewfuncdialog.cpp $'plantedIcon.addFile(plantedPath);' "adds an icon file"
row "QFile::copy" docks/tarvosearch.cpp $'QFile::copy(plantedPath, plantedTarget);' "copies a file"
row "a file copied by its object" docks/tarvovectable.cpp $'plantedFile.copy(plantedTarget);' "copies a file"
row "QTextDocument" charact/tarvocharact2d.cpp $'QTextDocument plantedDocument;' "uses QTextDocument"
row "HTML into a document" charact/tarvocharactdata.cpp $'plantedDocument->setHtml(plantedText);' \
  "makes rich text"
row "a rich-text label" charact/tarvocharact2d_info.cpp $'plantedLabel->setTextFormat(Qt::RichText);' \
  "makes rich text"
row "a Qwt rich text" plot/netupdate_view.cpp $'QwtText plantedText(plantedValue, QwtText::AutoText);' \
  "makes rich text"
row "QTextBrowser" docks/tarvopropviewer.cpp $'auto *plantedBrowser = new QTextBrowser;' "uses QTextBrowser"
row "a rich-text source" docks/tarvonetlayerseditor.cpp $'plantedView->setSource(plantedUrl);' "makes rich text"
row "an SVG drawing of bytes" plot/netsvgmarker.cpp $'QSvgRenderer plantedRenderer(plantedBytes);' \
  "makes QSvgRenderer"
row "an SVG widget" app/tarvoviewer.cpp $'auto *plantedSvg = new QSvgWidget(plantedPath);' "uses QSvgWidget"
row "a style sheet of a file's text" app/netdata_viewsub.cpp $'plantedWidget->setStyleSheet(plantedText);' \
  "sets a style sheet"
row "a picture from bytes" loading/tarvoworkspace.cpp $'plantedPixmap.loadFromData(plantedBytes);' \
  "loads from bytes"
row "a picture from a path" loading/formulas.cpp $'plantedImage.load(plantedPath);' "loads from a path or bytes"
row "a movie" loading/subassembler.cpp $'QMovie plantedMovie(plantedPath);' "uses QMovie"
row "the user's own settings" services/tarvoenv.cpp $'QSettings plantedDefault;' "makes QSettings"
# QSettings on a path, in every way it can be made: it unpacks what the file
# holds unchecked.
row "settings made on the spot" plot/plotsettings.cpp \
  $'const QVariant plantedValue = QSettings(plantedPath, QSettings::IniFormat).value(plantedKey);' "makes QSettings"
row "settings made with new" app/viewfuncdialog_file.cpp \
  $'auto *plantedSettings = new QSettings(plantedPath, QSettings::IniFormat);' "makes QSettings"
row "settings made unique" docks/tarvonetobjectcats.cpp \
  $'auto plantedSettings = std::make_unique<QSettings>(plantedPath, QSettings::IniFormat);' "makes QSettings"
row "settings made in braces" loading/tarvoworkspace.cpp \
  $'QSettings plantedBraced{plantedPath, QSettings::IniFormat};' "makes QSettings"
row "settings in the door beside its own" services/fileaccess.cpp \
  $'QSettings plantedBeside(plantedPath, QSettings::IniFormat);' "makes QSettings"
row "a C++ stream" services/units.cpp $'std::ifstream plantedStream(plantedName);' "opens a C or C++ stream"
row "a font file" services/utilities.h $'QFontDatabase::addApplicationFont(plantedPath);' "loads a font file"
row "a resource file" model/netmetadata.cpp $'QResource::registerResource(plantedPath);' "registers a resource file"
# Pictures made from a path without a word for it (QPixmap takes a path
# implicitly).
picture="makes a picture of what may be a path"
row "an implicit QPixmap for a label" app/tarvoviewer.cpp $'plantedLabel->setPixmap(plantedPath);' "$picture"
row "an implicit QPixmap of a name declared as text" app/aboutinfo.cpp \
  $'const QString plantedText = plantedName(); plantedLabel->setPixmap(plantedText);' "$picture"
row "an implicit QPixmap initialised" plot/netplot.cpp $'QPixmap plantedPicture = plantedPath;' "$picture"
row "a QPixmap reference bound to a path" plot/netupdate.cpp $'const QPixmap &plantedRef = plantedPath;' "$picture"
row "a QPixmap assigned a path" plot/netsvgmarker.cpp $'QPixmap plantedPixmap; plantedPixmap = plantedPath;' "$picture"
row "an implicit QPixmap drawn" plot/qwtfastplot.cpp $'painter.drawPixmap(0, 0, plantedPath);' "$picture"
row "an implicit QPixmap drawn at a point" plot/netupdate_view.cpp \
  $'painter->drawPixmap(QPoint(0, 0), plantedFolder + QStringLiteral("/planted.png"));' "$picture"
row "a tiled picture" plot/netupdate_symbols.cpp $'painter.drawTiledPixmap(plantedRect, plantedPath);' "$picture"
row "an implicit QIcon initialised" docks/tarvosearch.cpp $'QIcon plantedIcon = plantedPath;' "$picture"
row "an icon set from a path" app/viewfuncdialog.cpp $'plantedButton->setIcon(plantedPath);' "$picture"
row "an item's icon set from a path" docks/tarvopropviewer.cpp $'plantedItem->setIcon(0, plantedPath);' "$picture"
row "a window icon from a path" app/tarvoviewer.cpp $'plantedWindow->setWindowIcon(plantedPath);' "$picture"
row "a message box picture from a literal path" services/tarvomsg.cpp \
  $'plantedBox->setIconPixmap(QStringLiteral("/tmp/planted.png"));' "$picture"
row "a pixmap added to an icon" docks/tarvonetobjectcats.cpp $'plantedIcons.addPixmap(plantedPath);' "$picture"
row "a tab icon" docks/tarvovectable.cpp $'plantedTabs->setTabIcon(0, plantedPath);' "$picture"
row "a brush's texture" plot/plotexport.cpp $'plantedBrush.setTexture(plantedPath);' "$picture"
row "a cursor of a path" services/utilities.cpp $'QCursor plantedCursor(plantedPath);' "$picture"
row "a splash screen of a path" app/aboutinfo.cpp $'auto *plantedSplash = new QSplashScreen(plantedPath);' "$picture"
# C and C++ streams of every character type, programs, system calls.
row "a wide C++ stream" services/units.cpp $'std::wifstream plantedWide(plantedName);' "opens a C or C++ stream"
row "a basic_ifstream" model/netdata.cpp $'std::basic_ifstream<char> plantedBasic(plantedName);' \
  "opens a C or C++ stream"
row "a wide read-write stream" loading/formulas.cpp $'std::wfstream plantedBoth(plantedName);' "opens a C or C++ stream"
row "a basic_fstream" loading/tarvoworkspace.cpp $'std::basic_fstream<wchar_t> plantedBoth(plantedName);' \
  "opens a C or C++ stream"
row "a file buffer" charact/tarvocharactdata.cpp $'std::filebuf plantedBuffer;' "opens a C or C++ stream"
row "a stream reopened on a name" services/tarvoenv.cpp $'freopen(plantedName, "r", stdin);' \
  "opens a descriptor or stream"
row "openat2" services/safewrite.cpp $'long plantedFd = openat2(AT_FDCWD, plantedName, &plantedHow, sizeof plantedHow);' \
  "opens a descriptor or stream"
row "fdopen of a descriptor opened by name" services/findingbound.cpp \
  $'FILE *plantedFile = fdopen(plantedDescriptor, "r");' "opens a descriptor or stream"
row "a handle opened" services/lineblockreader.cpp $'open_by_handle_at(plantedMount, plantedHandle, O_RDONLY);' \
  "opens a descriptor or stream"
row "a wide fopen" services/units.h $'FILE *plantedFile = _wfopen(plantedName, L"r");' "opens a descriptor or stream"
row "popen" services/startup.cpp $'FILE *plantedPipe = popen(plantedCommand, "r");' "runs another program"
row "system" charact/tarvocharact2d.cpp $'std::system(plantedCommand);' "runs another program"
row "exec" services/platform/stackwalker.cpp $'execvp(plantedProgram, plantedArguments);' "runs another program"
row "posix_spawn" services/platform/linuxplatform.cpp \
  $'posix_spawn(&plantedPid, plantedProgram, nullptr, nullptr, plantedArguments, environ);' "runs another program"
row "a QProcess" app/netdata_viewsub.cpp $'QProcess plantedProcess;' "uses QProcess"
row "a process started detached" docks/tarvosearch.cpp $'QProcess::startDetached(plantedProgram);' "uses QProcess"
row "a file as a process's input" docks/tarvopropviewer.cpp $'plantedProcess->setStandardInputFile(plantedPath);' \
  "hands a file to a process"
row "a system call that opens" services/fileaccess.cpp $'long plantedFd = syscall(SYS_openat, AT_FDCWD, plantedName, O_RDONLY);' \
  "makes a system call"
row "the number of open kept" services/fileaccess.h $'const long plantedCall = SYS_open;' \
  "names a system call that opens a file"
row "openat2 by its number" services/svgsafety.cpp $'syscall(__NR_openat2, AT_FDCWD, plantedName, &plantedHow, 24);' \
  "names a system call that opens a file"
row "a file's type read from it" services/picturebound.cpp $'QMimeDatabase().mimeTypeForFile(plantedPath);' \
  "reads a file for its type"
row "a file copied by the standard library" services/stylesheetimages.cpp \
  $'std::filesystem::copy_file(plantedPath, plantedTarget);' "copies a file"
# Every source suffix, each in a file of its own.
n=0
for suffix in .cc .cxx .cp .c++ .c .C .hpp .hh .hxx .h++ .H .inl .inc .ipp .tpp .tcc .txx .ixx .cppm .ccm .cxxm \
  .c++m .mpp .cu .cuh .m .mm; do
  n=$((n + 1))
  row "a $suffix file" "services/planted$n$suffix" $'FILE *plantedStream = fopen(plantedName, "r");' \
    "opens a descriptor or stream"
done

expect_sources_pass

# Every row planted at once, each in a function of its own: the code's first
# line follows the file's lines, an empty one, and two of the function's.
fresh
plant_rows '\nvoid planted%d()\n{\n%s\n}\n' 4
# A second use of an allowed text in its own file.
printf '\nvoid plantedSecond()\n{\n    ::open("/dev/null", O_RDONLY);\n}\n' >>"$tree/services/startup.cpp"
# An allowance whose code is gone.
sed -i 's/QIcon(QString::fromLatin1(kLogoIcon))/QIcon()/' "$tree/services/tarvomsg.cpp"
# A new folder of code, and a file of a kind the check does not know.
mkdir -p "$tree/extra"
echo 'int planted();' >"$tree/extra/planted.cpp"
echo 'int planted();' >"$tree/services/planted.pyx"
expect_each_named "services/startup.cpp: allowance matches 2 places" \
  "services/tarvomsg.cpp: allowance matches no code" \
  "extra/: a folder with sources" \
  "services/planted.pyx: a file of a kind"

# The same texts in comments open nothing.
fresh
expect_comments_pass

finish check-file-door-selftest "4 findings"
