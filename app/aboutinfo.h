#pragma once
// What the About box says: the versions of the program and of the libraries
// it was built with, and the build's own record.  The two texts are pure
// functions of an AboutInfo, so that any record can be shown and checked;
// fromBuild() gives the record of this build.

#include <QDateTime>
#include <QString>

class QMessageBox;
class QWidget;

struct AboutInfo
{
    QString version;      // the program's version string
    QString qtBuilt;      // Qt version the program was compiled against
    QString qtRuntime;    // Qt version of the library in use
    QString muParser;     // muParserX version compiled against
    QString qwt;          // Qwt version compiled against
    QDateTime buildTime;
    QString commit;       // source revision identifier (the whole id)
    QString versionTag;   // "" when the build has no tag
    QString ref;          // source branch reference
    QString state;        // source-tree state text
    QString flags;        // build flags text

    // The record of the running program.
    static AboutInfo fromBuild();
};

// The box's rich text: heading with the version, the library versions, and
// one sentence on the full edition.
QString aboutText(const AboutInfo &info);
// The box's detailed text: build time (English month names), revision,
// the tag line only when there is a tag, reference, tree state, flags.
QString aboutDetailedText(const AboutInfo &info);

// The About box, not yet shown: title "About TARVO", the texts above, the
// single button Close, the window icon's image scaled into 128 x 192; it
// deletes itself when closed.
QMessageBox *createAboutBox(QWidget *parent, const AboutInfo &info = AboutInfo::fromBuild());
