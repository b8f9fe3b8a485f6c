#pragma once

// Documents received per second over the last minute, for the live chart
// beside the counters: one count per second of the tick, the current second
// last.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kvt::cliente {

class TaxaRecepcao {
 public:
  static constexpr std::size_t kSegundos = 60;

  // One document received at this tick.
  void registra(std::uint32_t tick);
  // The counts up to this tick, oldest first, kSegundos of them; the last is
  // the second still running.
  const std::deque<std::uint32_t>& serie(std::uint32_t tick);
  void limpa();

 private:
  void avanca(std::uint32_t tick);

  std::deque<std::uint32_t> contagens_ = std::deque<std::uint32_t>(kSegundos, 0);
  bool iniciada_ = false;
  std::uint32_t inicioSegundo_ = 0;  // tick at which the last count began
};

}  // namespace kvt::cliente
