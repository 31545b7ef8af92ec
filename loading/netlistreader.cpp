#include "netlistreader.h"

#include "model/element.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "readerhelpers.h"
#include "services/fileaccess.h"
#include "services/findingbound.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QDebug>
#include <QIODevice>
#include <QRegExp>
#include <QStringList>
#include <QTextStream>

namespace {

bool accepts(const QRegExp &pattern, const QString &text)
{
    return pattern.isEmpty() || pattern.indexIn(text) >= 0;
}

} // namespace

void readNetlist(NetData &net, QIODevice *device, const QString &incTypes,
                 const QString &incProps)
{
    if (!device)
        return;

    const QString file = ReaderHelpers::deviceName(device);
    qsizetype lineNumber = 0;
    const QRegExp typePattern(incTypes, Qt::CaseInsensitive, QRegExp::RegExp);
    const QRegExp propPattern(incProps, Qt::CaseInsensitive, QRegExp::RegExp);
    // Fields ignored for a second "=" outside parentheses: each told, and
    // counted for the warning after an opening.
    FindingBound bound(file);
    UnusableFileLines ignored;
    ignored.file = file;

    // Read as the network files are: decoded by the same rule, and a line too
    // long to hold, or one that does not decode, passed over and told.
    ReaderHelpers::readDeviceLines(device, [&](const std::vector<QStringView> &block) {
        for (QStringView view : block) {
            ++lineNumber;
            if (view.endsWith(QLatin1Char('\r')))
                view.chop(1);
            const QString line = view.toString();
            // The marker must be the very first character; leading blanks make
            // an ordinary line.
            if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('*')))
                continue;

            const QStringList fields = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (fields.size() < 2)
                continue;

            QString rawType = fields.at(0);
            cleanCsvField(rawType);
            const QString type = rawType.trimmed();
            if (!accepts(typePattern, type))
                continue;

            element ele;
            ele[keyType] = type;
            ele[keyVis] = valueAuto;

            for (int i = 1; i < fields.size(); ++i) {
                QString field = fields.at(i);
                replaceInParentheses(field, QLatin1Char('='), QLatin1Char(','));
                const QStringList parts = field.split(QLatin1Char('='), Qt::KeepEmptyParts);
                if (parts.size() != 2) {
                    if (parts.size() > 2) {
                        ++ignored.fields;
                        if (bound.admit(FindingBound::SecondEquals, QtWarningMsg))
                            qWarning().noquote()
                                << QStringLiteral("Field holds a second \"=\" outside parentheses and is ignored: ")
                                       + quotedInput(fields.at(i).trimmed()) + filePlace(file, lineNumber);
                    }
                    continue;
                }
                QString key = parts.at(0);
                QString value = parts.at(1);
                cleanCsvField(key);
                cleanCsvField(value);
                replaceInParentheses(value, QLatin1Char(','), QLatin1Char('='));
                if (key.compare(QLatin1String("compressor"), Qt::CaseInsensitive) == 0)
                    key = keyDriven;
                key = key.trimmed();
                if (accepts(propPattern, key))
                    ele[key] = value.trimmed();
            }

            const QString name = ele.value(QStringLiteral("name"));
            bool replaced = false;
            if (net.addElement(std::move(ele), file, lineNumber, replaced) == NetData::NoType)
                TarvoMsg::console(QStringLiteral("ERROR: Type %1 of element %2 not known! "
                                                 "Element will be erased!")
                                      .arg(quotedInput(rawType), quotedInput(name))
                                  + filePlace(file, lineNumber));
        }
    });
    bound.close();
    if (ignored.fields > 0 && !file.isEmpty())
        noteUnusableLines(ignored);
}
