/*
 * Gathers the versions and build details of the program into an AboutInfo and turns that record
 * into the two About texts and the box that carries them. fromBuild reads the library macros and
 * the environment functions; the text functions use nothing but the record they are given.
 * createAboutBox joins both texts in a box that the caller still has to show.
 */
#include "aboutinfo.h"

#include "services/tarvoenv.h"

#include <muparserx/mpDefines.h>
#include <qwt_global.h>

#include <QLocale>
#include <QMessageBox>
#include <QPixmap>

#include <string>

namespace {

// muParserX names its version in its own string type.
QString fromParserString(const std::string &s)
{
    return QString::fromStdString(s);
}

// The string type behind MUP_STRING_TYPE picks the overload at compile time, so fromBuild compiles
// with a narrow or a wide muParserX.
QString fromParserString(const std::wstring &s)
{
    return QString::fromStdWString(s);
}

const char kWindowIcon[] = ":/iconsVORN/icons VORN/logo_tarvo_blatt_noBack.png";

} // namespace

AboutInfo AboutInfo::fromBuild()
{
    AboutInfo info;
    info.version = versionString();
    info.qtBuilt = QStringLiteral(QT_VERSION_STR);
    // qVersion() asks the loaded Qt library, while QT_VERSION_STR is fixed at compile time; they
    // differ when another Qt is found at run time.
    info.qtRuntime = QString::fromLatin1(qVersion());
    info.muParser = fromParserString(MUP_STRING_TYPE(MUP_PARSER_VERSION));
    info.qwt = QStringLiteral(QWT_VERSION_STR);
    // The :: is needed: in this member function a plain buildTime would name the field, not the
    // free function.
    info.buildTime = ::buildTime();
    info.commit = commitId();
    info.versionTag = versionText();
    info.ref = gitRef();
    info.state = gitState();
    info.flags = buildFlags();
    return info;
}

QString aboutText(const AboutInfo &info)
{
    return QStringLiteral("<b>TARVO Reader ") + info.version + QStringLiteral("</b><br>")
           + QStringLiteral("Built with Qt ") + info.qtBuilt + QStringLiteral(" (runtime: Qt ")
           + info.qtRuntime + QStringLiteral(")<br>") + QStringLiteral("muParserX ") + info.muParser
           + QStringLiteral("<br>") + QStringLiteral("Qwt ") + info.qwt
           + QStringLiteral("<br><br><br>")
           + QStringLiteral("<p>TARVO-G, the full edition, does more with the networks that this "
                            "reader shows.</p>");
}

QString aboutDetailedText(const AboutInfo &info)
{
    // Month names in English whatever the user's locale.
    QString text = QStringLiteral("Build on ")
                   + QLocale::c().toString(info.buildTime, QStringLiteral("MMM d yyyy hh:mm:ss"));
    text += QStringLiteral("\nFrom revision ") + info.commit.left(10);
    if (!info.versionTag.isEmpty())
        text += QStringLiteral("\nGit tag: ") + info.versionTag;
    text += QStringLiteral("\nGit refspec: ") + info.ref;
    text += QStringLiteral("\nGit local changes: ") + info.state;
    text += QStringLiteral("\n") + info.flags;
    return text;
}

QMessageBox *createAboutBox(QWidget *parent, const AboutInfo &info)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About TARVO"));
    box->setTextFormat(Qt::RichText);
    box->setText(aboutText(info));
    box->setDetailedText(aboutDetailedText(info));
    box->setStandardButtons(QMessageBox::Close);
    const QPixmap icon(QString::fromUtf8(kWindowIcon));
    // Without a loadable image the box goes without one. Otherwise the ratio is kept: 400 x 200
    // becomes 128 x 64.
    if (!icon.isNull())
        box->setIconPixmap(icon.scaled(QSize(128, 192), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return box;
}
