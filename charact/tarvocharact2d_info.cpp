// The Info tab of the characteristic window and its info text file.

#include "tarvocharact2d.h"

#include "ui_tarvocharact2d.h"

#include "charact/tarvocharactdata.h"
#include "plot/guardedentry.h"
#include "services/safewrite.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Numbers as QString::arg writes them by default: six significant digits in
// the general format.
QString num(double v)
{
    // So 1234567 comes out as 1.23457e+06 and 0.25 as 0.25; digits past the sixth are lost both on
    // the tab and in the saved text.
    return QString::number(v);
}

// One coefficient line: seven blanks, the three numbers joined by `gap`, a
// blank and the line end.
QString coefficientLine(double a, double b, double c, const QString &gap)
{
    // With a gap of one blank, 1, 2.5 and 0 give seven blanks and then "1 2.5 0 ". The line end is
    // part of the result, so callers join several lines with a plain +.
    return QStringLiteral("       ") + num(a) + gap + num(b) + gap + num(c) + QStringLiteral(" \n");
}

// The numbers of the first `count` values of `values`, each followed by a
// blank.
QString valueList(const std::vector<double> &values, int count)
{
    QString text;
    // The count is raised to at least 0 before the cast, because a negative int turned into size_t
    // would be huge and let the whole vector through. A count of 5 with three stored values writes
    // three, a count of -1 writes none.
    const size_t n = std::min(values.size(), size_t(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i)
        text += num(values[i]) + QLatin1Char(' ');
    return text;
}

// The whole text must be that one letter, in either case: "p" matches 'P', while "PM" and an empty
// text do not.
bool isLetter(const QString &text, char letter)
{
    return text.compare(QString(QLatin1Char(letter)), Qt::CaseInsensitive) == 0;
}

} // namespace

// Adds one block: its label on the tab and, when `inText`, its text and a
// blank line to the info text.
static QLabel *addInfoBlock(QVBoxLayout *layout, QString &infoText, const QString &text, bool inText)
{
    // The label has no parent yet. It gets one when finishInfoTab installs the layout on the tab.
    auto *label = new QLabel();
    // The comment lines of the database are shown as they stand.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label);
    // infoText grows in call order, so the saved text has its blocks in the same order as the tab.
    if (inText)
        infoText += text + QStringLiteral("\n\n");
    return label;
}

// Last step of each buildInfo method, which must have created m_layoutInfo and filled it with its
// blocks. A block added after this call would land below the stretch and the button.
void TarvoCharact2D::finishInfoTab()
{
    // The blocks stay together at the top, the button at the bottom.
    m_layoutInfo->addStretch(1);
    auto *bar = new QToolBar(this);
    connect(addToolButton(bar, QStringLiteral("Save Info")), &QToolButton::clicked, this,
            &TarvoCharact2D::save_info_triggered);
    m_layoutInfo->addWidget(bar);
    // Installing the layout hands it to the tab and makes the tab the parent of the labels and the
    // tool bar. Qt refuses a second layout on a widget that still has one, so the tab must have
    // none at this point.
    ui->tabInfo->setLayout(m_layoutInfo);
}

// Builds the tab and m_infoText together from m_charactData, which must be set before the call.
// Here even the comment lines go into the saved text, unlike in buildInfoDrive.
void TarvoCharact2D::buildInfoTurbo()
{
    const TarvoCharactData &d = *m_charactData;
    m_layoutInfo = new QVBoxLayout();
    QString text;
    addInfoBlock(m_layoutInfo, text, d.infoText, true);
    // The order of the array is the order on the tab. Integers are turned into strings as well,
    // since the form of arg that fills several places in one call takes only strings.
    const QString blocks[] = {
        QStringLiteral("revmin revmax eff numOfRev numOfEff: %1 %2 %3 %4 %5")
            .arg(num(d.revmin), num(d.revmax), num(d.eff), QString::number(d.numOfRev),
                 QString::number(d.numOfEff)),
        QStringLiteral("Min and Max of Head and q: %1 %2 %3 %4")
            .arg(num(d.headMin), num(d.headMax), num(d.flowMin), num(d.flowMax)),
        QStringLiteral("nExp and nDummyEntries: %1 %2")
            .arg(QString::number(d.nExp), QString::number(d.nDummyEntries)),
        QStringLiteral("Computed coefficients for interpolation of Head:\n")
            + coefficientLine(d.headCoef[0], d.headCoef[1], d.headCoef[2], QStringLiteral(" "))
            + coefficientLine(d.headCoef[3], d.headCoef[4], d.headCoef[5], QStringLiteral(" "))
            + coefficientLine(d.headCoef[6], d.headCoef[7], d.headCoef[8], QStringLiteral(" ")),
        QStringLiteral("Computed coefficients for interpolation of Efficiency:\n")
            + coefficientLine(d.effCoef[0], d.effCoef[1], d.effCoef[2], QStringLiteral("   "))
            + coefficientLine(d.effCoef[3], d.effCoef[4], d.effCoef[5], QStringLiteral("   "))
            + coefficientLine(d.effCoef[6], d.effCoef[7], d.effCoef[8], QStringLiteral("   ")),
    };
    for (const QString &block : blocks)
        addInfoBlock(m_layoutInfo, text, block, true)->setEnabled(true);
    // save_info_triggered writes this member and not the labels, so a change to a label's text
    // alone would not reach the file.
    m_infoText = text;
    finishInfoTab();
}

