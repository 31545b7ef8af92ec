#!/usr/bin/env bash
# Every file the viewer reads goes through one door (services/fileaccess.*):
# opened without blocking and checked on its descriptor, read whole only
# within a bound, text lines decoded and bounded as the network readers do.
# Files it writes go through services/safewrite.*.  And no library is handed
# a path, or text or bytes from a file, with which it would open a file on
# its own (rich text naming pictures, SVG naming images, style sheets naming
# url()s, lock files, picture readers).  This check lists every place in the
# program's code that could open a file any other way and fails when there
# is one that no allowance below covers.
#
#   tools/check-file-door.sh [SOURCE_DIR]
#
# How the code is read: comments are dropped and preprocessor lines other
# than macro definitions skipped, then each file is one text in which white
# space is kept only between two words (a call split over lines reads as
# one).  Every file of the program's folders with a C or C++ suffix is read
# (tools/sourcetext.py lists them); a file of another kind there, or a
# top-level folder with sources that is neither checked nor known as no part
# of the program, fails the check.
#
# A picture made from a path without a word for it: QPixmap takes a path
# implicitly, so a call that takes a picture (setPixmap, drawPixmap, setIcon
# ...) or a picture initialised or assigned from an expression is read for
# what it is handed.  An argument is a picture when the text shows it (a
# QPixmap/QIcon/QImage made or declared, a call declared to return one, a
# picture's own method such as scaled or grab), plain when it shows a number,
# a constant, geometry or a name declared of another type; anything else
# (text, a name declared as text or auto, a call of unknown type) may be a
# path and is listed.  Names are looked up in the file and the headers of
# the program it includes.
#
# What the text cannot show is left to the watched road (tests/app/
# tst_watchedroad.cpp, which catches every open the road makes): a label's
# text taken as rich text by its default format (Qt::AutoText), a path handed
# on as a picture through the program's own functions or returned as one.
# The check says so on every run.
#
# How to add an allowance (ALLOWED below), when a place is truly no way round
# the door:
#   ("folder/file.cpp", "the code text", "why it may stand"),
# The code text is written as the code reads with white space only between
# two words (`file.open(fd,mode,QFileDevice::AutoCloseHandle)`); it must be
# found exactly ONCE in that file and must cover a place the check finds.
# So a second use of the same text, a copy of it in another file or the text
# in a comment is not allowed by it, and an allowance that covers nothing
# fails the check (remove it with the code it allowed).  Make the text long
# enough to name one place.
#
# Bytes or text from a file that may name other files (SVG, pictures, style
# sheets, rich text) are allowed only where the code text of the allowance
# holds the call that cleans, escapes or bounds them, e.g.
#   ("plot/x.cpp", "QSvgRenderer>(svgWithoutOutsideReferences(contents))", "...")
# so that the allowance fails when that call is dropped.
#
# A place that still needs a mend (a known way round the door, kept until the
# mend is in) is listed in STILL_OPEN with the same shape and the same rules;
# the check passes on it but names each such place on every run.  When the
# mend changes the code, its entry matches nothing and fails the check:
# remove it, or turn it into an allowance whose text holds the mend.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
tools=$(cd "$(dirname "$0")" && pwd)
cd "$root" || exit 2
command -v python3 >/dev/null || { echo "check-file-door: python3 is needed"; exit 2; }

exec python3 - "$root" "$tools" <<'PYTHON'
import bisect
import os
import re
import sys

root, tools = sys.argv[1], sys.argv[2]
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, tools)
import sourcetext  # noqa: E402
from sourcetext import SOURCE_SUFFIXES  # noqa: E402

# The program's code.
FOLDERS = ["services", "model", "loading", "plot", "app", "docks", "charact"]
# Top-level folders that are no part of the program (tests and tools read
# files as they like), or hold no code.
NOT_PROGRAM = {"tests", "fuzz", "bench", "tools", "resources", "examples", "docs", ".git", ".ci"}

# Classes that open or read a file of their own whenever they are used: any
# use is listed.
ALWAYS = ["QLockFile", "QImageReader", "QMovie", "QTextDocument", "QTextBrowser", "QSvgWidget",
          "QGraphicsSvgItem", "QLibrary", "QPluginLoader", "QPicture", "QTranslator", "QImageIOHandler",
          "QQuickView", "QQmlEngine", "QUiLoader", "QSound", "QSoundEffect", "QProcess"]
