#pragma once

// The live chart beside the counters: documents received per second over the
// last minute, one bar a second, the second still running at the right.

#include <QWidget>

#include <cstdint>
#include <deque>

namespace kvt::cliente {

class GraficoTaxa : public QWidget {
  Q_OBJECT

 public:
  explicit GraficoTaxa(QWidget* parent = nullptr);

  void mostra(const std::deque<std::uint32_t>& serie);
  const std::deque<std::uint32_t>& serie() const { return serie_; }
  // the highest count shown (the scale of the chart)
  std::uint32_t maximo() const { return maximo_; }

  QSize sizeHint() const override { return {240, 72}; }
  QSize minimumSizeHint() const override { return {160, 56}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::deque<std::uint32_t> serie_;
  std::uint32_t maximo_ = 0;
};

}  // namespace kvt::cliente
