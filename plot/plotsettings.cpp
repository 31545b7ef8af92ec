#include "plotsettings.h"

#include "services/safewrite.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QVariant>

#include <cerrno>
#include <cmath>
#include <limits>

#include <sys/stat.h>

// The text of a value refused unread, written back as the file held it.
struct StoredIniText
{
    QByteArray text;
};
Q_DECLARE_METATYPE(StoredIniText)

namespace {

const QString kGroupMagnitudes = QStringLiteral("magnitudes");
const QString kGroupColorOptions = QStringLiteral("color_options");

// Every stored field under its key ("group/key" below the top level), in
// the order written: what is written of it, and how it takes its value from
// another record (a default one, for a value refused unread).
struct StoredField
{
    const char *key;
    QVariant (*stored)(const PlotSettings &p);
    void (*restore)(PlotSettings &to, const PlotSettings &from);
};

#define TARVO_STORED(key, member)                                                                    \
    {                                                                                                \
        key, [](const PlotSettings &p) { return QVariant::fromValue(p.member); },                    \
            [](PlotSettings &to, const PlotSettings &from) { to.member = from.member; }              \
    }

const StoredField kStoredFields[] = {
    TARVO_STORED("colorFunc", colorFunc),
    TARVO_STORED("widthFunc", widthFunc),
    TARVO_STORED("nodeColorFunc", nodeColorFunc),
    TARVO_STORED("nodeSizeFunc", nodeSizeFunc),
    TARVO_STORED("colorScalePos", colorScalePos),
    TARVO_STORED("legendPos", legendPos),
    TARVO_STORED("magnitudes/nodeMag", nodeMag),
    TARVO_STORED("magnitudes/edgeMag", edgeMag),
    TARVO_STORED("magnitudes/edgeConst", edgeConst),
    TARVO_STORED("magnitudes/labelMargin", labelMargin),
    TARVO_STORED("magnitudes/labelMag", labelMag),
    TARVO_STORED("magnitudes/arrowMag", arrowMag),
    TARVO_STORED("magnitudes/symMag", symMag),
    TARVO_STORED("color_options/saturation", saturation),
    TARVO_STORED("color_options/nodeLabelsColor", nodeLabelsColor),
    TARVO_STORED("color_options/lightness", lightness),
    TARVO_STORED("color_options/edgeLabelsColor", edgeLabelsColor),
    TARVO_STORED("color_options/firstColor", firstColor),
    TARVO_STORED("color_options/bgrColor", bgrColor),
    TARVO_STORED("color_options/lastColor", lastColor),
    TARVO_STORED("color_options/edgeColorInactive", edgeColorInactive),
    TARVO_STORED("color_options/edgeShowFlow", edgeShowFlow),
    TARVO_STORED("color_options/edgeColorNoFlow", edgeColorNoFlow),
    TARVO_STORED("gridMajorColor", gridMajorColor),
    TARVO_STORED("gridMinorColor", gridMinorColor),
    // Always written as false.
    {"absColor", [](const PlotSettings &) { return QVariant(false); },
     [](PlotSettings &to, const PlotSettings &from) { to.absColor = from.absColor; }},
    TARVO_STORED("absWidth", absWidth),
    TARVO_STORED("absNodeColor", absNodeColor),
    TARVO_STORED("absNodeSize", absNodeSize),
    TARVO_STORED("logScaleColor", logScaleColor),
    TARVO_STORED("logScaleWidth", logScaleWidth),
    TARVO_STORED("logScaleNodeColor", logScaleNodeColor),
    TARVO_STORED("logScaleNodeSize", logScaleNodeSize),
    TARVO_STORED("logFactor", logFactor),
    TARVO_STORED("minVal_edgeColor", minVal_edgeColor),
    TARVO_STORED("maxVal_edgeColor", maxVal_edgeColor),
    TARVO_STORED("minVal_nodeColor", minVal_nodeColor),
    TARVO_STORED("maxVal_nodeColor", maxVal_nodeColor),
    TARVO_STORED("minVal_nodeSize", minVal_nodeSize),
    TARVO_STORED("maxVal_nodeSize", maxVal_nodeSize),
    TARVO_STORED("minVal_Width", minVal_Width),
    TARVO_STORED("maxVal_Width", maxVal_Width),
    TARVO_STORED("label_mode", label_mode),
    TARVO_STORED("fixAxesRatio", fixAxesRatio),
    TARVO_STORED("showXYaxes", showXYaxes),
    TARVO_STORED("zoomFact", zoomFact),
    TARVO_STORED("alphaSubnet", alphaSubnet),
    TARVO_STORED("layerProp", layerProp),
};

#undef TARVO_STORED

// Conversions of stored values.  A value that does not convert gives 0,
// false or an invalid colour; a missing key gives the fallback.

int toIntValue(const QVariant &v)
{
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : 0;
}

double toDoubleValue(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

bool toBoolValue(const QVariant &v)
{
    if (v.type() == QVariant::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && d != 0.0;
}

// A colour stored as "@Variant(...)" is taken by Qt as it stands: a broken
// file gives a QColor of no known colour model, and even copying such a
// colour is undefined.  Qt's own serialisation, which begins with the kind as
// one byte, tells it without touching the colour's members.
bool hasKnownColorModel(const QVariant &v)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << *static_cast<const QColor *>(v.constData());
    }
    if (bytes.isEmpty())
        return false;
    const int model = static_cast<signed char>(bytes.at(0));
    return model >= QColor::Invalid && model <= QColor::ExtendedRgb;
}

QColor toColorValue(const QVariant &v)
{
    if (v.type() == QVariant::Color)
        return hasKnownColorModel(v) ? v.value<QColor>() : QColor();
    if (v.type() != QVariant::String)
        return QColor();
    const QColor c = v.value<QColor>();
    return c.isValid() ? c : QColor();
}

QString readText(const QSettings &s, const QString &key, const QString &fallback)
{
    return s.value(key, fallback).toString();
}

int readInt(const QSettings &s, const QString &key, int fallback)
{
    return toIntValue(s.value(key, fallback));
}

double readDouble(const QSettings &s, const QString &key, double fallback)
{
    return toDoubleValue(s.value(key, fallback));
}

bool readBool(const QSettings &s, const QString &key, bool fallback)
{
    return toBoolValue(s.value(key, fallback));
}

// The integer of a template's size text; 0 when it is no number.
int sizeFromText(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    const int i = t.toInt(&ok);
    if (ok)
        return i;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d <= double(std::numeric_limits<int>::min()) - 1.0
        || d >= double(std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return int(d);
}

// One warning, in the log and on the console, about a value of a settings
// file that was replaced.
void warnValueReplaced(const QString &path, const QString &key, const QString &stored,
                       const QString &used, const QString &low, const QString &high)
{
    const QString text = QStringLiteral("%1: %2 = %3 is outside the range %4 to %5; %6 is used")
                             .arg(path, key, stored, low, high, used);
    qWarning().noquote() << text;
    emit TarvoMsg::logger()->msgConsole(text);
}

// A numeric value that the file holds under `key` (a group's key as
// "group/key") and that lies outside [low, high] is set to the nearer
// bound; a double that is not a number gets `fallback`.  Values the file
// does not hold are not looked at: they are the defaults or were set here.
void clampInt(const QSettings &s, const QString &path, const QString &key, int &field, int low,
              int high)
{
    if (!s.contains(key) || (field >= low && field <= high))
        return;
    const int used = qBound(low, field, high);
    warnValueReplaced(path, key, QString::number(field), QString::number(used),
                      QString::number(low), QString::number(high));
    field = used;
}

void clampDouble(const QSettings &s, const QString &path, const QString &key, double &field,
                 double low, double high, double fallback)
{
    if (!s.contains(key) || (field >= low && field <= high))
        return;
    const double used = std::isnan(field) ? fallback : qBound(low, field, high);
    warnValueReplaced(path, key, QString::number(field, 'g', 16), QString::number(used, 'g', 16),
                      QString::number(low, 'g', 16), QString::number(high, 'g', 16));
    field = used;
}


// The INI text of a settings map, as QSettings (Qt 5, no INI codec) writes
// it: one section per group in the order of the group names, "[General]"
// for the top level and first, the keys of a section in the order of their
// names, "\n" line ends and an empty line between sections.  Keys and
// values are escaped by QSettings' rules, so that QSettings reads the text
// back into the same values, and a file that QSettings wrote comes out
// byte for byte the same.  Written here rather than by QSettings because
// QSettings puts a file in place even when a write into it came up short.

// A key or a section name: '/' as a backslash, letters, digits, '_', '-' and '.'
// as they are, any other character as %XX or %UXXXX.
void appendEscapedKey(const QString &key, QByteArray &out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : key) {
        uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            char code[4];
            for (int i = 3; i >= 0; --i) {
                code[i] = hex[ch % 16];
                ch >>= 4;
            }
            out += QByteArray(code, 4);
        }
    }
}