# Classes that open a path, or read bytes naming other files, when made
# with an argument (QSettings also when made without: the user's own file).
MADE_WITH = ["QSettings", "QSvgRenderer", "QImage", "QPixmap", "QIcon", "QBitmap", "QFileIconProvider"]

# Each way: what it does, a word every match of it holds (None: no such
# word), and the extended regular expression that finds it.
WAYS = [
    # A Qt file or device opened by its name (QFile, QSaveFile, QTemporaryFile ...).
    ("opens a file", "open", r"(\.|->)open\("),
    # C and C++ streams, POSIX descriptors and folders.
    ("opens a C or C++ stream", "f", r"\b(std::)?(basic_)?w?(i|o)?(fstream|filebuf)\b"),
    ("opens a descriptor or stream", None, r"(?<![\w.>])(::)?(std::)?(open|open64|openat|openat2|creat|fopen|fopen64|"
                                     r"fopen_s|freopen|freopen64|fdopen|opendir|fdopendir|dlopen|dlmopen|"
                                     r"open_by_handle_at|name_to_handle_at|_open|_wopen|_sopen|_wsopen|_wfopen)\("),
    # A system call made by its number: only a few that touch no file may stand.
    ("makes a system call", "syscall", r"\bsyscall\((?!(SYS|__NR)_(gettid|getpid|getppid|tgkill|futex|sched_yield|"
                                       r"getrandom|clock_gettime|gettimeofday)\b)"),
    ("names a system call that opens a file", None,
     r"\b(SYS|__NR)_(open|openat|openat2|creat|open_by_handle_at|name_to_handle_at|execve|execveat)\b"),
    # Another program, started here, reads what it is told to (and its
    # output read back may never end).
    ("runs another program", None, r"(?<![\w.>])(::)?(std::)?(popen|system|execl|execlp|execle|execv|execvp|execvpe|"
                                   r"execve|execveat|fexecve|posix_spawn|posix_spawnp)\("),
    ("hands a file to a process", "File", r"\bsetStandard(Input|Output|Error)File\("),
    # The type of a file told by its contents: the file is opened and read.
    ("reads a file for its type", "mimeTypeForFile", r"\bmimeTypeForFile\("),
    # A file copied: both are opened by Qt.
    ("copies a file", "copy", r"\bQFile::copy\(|(\.|->)copy\((?!\))|\bcopy_file\(|\bfilesystem::copy\("),
    # A file read whole, without a bound.
    ("reads without a bound", "readAll", r"(\.|->)readAll\(\)"),
    # Pictures, icons, drawings and other things loaded from a path or from
    # bytes (pictures unpack without a bound; SVG bytes name other files).
    ("loads from a path or bytes", "load", r"(\.|->)load\((?!std::memory_order)(?!\))"),
    ("loads from bytes", None, r"\bloadFromData\(|\bQImage::fromData\(|\bQPixmap::fromData\("),
    ("adds an icon file", "addFile", r"(\.|->)addFile\("),
    ("loads a font file", "addApplicationFont", r"\baddApplicationFont\("),
    ("registers a resource file", "registerResource", r"\bregisterResource\("),
    # Rich text resolves <img src> by path.
    ("makes rich text", None, r"\b(setHtml|insertHtml|fromHtml|setSource)\(|\b(Qt|QwtText)::(RichText|AutoText)\b"),
    # A style sheet's url() is loaded by path: only text written here may be one.
    ("sets a style sheet", "setStyleSheet", r"\bsetStyleSheet\((?!\)|\"|(QStringLiteral|QLatin1String|QString::fromLatin1|"
                           r"QString::fromUtf8)\(\")"),
]
for cls in ALWAYS:
    # Not a declaration of the class, nor one of its enum values.
    WAYS.append(("uses " + cls, cls, r"(?<!class )(?<!struct )\b" + cls + r"\b(?!::[A-Z])"))
for cls in MADE_WITH:
    made = (r"\b{c}(\{{|\()(?![)}}])"                           # a temporary: C(x)
            r"|\b{c} \w+(\(|\{{)(?![)}}])(?!const\b)"           # an object: C name(x), not a declaration
            r"|<{c}>\((?!\))"                                  # make_unique<C>(x) ...
            ).format(c=cls)
    if cls == "QSettings":
        made += r"|\bQSettings \w+;|\bQSettings(\(\)|\{\})|new QSettings\b|<QSettings>\(\)"
    WAYS.append(("makes " + cls, cls, made))

