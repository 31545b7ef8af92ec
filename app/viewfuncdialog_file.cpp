// The view settings file "vfd.csv" of the Configure Draw dialog, its Load and
// Apply and Save buttons and the editors of the template table's cells.
// Not read or written yet: the dialog's vfdFile stays empty.

#include "viewfuncdialog.h"

void viewFuncDialog::readVfdFile(const QString &path)
{
    Q_UNUSED(path);
}

void viewFuncDialog::writeVfdFile(const QString &path)
{
    Q_UNUSED(path);
}

void viewFuncDialog::on_pushButton_load_clicked()
{
}

void viewFuncDialog::on_pushButton_applyAndSave_clicked()
{
}

void viewFuncDialog::on_tableWidget_elements_cellClicked(int row, int column)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
}