// One value text: control characters and every character from 0x7F up as
// C escapes (a hex escape followed by a hex digit escapes that digit too),
// '"' and the backslash escaped, and the whole in quotes when it holds ';', ',' or
// '=' or begins or ends with a blank.
void appendEscapedString(const QString &text, QByteArray &out)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const int start = out.size();
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit
            && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes
        || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// The text of one value: numbers, booleans and texts as text (a text that
// begins with '@' gets a second one), geometry and byte arrays in their
// "@Type(...)" forms, every other type (colours) as "@Variant(...)" around
// its QDataStream form.
QString valueText(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString text = v.toString();
        if (text.contains(QChar::Null))
            text = QLatin1String("@String(") + text + QLatin1Char(')');
        else if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool dateTime = v.userType() == QMetaType::QDateTime;
        QByteArray a;
        {
            QDataStream s(&a, QIODevice::WriteOnly);
            s.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            s << v;
        }
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(a.constData(), a.size())
               + QLatin1Char(')');
    }
    }
}

// Settings keys ("group/key" below the top level) and their values.
using IniEntries = QMap<QString, QVariant>;

QByteArray iniText(const IniEntries &entries)
{
    QMap<QString, IniEntries> sections;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    bool first = true;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray header;
        appendEscapedKey(section.key(), header);
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        if (!first)
            out += '\n';
        first = false;
        out += header + '\n';
        for (auto it = section.value().cbegin(); it != section.value().cend(); ++it) {
            appendEscapedKey(it.key(), out);
            out += '=';
            const QVariant &value = it.value();
            if (value.userType() == qMetaTypeId<StoredIniText>()) {
                out += value.value<StoredIniText>().text + '\n';
                continue;
            }
            // A list as its items separated by ", " (an empty one as
            // "@Invalid()"); a variant list of one item keeps its type in
            // "@Variant(...)".
            if (value.userType() == QMetaType::QStringList
                || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1)) {
                const QVariantList items = value.toList();
                if (items.isEmpty())
                    out += "@Invalid()";
                for (int i = 0; i < items.size(); ++i) {
                    if (i != 0)
                        out += ", ";
                    appendEscapedString(valueText(items.at(i)), out);
                }
            } else {
                appendEscapedString(valueText(value), out);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace

PlotSettings::PlotSettings()
{
    setDefaults();
}

void PlotSettings::setDefaults()
{
    edgeShowFlow = QStringLiteral("q");
    colorFunc = QStringLiteral("x");
    widthFunc = QStringLiteral("y");
    nodeColorFunc = QStringLiteral("y");
    nodeSizeFunc = QStringLiteral("--- fixed ---");
    colorScalePos = 1;
    legendPos = 0;
    nodeMag = 4;
    minNodeSize = 1;
    edgeMag = 1.0;
    edgeConst = 1.0;
    labelMargin = 30;
    labelMag = 8;
    arrowMag = 5;
    symMag = 20;
    saturation = 255;
    lightness = 230;
    firstColor = 0;
    lastColor = 240;
    logFactor = 7.8;
    bgrColor = QColor(Qt::white);
    edgeLabelsColor = QColor(Qt::black);
    nodeLabelsColor = QColor(Qt::black);
    edgeColorInactive = QColor(Qt::gray);
    edgeColorNoFlow = QColor(Qt::darkGray);
    gridMajorColor = QColor(0xC0, 0xC0, 0xC0);
    gridMinorColor = QColor(0xD3, 0xD3, 0xD3);
    absColor = false;
    absWidth = true;
    absNodeColor = true;
    absNodeSize = true;
    logScaleColor = false;
    logScaleWidth = false;
    logScaleNodeColor = false;
    logScaleNodeSize = false;
    minVal_edgeColor = -1e30;
    maxVal_edgeColor = 1e30;
    minVal_nodeColor = -1e30;
    maxVal_nodeColor = 1e30;
    minVal_Width = -1e30;
    maxVal_Width = 1e30;
    minVal_nodeSize = -1e30;
    maxVal_nodeSize = 1e30;
    label_mode = QStringLiteral("selected properties");
    fixAxesRatio = true;
    showXYaxes = false;
    zoomFact = 1.5;
    minZoomSize = QSizeF(10, 10);
    fullSize = QSizeF(10000, 10000);
    alphaSubnet = 100;
    layerProp = QStringLiteral("vis.layer");
}

void PlotSettings::clearTemplates()
{
    templateContents.clear();
    templateColor.clear();
    templateBgrColor.clear();
    templateBgrAlpha.clear();
    templateBordColor.clear();
    templateBordAlpha.clear();
    templateFont.clear();
    templateIcon.clear();
    templateSize.clear();
    templateRows.clear();
}

void PlotSettings::readIni(const QString &path)
{
    // Read through the door: a pipe or device of that name is not read (it
    // would block the reading or never end), and is listed after an opening.
    IniFileReader ini(path);
    if (!ini.isOpen()) {
        if (!ini.check().present())
            TarvoMsg::debug(QStringLiteral("### Plot Settings file ") + path
                            + QStringLiteral(" not found!"));
        else
            TarvoMsg::console(QStringLiteral("### Plot Settings file ") + path + QStringLiteral(" ")
                              + ini.check().words);
        return;
    }
    QSettings &s = ini.settings();

    // Top level: a missing key gives the default, not the current value.
    colorFunc = readText(s, QStringLiteral("colorFunc"), QStringLiteral("x"));
    widthFunc = readText(s, QStringLiteral("widthFunc"), QStringLiteral("y"));
    nodeColorFunc = readText(s, QStringLiteral("nodeColorFunc"), QStringLiteral("y"));
    nodeSizeFunc = readText(s, QStringLiteral("nodeSizeFunc"), QStringLiteral("--- fixed ---"));
    colorScalePos = readInt(s, QStringLiteral("colorScalePos"), 1);
    legendPos = readInt(s, QStringLiteral("legendPos"), 0);

    // Magnitudes: a missing key keeps the current value.
    s.beginGroup(kGroupMagnitudes);
    nodeMag = readInt(s, QStringLiteral("nodeMag"), nodeMag);
    edgeMag = readDouble(s, QStringLiteral("edgeMag"), edgeMag);
    edgeConst = readDouble(s, QStringLiteral("edgeConst"), edgeConst);
    labelMargin = readInt(s, QStringLiteral("labelMargin"), labelMargin);
    labelMag = readInt(s, QStringLiteral("labelMag"), labelMag);
    arrowMag = readInt(s, QStringLiteral("arrowMag"), arrowMag);
    symMag = readInt(s, QStringLiteral("symMag"), symMag);
    s.endGroup();

    // Colour options: read only under their exact name.
    s.beginGroup(kGroupColorOptions);
    const QStringList keys = s.childKeys();
    auto has = [&keys](const char *name) { return keys.contains(QLatin1String(name)); };
    auto value = [&s](const char *name) { return s.value(QLatin1String(name)); };
    if (has("saturation"))
        saturation = toIntValue(value("saturation"));
    if (has("nodeLabelsColor"))
        nodeLabelsColor = toColorValue(value("nodeLabelsColor"));
    if (has("lightness"))
        lightness = toIntValue(value("lightness"));
    if (has("edgeLabelsColor"))
        edgeLabelsColor = toColorValue(value("edgeLabelsColor"));
    if (has("firstColor"))
        firstColor = toIntValue(value("firstColor"));
    if (has("bgrColor"))
        bgrColor = toColorValue(value("bgrColor"));
    if (has("lastColor"))
        lastColor = toIntValue(value("lastColor"));
    if (has("edgeColorInactive"))
        edgeColorInactive = toColorValue(value("edgeColorInactive"));
    if (has("edgeShowFlow"))
        edgeShowFlow = value("edgeShowFlow").toString();
    if (has("edgeColorNoFlow"))
        edgeColorNoFlow = toColorValue(value("edgeColorNoFlow"));
    s.endGroup();

    // Top level again; a missing grid colour is an invalid colour.
    gridMajorColor = toColorValue(s.value(QStringLiteral("gridMajorColor")));
    gridMinorColor = toColorValue(s.value(QStringLiteral("gridMinorColor")));
    absColor = readBool(s, QStringLiteral("absColor"), false);
    absWidth = readBool(s, QStringLiteral("absWidth"), true);
    absNodeColor = readBool(s, QStringLiteral("absNodeColor"), true);
    absNodeSize = readBool(s, QStringLiteral("absNodeSize"), true);
    logScaleColor = readBool(s, QStringLiteral("logScaleColor"), false);
    logScaleWidth = readBool(s, QStringLiteral("logScaleWidth"), false);
    logScaleNodeColor = readBool(s, QStringLiteral("logScaleNodeColor"), false);
    logScaleNodeSize = readBool(s, QStringLiteral("logScaleNodeSize"), false);
    logFactor = readDouble(s, QStringLiteral("logFactor"), 7.8);
    minVal_edgeColor = readDouble(s, QStringLiteral("minVal_edgeColor"), -1e30);
    maxVal_edgeColor = readDouble(s, QStringLiteral("maxVal_edgeColor"), 1e30);
    minVal_nodeColor = readDouble(s, QStringLiteral("minVal_nodeColor"), -1e30);
    maxVal_nodeColor = readDouble(s, QStringLiteral("maxVal_nodeColor"), 1e30);
    minVal_nodeSize = readDouble(s, QStringLiteral("minVal_nodeSize"), -1e30);
    maxVal_nodeSize = readDouble(s, QStringLiteral("maxVal_nodeSize"), 1e30);
    minVal_Width = readDouble(s, QStringLiteral("minVal_Width"), -1e30);
    maxVal_Width = readDouble(s, QStringLiteral("maxVal_Width"), 1e30);
    label_mode = readText(s, QStringLiteral("label_mode"), QStringLiteral("selected properties"));
    fixAxesRatio = readBool(s, QStringLiteral("fixAxesRatio"), true);
    showXYaxes = readBool(s, QStringLiteral("showXYaxes"), false);
    zoomFact = readDouble(s, QStringLiteral("zoomFact"), 1.5);
    alphaSubnet = readInt(s, QStringLiteral("alphaSubnet"), 100);
    layerProp = readText(s, QStringLiteral("layerProp"), QStringLiteral("vis.layer"));

    // A value refused unread: its key keeps its default.
    if (!ini.refusedValues().empty()) {
        const PlotSettings defaults;
        for (const RefusedIniValue &r : ini.refusedValues())
            for (const StoredField &f : kStoredFields)
                if (r.key == QLatin1String(f.key))
                    f.restore(*this, defaults);
    }

    // Ranges that make sense: sizes and margins in pixels up to 1000 (an
    // arrow size of -1 means no arrows), label fonts of 1 to 200 points,
    // edge widths up to 100 pixels, colour components and alphas as Qt
    // takes them, the log factor as the dialog offers it, a zoom step
    // that zooms, value ranges within the sentinels +-1e30.  The two
    // positions need none: every other value means "not shown".
    const QString m = kGroupMagnitudes + QLatin1Char('/');
    const QString c = kGroupColorOptions + QLatin1Char('/');
    clampInt(s, path, m + QStringLiteral("nodeMag"), nodeMag, 0, 1000);
    clampDouble(s, path, m + QStringLiteral("edgeMag"), edgeMag, 0.0, 100.0, 1.0);
    clampDouble(s, path, m + QStringLiteral("edgeConst"), edgeConst, 0.0, 100.0, 1.0);
    clampInt(s, path, m + QStringLiteral("labelMargin"), labelMargin, 0, 1000);
    clampInt(s, path, m + QStringLiteral("labelMag"), labelMag, 1, 200);
    clampInt(s, path, m + QStringLiteral("arrowMag"), arrowMag, -1, 1000);
    clampInt(s, path, m + QStringLiteral("symMag"), symMag, 0, 1000);
    clampInt(s, path, c + QStringLiteral("saturation"), saturation, 0, 255);
    clampInt(s, path, c + QStringLiteral("lightness"), lightness, 0, 255);
    clampInt(s, path, c + QStringLiteral("firstColor"), firstColor, 0, 359);
    clampInt(s, path, c + QStringLiteral("lastColor"), lastColor, 0, 359);
    clampDouble(s, path, QStringLiteral("logFactor"), logFactor, -15.0, 15.0, 7.8);
    const struct
    {
        const char *key;
        double *field;
        double fallback;
    } ranges[] = {{"minVal_edgeColor", &minVal_edgeColor, -1e30},
                  {"maxVal_edgeColor", &maxVal_edgeColor, 1e30},
                  {"minVal_nodeColor", &minVal_nodeColor, -1e30},
                  {"maxVal_nodeColor", &maxVal_nodeColor, 1e30},
                  {"minVal_nodeSize", &minVal_nodeSize, -1e30},
                  {"maxVal_nodeSize", &maxVal_nodeSize, 1e30},
                  {"minVal_Width", &minVal_Width, -1e30},
                  {"maxVal_Width", &maxVal_Width, 1e30}};
    for (const auto &r : ranges)
        clampDouble(s, path, QLatin1String(r.key), *r.field, -1e30, 1e30, r.fallback);
    clampDouble(s, path, QStringLiteral("zoomFact"), zoomFact, 1.01, 10.0, 1.5);
    clampInt(s, path, QStringLiteral("alphaSubnet"), alphaSubnet, 0, 255);
}

namespace {

// A lock file holds a few short lines (process, program, host); anything
// larger is none of ours.
constexpr qint64 maxLockFileBytes = 64 << 10;

// Why the lock file at `lockPath` must not be handed to QLockFile; "" when it
// may.  QLockFile opens an existing lock file by its name with a blocking
// open and reads its lines without bound, so anything there is examined
// through the door first: a pipe would block the saving, a device such as
// /dev/zero would be read for ever.  Nothing there: QLockFile makes it.
QString lockFileRefusal(const QString &lockPath)
{
    struct stat st;
    if (::lstat(QFile::encodeName(lockPath).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return QString();
    const FileCheck check = checkFile(lockPath);
    if (!check.readable())
        return check.words;
    const qint64 size = QFileInfo(lockPath).size();
    if (size > maxLockFileBytes)
        return QStringLiteral("is too large to be a lock file: %1 bytes, more than %2 bytes")
            .arg(size)
            .arg(maxLockFileBytes);
    return QString();
}

} // namespace

void PlotSettings::writeIni(const QString &path) const
{
    const auto warn = [&path](const QString &why) {
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Could not write %1: %2").arg(path, why));
    };
    // A missing folder is made, as QSettings made it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock file that QSettings takes for the same file, so that no other
    // writer of it comes between reading and replacing.  When no lock file
    // can be made at all (a full disk, a read-only folder) the write goes on
    // and reports its own failure.
    const QString lockPath = path + QStringLiteral(".lock");
    const QString lockRefused = lockFileRefusal(lockPath);
    if (!lockRefused.isEmpty()) {
        warn(QStringLiteral("its lock file %1 %2").arg(lockPath, lockRefused));
        return;
    }
    QLockFile lock(lockPath);
    if (!lock.tryLock(10000) && lock.error() == QLockFile::LockFailedError) {
        warn(QStringLiteral("another program keeps it locked (%1.lock)").arg(path));
        return;
    }

    // The file's other keys stay: they are read as QSettings reads them.  A
    // file that is there but whose keys cannot be read (whatever the cause)
    // is left alone, as its keys would be lost; only a file that is not
    // there at all is written from the record alone.
    IniEntries s;
    {
        // Read through the door: a pipe of that name would block the saving.
        IniFileReader stored(path);
        // A folder of that name is not replaced: the writing tells so.
        const FileCheck &why = stored.check();
        if (!stored.isOpen() && why.present() && why.kind != FileCheck::Directory) {
            warn(QStringLiteral("the file %1, and its other keys would be lost").arg(why.words));
            return;
        }
        if (stored.isOpen()) {
            const QSettings &keys = stored.settings();
            for (const QString &key : keys.allKeys())
                s.insert(key, keys.value(key));
            // A value refused unread stays in the file as it stands (when it
            // stands on a line of its own), unless its key is written below.
            for (const RefusedIniValue &r : stored.refusedValues()) {
                if (s.contains(r.key))
                    continue;
                if (r.text.isEmpty())
                    qWarning().noquote() << QStringLiteral("%1: the value of %2 at line %3, refused unread, "
                                                           "is not kept: it does not stand on a line of its own")
                                                .arg(path, r.key)
                                                .arg(r.line);
                else
                    s.insert(r.key, QVariant::fromValue(StoredIniText{r.text}));
            }
        }
    }
    for (const StoredField &f : kStoredFields)
        s.insert(QLatin1String(f.key), f.stored(*this));

    // Written whole or not at all: a cut write keeps the previous file.
    QString error;
    if (!writeBytesSafely(path, iniText(s), &error))
        warn(error);
}

void PlotSettings::setTemplatesSizeLabel(TemplateRows rows, TemplateTexts icons)
{
    clearTemplates();
    templateRows = rows;
    // The map orders the short names without regard to case.
    for (const auto &entry : rows) {
        const QStringList &row = entry.second;
        if (row.size() != TemplateColumnCount) {
            TarvoMsg::info(QStringLiteral("Wrong templatesSizeLabel list! Skipped!"));
            break;
        }
        const QString &key = row.at(ColShort);
        templateSize[key] = sizeFromText(row.at(ColSize));
        templateContents[key] = row.at(ColContents);
        templateColor[key] = row.at(ColColor);
        templateBgrColor[key] = row.at(ColBgrColor);
        templateBgrAlpha[key] = row.at(ColBgrAlpha);
        templateBordColor[key] = row.at(ColBordColor);
        templateBordAlpha[key] = row.at(ColBordAlpha);
        templateFont[key] = row.at(ColFont);
        const auto icon = icons.find(key);
        templateIcon[key] = icon != icons.end() ? icon->second : QString();
    }
}