# Never a file of a user: a built-in resource named by a literal.
BUILT_IN = re.compile(r"(QIcon|QPixmap|QImage)( \w+)?(\(|\{)"
                      r"(QStringLiteral\(|QLatin1String\(|QString::fromLatin1\(|QString::fromUtf8\()?\":/")

# Places that are no way round the door: file, the code text (found exactly
# once in the file, white space only between two words), why it may stand.
ALLOWED = [
    ("services/fileaccess.cpp", "if(file.open(mode))",
     "the door: built-in resources (\":/...\") are no pipes"),
    ("services/fileaccess.cpp",
     "QStringLiteral(\"is not a regular file (a device, pipe or socket)\")); const int fd=::open(native.constData(),"
     "O_RDONLY|O_CLOEXEC|O_NONBLOCK|O_NOCTTY)",
     "the door's look (checkFile): a regular file by its name, opened without blocking, examined on its "
     "descriptor and closed, nothing read"),
    ("services/fileaccess.cpp",
     "return refuse(notRegular(look)); const int fd=::open(native.constData(),"
     "O_RDONLY|O_CLOEXEC|O_NONBLOCK|O_NOCTTY)",
     "the door: a regular file by its name, opened without blocking and examined on its descriptor"),
    ("services/fileaccess.cpp", "file.open(fd,mode,QFileDevice::AutoCloseHandle)",
     "the door: hands on the descriptor it examined"),
    ("services/fileaccess.cpp", "::opendir(QFile::encodeName(folder).constData())",
     "the door: looks for a name the encoding of file names cannot show (entries only)"),
    ("services/fileaccess.cpp",
     "m_bundle=resourceBundle(name,iniWithoutUnpackedValues(bytes,&m_refused));tellRefusedValues(path,m_refused);"
     "const QString root=nextIniRoot();"
     "if(!QResource::registerResource(reinterpret_cast<const uchar*>(m_bundle.constData()),root))",
     "the door: the bytes it read, values QSettings would unpack refused but colours as it writes them "
     "(services/inivalues.h), handed to QSettings from memory"),
    ("services/fileaccess.cpp",
     "std::make_unique<QSettings>(QLatin1Char(':')+root+QLatin1Char('/')+name,QSettings::IniFormat)",
     "the door: QSettings reads the bytes the door read, registered in memory"),
    ("loading/formulas.cpp", "text=in.readAll();", "a text file read through the door (TextFileReader)"),
    ("loading/formulas.cpp", "stream.readAll(),namePrefixToReplace", "text already in memory"),
    ("loading/templatecacheset.cpp", "in.readAll(),true", "a text file read through the door (TextFileReader)"),
    ("services/safewrite.cpp", "file.open(QIODevice::WriteOnly",
     "the writing door: a save file beside the target"),
    ("services/safewrite.cpp", "device.open(QIODevice::WriteOnly",
     "the writing door: the checked writer on the save file"),
    ("services/startup.cpp", "::open(g_markerPath",
     "the crash marker in the program's own data folder, written from the signal handler"),
    ("services/startup.cpp", "::open(g_logPath", "the program's own log, examined as standard error"),
    ("services/startup.cpp", "const int fd=::open(path.constData(),",
     "the program's own log, opened for standard output and error"),
    ("services/startup.cpp", "::open(\"/dev/null\"", "the null device for a closed standard stream"),
    ("services/platform/linuxplatform.cpp", "open(name,O_RDONLY|O_CLOEXEC)",
     "the crash trace: the process's list of loaded modules (/proc/PID/maps)"),
    ("services/platform/linuxplatform.cpp", "open(path,O_RDONLY|O_CLOEXEC)",
     "the crash trace: the file of a loaded module named in that list, for its symbol table"),
    ("services/platform/linuxplatform.cpp", "open(\"/etc/passwd\"", "the user's name from the system's table"),
    ("services/tarvomsg.cpp", "QIcon(QString::fromLatin1(kLogoIcon))", "a built-in icon"),
    ("plot/netupdate_pixtest.cpp", "QImage grabCanvas(QWidget*canvas)",
     "a function returning a grab of a widget, no construction"),
    ("app/aboutinfo.cpp", "QPixmap icon(QString::fromUtf8(kWindowIcon))", "a built-in icon"),
    ("app/viewfuncdialog.cpp", "QIcon(icon),QString()", "a built-in network symbol (netSymbolIconPath)"),
    ("app/viewfuncdialog.cpp", "QPixmap pixmap(10,10)", "a drawn swatch of a size"),
    ("app/viewfuncdialog.cpp", "QIcon(pixmap)", "a drawn swatch"),
    ("app/viewfuncdialog_file.cpp", "return QIcon(path);",
     "iconOfFile: built-in icons only; other files through the door"),
    ("app/viewfuncdialog_file.cpp", "return QIcon(QPixmap::fromImage(image));",
     "iconOfFile: a picture read through the door and decoded within the picture bound (decodePicture)"),
    ("docks/tarvonetobjectcats.cpp", "QIcon(pendingIcon)", "a built-in icon"),
    ("docks/tarvonetobjectcats.cpp", "QIcon(appliedIcon)", "a built-in icon"),
    ("plot/netsvgmarker.cpp", "QPixmap picture(side,side)", "a drawn picture of a size"),
    ("plot/netsvgmarker.cpp", "painter->drawPixmap(int(std::lround(pos.x()))-half,int(std::lround(pos.y()))-half,*found)",
     "a symbol drawn from the store of pictures drawn here (found in it or just put in it)"),
    ("plot/netsvgmarker.cpp",
     "const QByteArray contents=selfContainedPicture(stored,file); auto renderer=std::make_shared<QSvgRenderer>(contents)",
     "a symbol's drawing read through the door and made self-contained (selfContainedPicture): what it "
     "names by file is left out and told"),
    ("plot/figurestore.cpp",
     "QImage image(result.drawn.width(),result.drawn.height(),QImage::Format_ARGB32_Premultiplied)",
     "a figure's drawing rendered into a picture of the size drawn"),
    ("plot/figurestore.cpp", "QImage image(now,QImage::Format_ARGB32_Premultiplied)",
     "a figure's drawing rendered into a picture of the size drawn first"),
    ("plot/figurestore.cpp", "auto renderer=std::make_unique<QSvgRenderer>(exam.bytes)",
     "a figure's drawing read through the door and made self-contained by its examination "
     "(examinePicture): what it names by file is left out and told"),
    ("plot/textengines.cpp", "QwtText::setTextEngine(QwtText::RichText,new PaddedRichTextEngine)",
     "installs the engine that draws rich text; no text is given to it here"),
    ("plot/textengines.cpp", "class SealedDocument:public QTextDocument",
     "a text document that loads no resource: it tells whether markup names a file, and loads nothing"),
    ("plot/textengines.cpp", "doc.setHtml(html);",
     "markup laid out in the document that loads no resource (SealedDocument)"),
    ("plot/netupdate_symbols.cpp", "out.setText(sealedMarkup(label),QwtText::RichText)",
     "a label: the values of the topology in it escaped, its markup kept only when it names no file "
     "(sealedMarkup)"),
    ("plot/subnetupdateimpl_build.cpp", "QwtText text(recordPath.toHtmlEscaped(),QwtText::RichText)",
     "the sub-network's path, escaped"),
    ("docks/tarvoeleinfowidget.cpp", "ui->currentSubnetLabel->setTextFormat(Qt::RichText)",
     "the program's own markup; the sub-network's name in it escaped (setMarkedNames)"),
    ("docks/tarvoeleinfowidget.cpp", "ui->currentElementLabel->setTextFormat(Qt::RichText)",
     "the program's own markup; the element's name in it escaped (setMarkedNames)"),
    ("docks/tarvoeleinfowidget.cpp", "target->setTextFormat(Qt::RichText)",
     "a plot label taken over: its values escaped and its markup sealed where the label was made"),
    ("services/picturebound.cpp",
     "buffer.setData(bytes); if (!buffer.open(QIODevice::ReadOnly)) return QByteArray(); "
     "return QImageReader::imageFormat(&buffer).toLower();",
     "which format bytes in memory are taken for by the picture readers: nothing decoded, and a drawing's "
     "references are not read by it"),
    ("services/picturebound.cpp",
     "buffer.setData(outermost); if (!buffer.open(QIODevice::ReadOnly)) return QSize(); "
     "QImageReader reader(&buffer, \"svg\");",
     "the size of a drawing read from its outermost element alone, made by cleanSvg: it holds nothing"),
    ("services/picturebound.cpp",
     "buffer.setData(exam.bytes); if (!buffer.open(QIODevice::ReadOnly))",
     "a buffer over bytes examined by examinePictureBytes: a drawing self-contained"),
    ("services/picturebound.cpp", "QImageReader reader(&buffer, exam.format);",
     "a picture in memory decoded once, by the reader of the format its content tells, its size within the "
     "bound (examinePictureBytes)"),
    ("plot/plotsettings.cpp", "if(!lockRefused.isEmpty()){ warn(QStringLiteral(\"its lock file %1 %2\").arg(lockPath,lockRefused)); return; } QLockFile lock(lockPath);",
     "the lock file is examined through the door first (lockFileRefusal): only a regular file of a "
     "lock's size is left to QLockFile"),
    ("app/tarvoviewer.cpp", "qApp->setStyleSheet(styleSheetWithSafeImages(readStyleSheet(sheet),sheet))",
     "the user folder's style sheet, read through the door, its url() images read through the door and "
     "handed to Qt as private copies (styleSheetWithSafeImages)"),
    ("app/tarvoviewer.cpp", "qApp->setStyleSheet(styleSheetWithSafeImages(sheet,fileName))",
     "an opened style sheet, read through the door, its url() images read through the door and handed "
     "to Qt as private copies (styleSheetWithSafeImages)"),
    ("app/aboutinfo.cpp", "box->setTextFormat(Qt::RichText)",
     "the About box: its text is the program's build information, no file's text"),
]

