// Symbols, labels and text boxes of the update engine.

#include "plot/netupdate.h"

void NetUpdate::updateEdgeSymbols(const element &edge, bool rebuild, int buildMask)
{
    Q_UNUSED(edge)
    Q_UNUSED(rebuild)
    Q_UNUSED(buildMask)
}

void NetUpdate::updateNodeLabel(const element &node, bool rebuild, int buildMask)
{
    Q_UNUSED(node)
    Q_UNUSED(rebuild)
    Q_UNUSED(buildMask)
}

void NetUpdate::updateTextBox(const element &box, bool rebuild)
{
    Q_UNUSED(box)
    Q_UNUSED(rebuild)
}

QString NetUpdate::symbolFile(const element &ele)
{
    Q_UNUSED(ele)
    return QString();
}

void NetUpdate::makeLabel(const element &ele, const QString &typeKey, QwtText &out,
                          const QString &labelMode, int fontSize, const QColor &defaultColor)
{
    Q_UNUSED(ele)
    Q_UNUSED(typeKey)
    Q_UNUSED(out)
    Q_UNUSED(labelMode)
    Q_UNUSED(fontSize)
    Q_UNUSED(defaultColor)
}
