#pragma once
// The process-wide store of SVG file contents.
//
// NetSVGStore is a TemplateCache named "NetSVGStore" whose loader is
// loadSvgFile; keys are file names or resource paths, compared with case.
// It exists from program start to exit; each file is read on first use and
// kept.  A file that cannot be read is not kept: the next request reads it
// again.  GUI thread only.

#include "loading/templatecache.h"

#include <QByteArray>
#include <QString>

#include <utility>

// Reads the whole file (resource paths included): (contents, true); when it
// cannot be opened, the debug line "error: cannot open file" and the path,
// and (empty, false).  What is no regular file (a folder, a named pipe, a
// device) or holds more than maxSvgFileSize bytes is not read: the same line
// with the reason after the path, and (empty, false).
std::pair<QByteArray, bool> loadSvgFile(const QString &path);

// 64 MiB: far beyond any symbol drawing.
constexpr qint64 maxSvgFileSize = qint64(64) << 20;

extern TemplateCache<QByteArray> NetSVGStore;