# Known ways round the door that wait for their mend: listed on every run.
STILL_OPEN = [
]

IDENT = re.compile(r"\w")
TOKEN = re.compile(
    r"(?P<nl>\n)|(?P<ws>[ \t\r\f\v]+|\\\n)|(?P<lc>//(?:[^\n\\]|\\.|\\\n)*)|(?P<bc>/\*.*?(?:\*/|\Z))"
    r"|(?P<raw>(?:u8|u|U|L)?R\"(?P<d>[^()\\ \n]{0,16})\(.*?(?:\)(?P=d)\"|\Z))"
    r"|(?P<str>\"(?:\\.|[^\"\\\n])*\"?)|(?P<chr>'(?:\\.|[^'\\\n])*'?)|(?P<word>\w+)|(?P<pun>[^\w\s\"'/]+|.)",
    re.S)
DEFINE = re.compile(r"#[ \t]*define\b")
DIRECTIVE = re.compile(r"#(?:[^\n\\/]|\\.|\\\n|/\*.*?\*/|//[^\n]*|/)*", re.S)


def normalize(src):
    """The code without comments and preprocessor lines, white space kept
    only between two words; and where each line begins in it."""
    out = []
    size = 0
    starts, numbers = [], []   # offsets in the result where a line begins, and the line
    line = 1
    space = False
    line_start = True
    last_word = False
    pos, n = 0, len(src)
    while pos < n:
        # Preprocessor lines name headers and conditions; a macro's body is code.
        if line_start and src[pos] == "#" and not DEFINE.match(src, pos):
            m = DIRECTIVE.match(src, pos)
            line += m.group(0).count("\n")
            pos = m.end()
            continue
        m = TOKEN.match(src, pos)
        kind = m.lastgroup if m.lastgroup != "d" else "raw"
        text = m.group(0)
        pos = m.end()
        if kind == "nl":
            line += 1
            space = True
            line_start = True
            continue
        if kind in ("ws", "lc", "bc"):
            line += text.count("\n")
            space = True
            continue
        line_start = False
        if space and last_word and (kind == "word" or IDENT.match(text[0])):
            out.append(" ")
            size += 1
        space = False
        if not numbers or numbers[-1] != line:
            starts.append(size)
            numbers.append(line)
        out.append(text)
        size += len(text)
        if kind == "raw":
            line += text.count("\n")
        last_word = kind == "word" or (kind != "pun" and IDENT.match(text[-1]) is not None)
    return "".join(out), (starts, numbers)


