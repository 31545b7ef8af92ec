#ifndef TARVOENV_H
#define TARVOENV_H

// Facts about the program's surroundings: the user, the home directory and its
// user folder, user files with their embedded defaults, the build information
// and the quiet flag that keeps message boxes away.
//
// The cached values (user name, home directory, user folder, build flags) are
// computed once, at the first call, and kept for the life of the process; the
// first call may come from any thread.

#include <QDateTime>
#include <QString>

// USERNAME of the system environment, else USER, else "".
QString readUserName();
// readUserName() of the first call, the same text on every later call.
QString userName();

// TARVOHOME (UTF-8) with every backslash replaced by "/"; "" when not set.
QString readHomeDir();
// readHomeDir() of the first call.
QString homeDir();
// homeDir() + "/user", computed at the first call.
QString userDir();
// userDir() + "/" + name when that file exists now, else ":/user/" + name
// (whether or not such an embedded file exists). The file is not opened.
QString userFile(const QString& name);

// "(64bit Qt5 AUA CNO SEL CONC NoMasters NOVariants)"
QString makeBuildFlags();
// makeBuildFlags() of the first call.
QString buildFlags();
// Build time as a local date-time.
QDateTime buildTime();
// Source tree state, "DIRTY".
QString gitState();
// Branch reference, "refs/heads/develop".
QString gitRef();
// The first n characters of the commit id; the whole id when n >= 40 or n < 0.
QString commitId(int n = 40);
// The version tag; "" when the tag text contains "NOTFOUND".
QString versionText();
// The process-wide version string "4.8.6".
const QString& versionString();

// The quiet flag (false at start). While it is set no message box is shown.
// Safe to read from any thread.
bool quietMode();
void setQuietMode(bool quiet);

#endif // TARVOENV_H
