/*
 * Draws a bar chart of a series of counts. mostra copies the series, keeps its largest value as
 * the scale and asks for a repaint. paintEvent then scales every bar against that value, under a
 * text line that shows the last count on the left and the scale on the right. The widget fills its
 * whole area itself, which is why it is marked for opaque painting.
 */
#include "client/grafico_taxa.h"

#include <QPainter>

#include <algorithm>

namespace kvt::cliente {

GraficoTaxa::GraficoTaxa(QWidget* parent) : QWidget(parent) {
  setObjectName("graficoTaxa");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraficoTaxa::mostra(const std::deque<std::uint32_t>& serie) {
  serie_ = serie;
  // An empty series gives a scale of zero, and max_element is never called on an empty deque.
  maximo_ = serie_.empty() ? 0 : *std::max_element(serie_.begin(), serie_.end());
  update();
}

void GraficoTaxa::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = rect();
  p.fillRect(area, palette().base());
  p.setPen(palette().mid().color());
  p.drawRect(area.adjusted(0, 0, -1, -1));
  const QString escala = QString::number(maximo_) + "/s";
  const int alturaTexto = fontMetrics().height();
  const QRect barras = area.adjusted(2, alturaTexto + 2, -2, -2);
  // Nothing is drawn when the series is empty, when every count is zero (the height divides by the
  // scale) or when the widget is too short to hold bars under the text.
  if (!serie_.empty() && maximo_ > 0 && barras.height() > 0) {
    const double largura = static_cast<double>(barras.width()) / static_cast<double>(serie_.size());
    const QColor cor = palette().highlight().color();
    for (std::size_t i = 0; i < serie_.size(); ++i) {
      // Each bar's height is its share of the scale. With 50 px of bars and a scale of 200, a
      // count of 40 gives 10 px.
      const int h = static_cast<int>(static_cast<double>(barras.height()) * serie_[i] / maximo_);
      if (h <= 0) continue;
      const int x0 = barras.left() + static_cast<int>(largura * static_cast<double>(i));
      const int x1 = barras.left() + static_cast<int>(largura * static_cast<double>(i + 1));
      p.fillRect(QRect(x0, barras.bottom() - h + 1, std::max(1, x1 - x0 - 1), h), cor);
    }
  }
  p.setPen(palette().text().color());
  const std::uint32_t atual = serie_.empty() ? 0 : serie_.back();
  p.drawText(area.adjusted(4, 1, -4, 0), Qt::AlignLeft | Qt::AlignTop,
             QString::fromUtf8("agora %1/s").arg(atual));
  p.drawText(area.adjusted(4, 1, -4, 0), Qt::AlignRight | Qt::AlignTop, QString::fromUtf8("máx. ") + escala);
}

}  // namespace kvt::cliente
