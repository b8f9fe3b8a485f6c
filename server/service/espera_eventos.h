#pragma once

// How many event rows wait past the position and for how long the oldest of
// them has waited. The event table has no time column, so the server notes
// when it first saw each newest row: the oldest waiting row (position + 1)
// has waited at least since the first look that found the table reaching it.
// Looks come from the accumulation monitor (every 10 s) and from every
// /metrics and /health request, whether or not a client is connected.
//
//   espera.Observa(topo, estado.UltimoNumSeqProcessado, clk::tickCount());
//   espera.Aguardando();                        // rows past the position
//   espera.MsEsperaMaisAntiga(clk::tickCount()); // empty when none waits

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace kvt::service {

class EsperaEventos {
 public:
  // Looks kept at most; past it every second one is dropped (the oldest
  // stays), so a very long backlog is measured a little short, never long.
  static constexpr std::size_t kMaxMarcas = 1024;

  // `topo`: the newest NumSeq of the event table (0 when empty);
  // `posicao`: the NumSeq of the last row handed on.
  void Observa(std::int32_t topo, std::int32_t posicao, std::uint32_t agora);
  std::int64_t Aguardando() const { return aguardando_; }
  std::optional<std::int64_t> MsEsperaMaisAntiga(std::uint32_t agora) const;
  std::size_t Marcas() const { return marcas_.size(); }

 private:
  struct Marca {
    std::uint32_t topo;  // NumSeq compared as unsigned, as the event passes do
    std::uint32_t tick;
  };
  std::deque<Marca> marcas_;  // ascending topo; every row up to topo seen by tick
  std::int64_t aguardando_ = 0;
};

}  // namespace kvt::service