def line_at(where, offset):
    starts, numbers = where
    return numbers[bisect.bisect_right(starts, offset) - 1]


def normalize_text(text):
    return normalize(text)[0]


def source_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


failures = []
hits = []          # (file, offset, line, way)
texts = {}

# Top-level folders with sources that are neither checked nor known.
for entry in sorted(os.listdir(".")):
    if not os.path.isdir(entry) or entry in FOLDERS or entry in NOT_PROGRAM or entry.startswith("build"):
        continue
    for folder, _, names in os.walk(entry):
        if any(os.path.splitext(name)[1] in SOURCE_SUFFIXES for name in names):
            failures.append("%s/: a folder with sources that this check does not read; add it to FOLDERS "
                            "(or to NOT_PROGRAM when it is no part of the program)" % entry)
            break

files, unknown = sourcetext.walk_sources(".", FOLDERS)
for path in unknown:
    failures.append("%s: a file of a kind this check does not know; add its suffix to SOURCE_SUFFIXES (code) "
                    "or OTHER_SUFFIXES in tools/sourcetext.py" % path)

# A way is looked for only in a file that holds its word (a word every
# match holds; None: always).
compiled = [(label, re.compile(rx), word) for label, word, rx in WAYS]
for path in files:
    src = source_lines(path)
    text, lines = normalize(src)
    texts[path] = (text, lines, src.split("\n"))
    seen = set()
    for label, rx, word in compiled:
        if word and word not in text:
            continue
        for m in rx.finditer(text):
            start = m.start()
            if BUILT_IN.match(text, start):
                continue
            key = (start, label)
            if key in seen:
                continue
            seen.add(key)
            hits.append((path, start, line_at(lines, start), label))


