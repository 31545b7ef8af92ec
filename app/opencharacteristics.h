#pragma once
// Opening characteristic windows for a request of the plot's element
// actions, its sub-network menu or the list of characteristic windows.
//
// A request is an element name (a compressor brings its drive along, a drive
// the compressor it drives), or "ALL of <sub-network>" or "ALL active of
// <sub-network>" for the compressors and drives of a drawn sub-network and of
// the sub-networks directly inside it.  Every window opened or raised is
// added to the list of characteristic windows; the list is shown when the
// request named more than one element.  The windows have no parent and own
// their characteristic data.
//
// GUI thread only.  Never throws: a failure becomes a critical log line.

#include "plot/netupdate.h"

#include <QString>
#include <QStringList>

class NetData;
class NetVisControl;
class TarvoCharact2D;
class TarvoStackedWidget;
class TarvoWorkspace;

// The element names a request asks for, in order; `activityFilter` tells
// whether the inactive compressors and drives among them are skipped.
QStringList characteristicsNameList(const QString &request, const NetData &net, const SubnetRecordMap &records,
                                    bool &activityFilter);

// The open characteristic window of the element, or null: the first
// top-level characteristic window whose element name equals `name` without
// regard to case.
TarvoCharact2D *openCharacteristicWindow(const QString &name);

void openCharacteristics(QString request, NetVisControl &view, const TarvoWorkspace &workspace,
                         TarvoStackedWidget *list);

// Every open characteristic window reads a copy of its element from now on;
// run before the main model is emptied or refilled.
void detachCharacteristicWindows();

// After an opening refilled the main model: every open characteristic
// window shows the compressor or drive of its element's name in the new
// model, its record read again from the workspace's database when that is
// another file or the element names other characteristics; a window closes
// where the model holds no compressor or drive of that name or its record
// cannot be had (one warning says why).  The list's entries follow the
// titles; those of the closed windows go.
void showNewNetworkInCharacteristicWindows(NetVisControl &view, const TarvoWorkspace &workspace,
                                           TarvoStackedWidget *list);
