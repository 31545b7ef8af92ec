/*
 * Moves a live plot into a temporary off-screen container of the wanted size, grabs that container
 * and writes the pixmap. PlaceKeeper records the plot's place before anything is moved and
 * restores it as the inner scope closes, so the plot is back in place before the file is written.
 */
#include "plotgrab.h"

#include "plot/plotexport.h"

#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include <qwt_plot.h>

namespace {

// Puts the plot back where it was when the export ends, however it ends.
class PlaceKeeper
{
public:
    PlaceKeeper(QwtPlot *plot, QVBoxLayout *layout)
        : m_plot(plot), m_layout(layout), m_index(layout ? layout->indexOf(plot) : -1),
          m_parent(plot->parentWidget()), m_hidden(plot->isHidden())
    {
    }
    ~PlaceKeeper()
    {
        // The index is -1 when no layout was given or the plot was not in it; then only the parent
        // is restored.
        if (m_layout && m_index >= 0) {
            m_layout->insertWidget(m_index, m_plot);
        } else {
            m_plot->setParent(m_parent);
        }
        // setParent() hides a widget, so the visibility is set last.
        m_plot->setVisible(!m_hidden);
    }
    PlaceKeeper(const PlaceKeeper &) = delete;
    PlaceKeeper &operator=(const PlaceKeeper &) = delete;

private:
    QwtPlot *m_plot;
    QVBoxLayout *m_layout;
    int m_index;
    QWidget *m_parent;
    bool m_hidden;
};

} // namespace

bool grabPlotToFile(QwtPlot *plot, QVBoxLayout *layout, int width, int height, const QString &fileName,
                    QString *error)
{
    if (!plot || width < 1 || height < 1)
        return false;
    QPixmap picture;
    {
        // The keeper is made after the container, so it takes the plot out
        // before the container (which would delete it) goes.
        QWidget container;
        PlaceKeeper keeper(plot, layout);
        if (layout)
            layout->removeWidget(plot);
        plot->setGeometry(0, 0, width, height);
        plot->replot();

        container.setAttribute(Qt::WA_DontShowOnScreen);
        container.setMinimumSize(width, height);
        container.setMaximumSize(width, height);
        auto *column = new QVBoxLayout(&container);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(plot);
        plot->show();
        container.show();
        // Applies the layout now instead of at a later event, so that the second replot draws at
        // the final size.
        column->activate();
        plot->replot();
        picture = container.grab();
        container.hide();
        column->removeWidget(plot);
    }
    return writeRaster(picture, fileName, error);
}