# ---- pictures made from a path without a word for it ------------------------
# QPixmap is made from a path implicitly (QPixmap(const QString &) is no
# explicit constructor), so whatever takes a picture may be handed a path.

PICTURE_CLASSES = r"(?:QPixmap|QIcon|QImage|QBitmap)"
# Calls and constructions that take a picture (among their arguments).
PICTURE_TAKERS = re.compile(
    r"(?:(?<![\w])(?:setPixmap|setIcon|setWindowIcon|setIconPixmap|addPixmap|drawPixmap|drawTiledPixmap|setTabIcon|"
    r"setItemIcon|setTexture|setDragCursor|QPixmapCache::insert)"
    r"|\b(?:QCursor|QSplashScreen|QGraphicsPixmapItem)(?: \w+)?)[({]")
# A picture initialised from an expression (a reference to one makes a
# temporary of it): `QPixmap pm = path;`, `const QIcon &ic = path;`.
PICTURE_INITIALISED = re.compile(r"(?<![\w:<,])(?:const )?" + PICTURE_CLASSES + r"(?:&|const| )*(\w+)=(?!=)")
DECLARED_BEFORE = re.compile(r"\b" + PICTURE_CLASSES + r"(?:&|const| )*$")
# A picture's own methods and calls that make one.
PICTURE_CALLS = {"scaled", "scaledToWidth", "scaledToHeight", "grab", "grabWidget", "grabWindow", "pixmap",
                 "icon", "windowIcon", "standardIcon", "standardPixmap", "backingStore", "transformed", "mirrored",
                 "fromImage", "fromTheme", "createMaskFromColor", "toImage", "convertToFormat", "copy"}
# Calls that give numbers or geometry.
PLAIN_CALLS = {"int", "long", "double", "float", "qreal", "qRound", "qFloor", "qCeil", "lround", "round", "floor",
               "ceil", "qMax", "qMin", "max", "min", "qAbs", "abs", "width", "height", "x", "y", "left", "top",
               "right", "bottom", "topLeft", "topRight", "bottomLeft", "bottomRight", "center", "size", "rect",
               "pos", "toPoint", "toRect", "toAlignedRect", "boundingRect", "translated", "adjusted",
               "devicePixelRatio", "devicePixelRatioF"}
TEXT_TYPES = re.compile(r"\b(QString|QLatin1String|QStringRef|QStringView|QByteArray|QLatin1Char|QChar|QUrl|"
                        r"QFileInfo|QDir|QVariant|string|wstring|string_view|path|char|wchar_t|auto|T)\b")
NOT_TYPES = {"return", "else", "case", "new", "delete", "throw", "co_return", "co_yield", "goto", "emit",
             "typedef", "using", "operator", "sizeof", "decltype", "const"}
LITERAL = re.compile(r"(?:(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8|QString)\()?"
                     r"(?:u8|u|U|L)?\"")


