/*
 * Keeps kSegundos per-second counts in a sliding window. registra and serie both call avanca
 * first, which shifts in one zero per whole second elapsed, so the last count is always the
 * running second.
 */
#include "client/taxa_recepcao.h"

#include "platform/clock/clock.h"

namespace kvt::cliente {

void TaxaRecepcao::avanca(std::uint32_t tick) {
  if (!iniciada_) {
    iniciada_ = true;
    inicioSegundo_ = tick;
    return;
  }
  // Whole seconds only: from tick 1000 to 3500, two zeros shift in and inicioSegundo_ becomes
  // 3000, keeping the 500 ms already run.
  const std::uint32_t segundos = clk::ticksBetween(inicioSegundo_, tick) / 1000;
  if (segundos == 0) return;
  if (segundos >= kSegundos) {
    contagens_.assign(kSegundos, 0);
  } else {
    for (std::uint32_t i = 0; i < segundos; ++i) {
      contagens_.pop_front();
      contagens_.push_back(0);
    }
  }
  inicioSegundo_ += segundos * 1000;
}

void TaxaRecepcao::registra(std::uint32_t tick) {
  avanca(tick);
  ++contagens_.back();
}

const std::deque<std::uint32_t>& TaxaRecepcao::serie(std::uint32_t tick) {
  avanca(tick);
  return contagens_;
}

void TaxaRecepcao::limpa() {
  contagens_.assign(kSegundos, 0);
  iniciada_ = false;
}

}  // namespace kvt::cliente
