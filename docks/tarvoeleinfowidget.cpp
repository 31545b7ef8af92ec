#include "tarvoeleinfowidget.h"
#include "ui_tarvoeleinfowidget.h"

#include "model/keys.h"
#include "model/netmetadata.h"
#include "plot/plotitems.h"

#include <QColor>
#include <QFont>

#include <qwt_plot_marker.h>
#include <qwt_text.h>

TarvoEleInfoWidget::TarvoEleInfoWidget(PlotItems *plotItems, SubnetRecords *subnetRecords,
                                       QWidget *parent)
    : QDockWidget(parent),
      ui(new Ui_TarvoEleInfoWidget),
      plotItems(plotItems),
      subnetRecords(subnetRecords)
{
    ui->setupUi(this);
    ui->label_infoMarked->hide();
    // Bounds such as "p < pmin" are shown as written, one per line: as
    // markup a "<" would start a tag and line breaks would need tags.
    ui->label_CB_info->setTextFormat(Qt::PlainText);
    resetLabels();
}

TarvoEleInfoWidget::~TarvoEleInfoWidget()
{
    delete ui;
}

void TarvoEleInfoWidget::resetLabels()
{
    ui->currentElementLabel->setText(QStringLiteral("   No element marked!   "));
    ui->currentSubnetLabel->setText(QStringLiteral("   No subnet marked!   "));
}

void TarvoEleInfoWidget::forgetElement()
{
    resetLabels();
    QLabel *label = ui->label_eleLabel;
    label->setText(QStringLiteral("(Element Label shown here)"));
    label->setFont(ui->label_infoLabelContents->font());
    label->setAutoFillBackground(false);
    label->setPalette(QPalette());
    ui->label_CB_info->setText(QStringLiteral("(Violated bounds shown here)"));
}

void TarvoEleInfoWidget::setMarkedNames(const QString &eleName, const QString &subName)
{
    // The names come from the network's files: text inside the markup.
    ui->currentSubnetLabel->setTextFormat(Qt::RichText);
    ui->currentElementLabel->setTextFormat(Qt::RichText);
    ui->currentSubnetLabel->setText(QStringLiteral("   <b>Subnet: %1</b>   ").arg(subName.toHtmlEscaped()));
    ui->currentElementLabel->setText(QStringLiteral("   <b>Element: %1</b>   ").arg(eleName.toHtmlEscaped()));
}

bool TarvoEleInfoWidget::takeLabelOver(const QwtText &label, QPalette &palette, bool boxSymbol)
{
    if (label.text().isEmpty())
        return false;
    QLabel *target = ui->label_eleLabel;
    // Plot labels are rich text whose names and values are escaped.
    target->setTextFormat(Qt::RichText);
    target->setText(label.text());
    QFont font = label.font();
    // A text box shown as a bare symbol has a tiny label font; pixel sizes
    // give no point size (-1).
    if (boxSymbol && font.pointSize() < 5)
        font.setPointSize(10);
    target->setFont(font);
    palette.setBrush(QPalette::All, target->foregroundRole(), label.color());
    // An unset background brush has the colour black.
    const QColor background = label.backgroundBrush().color();
    if (background != QColor(Qt::black))
        palette.setBrush(QPalette::All, target->backgroundRole(), background);
    return true;
}

void TarvoEleInfoWidget::showEleLabel(const element *e)
{
    QPalette palette;
    ui->label_eleLabel->clear();
    ui->label_CB_info->clear();
    if (!e)
        return;

    const QString type = e->value(keyType);
    const QString name = e->value(keyName);
    setMarkedNames(name, QString());

    if (type.compare(QLatin1String("sub"), Qt::CaseInsensitive) == 0) {
        const auto it = subnetRecords ? subnetRecords->find(name) : SubnetRecords::iterator();
        if (!subnetRecords || it == subnetRecords->end())
            return;
        if (it->second.labelMarker)
            takeLabelOver(it->second.labelMarker->label(), palette);
    }

    // The registry is only read: its get-or-create operations would attach
    // a new, empty marker for an element that has none.
    const PlotItemRecord *items = plotItems ? plotItems->find(name) : nullptr;
    if (items && items->label) {
        takeLabelOver(items->label->label(), palette);
    } else if (items && items->symbol && NetMetaData::instance()->isBoxType(type)) {
        takeLabelOver(items->symbol->label(), palette, true);
    }
    ui->label_eleLabel->setAutoFillBackground(true);
    ui->label_eleLabel->setPalette(palette);

    QString bounds = e->value(QStringLiteral("CB_info"));
    if (!bounds.isEmpty()) {
        if (bounds.startsWith(QLatin1Char('(')))
            bounds.remove(0, 1);
        if (bounds.endsWith(QLatin1Char(')')))
            bounds.chop(1);
        bounds = bounds.trimmed();
        if (bounds.endsWith(QLatin1Char(';')))
            bounds.chop(1);
        bounds.replace(QLatin1Char(';'), QLatin1Char('\n'));
        ui->label_CB_info->setText(bounds);
    }
}

void TarvoEleInfoWidget::showSubLabel(const SubnetRecord *sub)
{
    QPalette palette;
    ui->label_eleLabel->clear();
    ui->label_CB_info->clear();
    if (!sub)
        return;

    setMarkedNames(QString(), sub->name);
    if (sub->labelMarker) {
        if (takeLabelOver(sub->labelMarker->label(), palette)) {
            ui->label_eleLabel->setAutoFillBackground(true);
            ui->label_eleLabel->setPalette(palette);
        }
    } else {
        ui->label_eleLabel->setText(QStringLiteral("sub"));
    }
    ui->label_CB_info->setText(sub->cbInfo.trimmed());
}
