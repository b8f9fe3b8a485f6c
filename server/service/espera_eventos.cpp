#include "server/service/espera_eventos.h"

namespace kvt::service {

void EsperaEventos::Observa(std::int32_t topo, std::int32_t posicao, std::uint32_t agora) {
  const auto t = static_cast<std::uint32_t>(topo);
  const auto p = static_cast<std::uint32_t>(posicao);
  // The table was emptied or renumbered: what was seen names other rows now.
  if (!marcas_.empty() && t < marcas_.back().topo) marcas_.clear();
  // Rows handed on wait no more (a rewind brings them back as seen now).
  while (!marcas_.empty() && marcas_.front().topo <= p) marcas_.pop_front();
  aguardando_ = t > p ? static_cast<std::int64_t>(t - p) : 0;
  if (t <= p || (!marcas_.empty() && marcas_.back().topo == t)) return;
  if (marcas_.size() >= kMaxMarcas) {
    std::deque<Marca> metade;
    for (std::size_t i = 0; i < marcas_.size(); i += 2) metade.push_back(marcas_[i]);
    marcas_.swap(metade);
  }
  marcas_.push_back({t, agora});
}

std::optional<std::int64_t> EsperaEventos::MsEsperaMaisAntiga(std::uint32_t agora) const {
  if (aguardando_ == 0 || marcas_.empty()) return std::nullopt;
  return static_cast<std::uint32_t>(agora - marcas_.front().tick);
}

}  // namespace kvt::service
