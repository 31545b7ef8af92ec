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
// and (empty, false).
std::pair<QByteArray, bool> loadSvgFile(const QString &path);

extern TemplateCache<QByteArray> NetSVGStore;
