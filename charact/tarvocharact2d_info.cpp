// The Info tab of the characteristic window and its info text file.

#include "tarvocharact2d.h"

#include "charact/tarvocharactdata.h"

// The three variants of the Info tab; so far they leave it empty.
void TarvoCharact2D::buildInfoTurbo() {}

void TarvoCharact2D::buildInfoPiston() {}

void TarvoCharact2D::buildInfoDrive() {}

void TarvoCharact2D::save_info_triggered() {}

void TarvoCharact2D::writeInfoFile(const QString &fileName)
{
    Q_UNUSED(fileName)
}