def scan(text, start=0):
    """Each character of `text` from `start` on that stands outside literals,
    with the depth of brackets it stands at (both brackets of a pair at the
    depth outside them)."""
    depth, i, n = 0, start, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        depth -= c in ")]}"
        yield i, c, depth
        depth += c in "([{"
        i += 1


def split_args(text, open_at):
    """The arguments of the call whose "(" (or "{") is at `open_at`, and
    where the call ends."""
    args, start = [], open_at + 1
    for i, c, depth in scan(text, open_at):
        if c == "," and depth == 1:
            args.append(text[start:i])
            start = i + 1
        elif depth == 0 and i > open_at:
            args.append(text[start:i])
            return [a for a in args if a], i + 1
    return [a for a in args if a], len(text)


def top_level(expr, chars):
    """Whether one of `chars` stands in `expr` outside brackets and literals."""
    return any(depth == 0 and c in chars and i > 0 for i, c, depth in scan(expr))


def scope_of(path, cache={}):
    """The code in which the names of `path` are declared: the file and the
    program's headers it includes, and theirs."""
    if path in cache:
        return cache[path]
    seen, todo, parts = set(), [path], []
    while todo:
        f = todo.pop()
        if f in seen or f not in texts:
            continue
        seen.add(f)
        parts.append(texts[f][0])
        todo.extend(inc.resolved for inc in sourcetext.includes(".", f) if inc.resolved in texts)
    cache[path] = "\n".join(parts)
    return cache[path]


def declared(name, scope):
    """The kinds the declarations of `name` in `scope` give it: "picture",
    "text" (text, auto or a template's type: may be a path), "plain"."""
    kinds = set()
    rx = re.compile(r"(?<![\w.>])((?:[A-Za-z_][\w:]*)(?:<[^;{}()]*>)?(?:::\w+)*)((?:[ &*]|const\b)+)"
                    + re.escape(name) + r"\b(?=[;=,)({\[])")
    for m in rx.finditer(scope):
        kind = m.group(1)
        if kind in NOT_TYPES or (m.group(2) == "*" and not re.match(r"[A-Z]|std::|const", kind)):
            continue
        if TEXT_TYPES.search(kind):
            kinds.add("text")
        elif re.search(r"\b" + PICTURE_CLASSES + r"\b", kind):
            kinds.add("picture")
        else:
            kinds.add("plain")
    return kinds


def what_is(expr, scope):
    """"picture", "plain", or "path?" for an expression handed as a picture."""
    expr = expr.strip()
    while True:
        m = re.match(r"\*|&|std::move\(|\(", expr)
        if not m:
            break
        if m.group(0).endswith("("):
            # Only brackets round the whole expression.
            if split_args(expr, m.end() - 1)[1] != len(expr):
                break
            expr = expr[m.end():-1]
        else:
            expr = expr[m.end():]
    if not expr:
        return "plain"
    if LITERAL.match(expr):
        return "plain" if re.match(LITERAL.pattern + r":/", expr) else "path?"
    if re.match(r"^-?(\d|\.\d)", expr) or expr in ("nullptr", "NULL", "true", "false", "this"):
        return "plain"
    if re.match(r"^" + PICTURE_CLASSES + r"\b", expr):
        return "picture"   # made here: a path in it is a way of its own (makes QPixmap ...)
    if re.match(r"^(Q(Point|Rect|Size|Line|Margins)F?|QColor|QTransform|QRegion)\b|^\{", expr):
        return "plain"
    if top_level(expr, "+"):
        parts = re.split(r"\+", expr)
        return "path?" if any(what_is(p, scope) == "path?" for p in parts if p) else "plain"
    if top_level(expr, "-*/%?<>|&"):
        return "plain"
    if re.match(r"^[\w:]*::[A-Z]\w*$", expr) and not re.match(r"^k[A-Z]", expr.split("::")[-1]):
        return "plain"     # a constant of a class or namespace
    # A call: what it gives; a name: how it is declared.
    call = re.match(r"^(.*?)(\w+)(?:<[^()]*>)?\((.*)\)$", expr, re.S)
    name = call.group(2) if call else re.split(r"\.|->|::", expr)[-1]
    if not re.match(r"^\w+$", name):
        return "path?"
    if call and name in PICTURE_CALLS:
        return "picture"
    if call and name in PLAIN_CALLS:
        return "plain"
    kinds = declared(name, scope)
    if not kinds or "text" in kinds:
        return "path?"
    return "picture" if "picture" in kinds else "plain"