// Same scheme as buildInfoTurbo with fewer values: the comment lines, then three one-line blocks,
// all of them also in the saved text.
void TarvoCharact2D::buildInfoPiston()
{
    const TarvoCharactData &d = *m_charactData;
    m_layoutInfo = new QVBoxLayout();
    QString text;
    addInfoBlock(m_layoutInfo, text, d.infoText, true);
    addInfoBlock(m_layoutInfo, text, QStringLiteral("revmin revmax: %1 %2").arg(num(d.revmin), num(d.revmax)), true);
    addInfoBlock(m_layoutInfo, text,
                 QStringLiteral("vol rr torque: %1 %2 %3").arg(num(d.vol), num(d.rr), num(d.torque)), true);
    addInfoBlock(m_layoutInfo, text, QStringLiteral("ratmax efficiency: %1 %2").arg(num(d.ratmax), num(d.eff)),
                 true);
    m_infoText = text;
    finishInfoTab();
}

// The drive type decides which blocks appear. P gets nine power coefficients, the ranges and the
// value lists; M gets three coefficients and no ranges; S gets the ranges without the power and
// consumption lists, and its coefficients only with drive flag A.
void TarvoCharact2D::buildInfoDrive()
{
    const TarvoCharactData &d = *m_charactData;
    const bool full = isLetter(d.driveType, 'P');
    const bool single = isLetter(d.driveType, 'M');
    const bool steam = isLetter(d.driveType, 'S');
    m_layoutInfo = new QVBoxLayout();
    QString text;
    // The comment lines are shown but stay out of the info text.
    addInfoBlock(m_layoutInfo, text, d.infoText, false);
    // All four places are filled in one call, so a "%1" that happens to stand inside one of these
    // texts is not replaced in turn, as it would be with chained arg calls.
    addInfoBlock(m_layoutInfo, text,
                 QStringLiteral("echar driveType driveTypeOrig driveFlag: %1 %2 %3 %4")
                     .arg(d.echar, d.driveType, d.driveTypeOrig, d.driveFlag),
                 true);
    addInfoBlock(m_layoutInfo, text, QStringLiteral("Fcmin Fcstart: %1 %2").arg(num(d.Fcmin), num(d.Fcstart)), true);
    addInfoBlock(m_layoutInfo, text,
                 QStringLiteral("Computed coefficients for interpolation of Consumption:\n")
                     + coefficientLine(d.consCoef[0], d.consCoef[1], d.consCoef[2], QStringLiteral(" ")),
                 true);

    // The heading is shown even when neither branch below adds a line, for example for an S drive
    // whose flag is not A.
    QString power = QStringLiteral("Computed coefficients for interpolation of Power:\n");
    const QString gap = QStringLiteral(" ");
    if (full) {
        for (int line = 0; line < 3; ++line)
            power += coefficientLine(d.powCoef[size_t(3 * line)], d.powCoef[size_t(3 * line + 1)],
                                     d.powCoef[size_t(3 * line + 2)], gap);
    } else if (single || (steam && isLetter(d.driveFlag, 'A'))) {
        power += coefficientLine(d.powCoef[0], d.powCoef[1], d.powCoef[2], gap);
    }
    addInfoBlock(m_layoutInfo, text, power, true);

    if (full || steam) {
        // Each arg call belongs to the literal directly before it, because a member call binds
        // tighter than +. That is why both halves can use %1 and %2.
        QString ranges = QStringLiteral("powMin powMax:\n") + QStringLiteral("       %1 %2 \n").arg(num(d.powMin), num(d.powMax))
                         + QStringLiteral("consMin consMax:\n")
                         + QStringLiteral("       %1 %2 \n").arg(num(d.consMin), num(d.consMax));
        // Both lists are cut at numOfPow, so they show matching pairs as long as both vectors are
        // that long.
        if (full)
            ranges += QStringLiteral("\npower values:\n") + valueList(d.powValues, d.numOfPow)
                      + QStringLiteral("\nconsumption values:\n") + valueList(d.consValues, d.numOfPow);
        addInfoBlock(m_layoutInfo, text, ranges, true);
        addInfoBlock(m_layoutInfo, text,
                     QStringLiteral("rpmMin rpmMax:\n") + QStringLiteral("       %1 %2 \n").arg(num(d.rpmMin), num(d.rpmMax))
                         + QStringLiteral("temperature values:\n") + valueList(d.tempValues, d.numOfTemp),
                     true);
    }
    m_infoText = text;
    finishInfoTab();
}

void TarvoCharact2D::save_info_triggered()
{
    guardedEntry("TarvoCharact2D::save_info_triggered", [&] {
        const QString outDir = m_charactData ? m_charactData->outDir : QString();
        QString name = m_element->value(QStringLiteral("name"));
        // An element named "a|b" is proposed as "a__b.info.txt"; "|" is not allowed in Windows
        // file names.
        name.replace(QLatin1Char('|'), QLatin1String("__"));
        const QString chosen = TarvoDialogs::getSaveFileName(this, tr("Choose File"),
                                                             outDir + QLatin1Char('/') + name + QStringLiteral(".info.txt"),
                                                             tr("TXT (*.txt);;All Files (*)"));
        // With no name chosen nothing is written and no message appears.
        if (chosen.isEmpty())
            return;
        writeInfoFile(chosen);
    });
}

// Writes m_infoText as the last buildInfo method left it. The text already ends with the blank
// line of its last block, and one more line end is added here. A failed write is reported to the
// user as a warning with the reason.
void TarvoCharact2D::writeInfoFile(const QString &fileName)
{
    // The text in Latin-1 (what it cannot hold becomes "?"); the file is the
    // one chosen, its name as given.
    QString reason;
    if (!writeBytesSafely(fileName, m_infoText.toLatin1() + '\n', &reason, QIODevice::Text))
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Could not write %1: %2").arg(fileName, reason));
}