PICTURE_WAY = "makes a picture of what may be a path (an implicit QPixmap or QIcon)"
for path in files:
    text, lines, _ = texts[path]
    if not re.search(r"Pixmap|Icon|Cursor|QImage|QBitmap|setTexture|QSplashScreen", text):
        continue
    scope = scope_of(path)
    for m in PICTURE_TAKERS.finditer(text):
        # A declaration or definition of such a function (`void setIcon(...)`)
        # takes nothing.
        before = re.search(r"(\w+)(?: |[&*]+)$", text[max(0, m.start() - 40):m.start()])
        if before and before.group(1) not in NOT_TYPES and not m.group(0).startswith("Q"):
            continue
        args, _ = split_args(text, m.end() - 1)
        kinds = [what_is(a, scope) for a in args]
        if "picture" not in kinds and "path?" in kinds:
            hits.append((path, m.start(), line_at(lines, m.start()), PICTURE_WAY))
    # A picture initialised, or assigned, from an expression.
    names = set(re.findall(r"\b" + PICTURE_CLASSES + r"(?:&|const| )*(\w+)[;=,){]", scope))
    assigned = [PICTURE_INITIALISED]
    if names:
        assigned.append(re.compile(r"(?<![\w:])(" + "|".join(sorted(map(re.escape, names))) + r")=(?!=)"))
    seen = set()
    for rx in assigned:
        for m in rx.finditer(text):
            if m.start() in seen or (rx is not PICTURE_INITIALISED and DECLARED_BEFORE.search(
                    text, max(0, m.start() - 40), m.start())):
                continue  # the initialisation of a declaration, read above
            seen.add(m.start())
            end = next((i for i, c, depth in scan(text, m.end()) if depth < 0 or (depth == 0 and c in ";,")),
                       len(text))
            if what_is(text[m.end():end], scope) == "path?":
                hits.append((path, m.start(), line_at(lines, m.start()), PICTURE_WAY))

def places(entries, kind):
    """Where each entry stands: exactly one place in its file."""
    spans = []
    for file, code, why in entries:
        want = normalize_text(code)
        if file not in texts:
            failures.append("%s: %s for a file that is not read (%s): %s" % (file, kind, code, why))
            continue
        text, lines, _ = texts[file]
        found, at = [], text.find(want)
        while at >= 0:
            found.append(at)
            at = text.find(want, at + 1)
        if not found:
            failures.append("%s: %s matches no code: %s (%s)" % (file, kind, code, why))
        elif len(found) > 1:
            failures.append("%s: %s matches %d places (lines %s), it must name one: %s" %
                            (file, kind, len(found), ", ".join(str(line_at(lines, f)) for f in found), code))
        else:
            spans.append((file, found[0], found[0] + len(want), code, why))
    return spans


allowed = places(ALLOWED, "allowance")
still_open = places(STILL_OPEN, "open place")
used = set()
open_hits = []
for file, start, line, label in hits:
    cover = [s for s in allowed + still_open if s[0] == file and s[1] <= start < s[2]]
    if cover:
        for s in cover:
            used.add((s[0], s[1]))
        if any(s in still_open for s in cover):
            open_hits.append((file, line, label, cover[0][4]))
        continue
    code = texts[file][2][line - 1].strip()
    failures.append("%s:%d: %s round the door (services/fileaccess.h): %s" % (file, line, label, code))
for file, begin, _, code, why in allowed + still_open:
    if (file, begin) not in used:
        failures.append("%s:%d: allowance covers no place the check finds (remove it): %s (%s)" %
                        (file, line_at(texts[file][1], begin), code, why))

# What no reading of the text can tell.
print("check-file-door: not told by the code's text, checked by the watched road (tests/app/tst_watchedroad.cpp) "
      "instead: a label's text taken as rich text by its default format (Qt::AutoText), and a path handed on as a "
      "picture through the program's own functions or returned as one")
for file, line, label, why in open_hits:
    print("check-file-door: still open: %s:%d: %s: %s" % (file, line, label, why))
if failures:
    for f in failures:
        print(f)
    print("check-file-door: %d finding(s)" % len(failures))
    sys.exit(1)
print("check-file-door: no way round the door that the code's text shows, but the allowed ones (%d files, %d "
      "allowed places); %d known place(s) still open, listed above" % (len(files), len(allowed), len(still_open)))
sys.exit(0)
PYTHON
