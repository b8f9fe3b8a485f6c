/*
 * Turns the server's figures into the two bodies the HTTP side serves. FormataMetricas appends
 * each metric as HELP, TYPE and sample lines in Prometheus text form. AvaliaSaude folds the health
 * checks into a status code and a JSON object. Both only read the struct they are given, so the
 * caller gathers the figures first.
 */
#include "server/service/metricas.h"

namespace kvt::service {

namespace {

// Writes one unlabeled metric family as three lines; for korvatel_buffer_bytes with valor 512 the
// last line is korvatel_buffer_bytes 512.
void metrica(std::string& out, const char* nome, const char* tipo, const char* ajuda, std::int64_t valor) {
  out += "# HELP ";
  out += nome;
  out += ' ';
  out += ajuda;
  out += "\n# TYPE ";
  out += nome;
  out += ' ';
  out += tipo;
  out += '\n';
  out += nome;
  out += ' ';
  out += std::to_string(valor);
  out += '\n';
}

// Writes only a labeled sample; the HELP and TYPE lines of its family are written once by the
// caller, ahead of both tables' samples.
void posicao(std::string& out, const char* tabela, std::int64_t valor) {
  out += "korvatel_posicao_numseq{tabela=\"";
  out += tabela;
  out += "\"} ";
  out += std::to_string(valor);
  out += '\n';
}

// An empty optional becomes the JSON literal null, so the key stays in the body whether or not the
// time is known.
std::string idade(const std::optional<std::int64_t>& ms) { return ms ? std::to_string(*ms) : "null"; }

const char* simNao(bool v) { return v ? "true" : "false"; }

}  // namespace

std::string FormataMetricas(const Metricas& m) {
  std::string out;
  out.reserve(2048);
  metrica(out, "korvatel_eventos_lidos_total", "counter", "Event records read from the event tables.", m.eventosLidos);
  metrica(out, "korvatel_eventos_entregues_total", "counter", "Rendered events delivered to every client.",
          m.eventosEntregues);
  metrica(out, "korvatel_descargas_total", "counter", "Outbound buffer flushes that reached every client.",
          m.descargas);
  metrica(out, "korvatel_tentativas_envio_total", "counter", "Send attempts to clients, retries included.",
          m.tentativas);
  metrica(out, "korvatel_falhas_descarga_total", "counter", "Flushes that failed; their events are read again.",
          m.falhas);
  metrica(out, "korvatel_retrocessos_total", "counter", "Event positions rewound after a failed flush.",
          m.retrocessos);
  metrica(out, "korvatel_clientes_conectados", "gauge", "Open client connections.", m.clientesConectados);
  metrica(out, "korvatel_comandos_na_fila", "gauge", "Documents waiting in the database command queue.",
          m.comandosNaFila);
  metrica(out, "korvatel_buffer_bytes", "gauge", "Bytes in the outbound buffer.", m.tamanhoBuffer);
  metrica(out, "korvatel_buffer_limite_bytes", "gauge", "Calculated limit of the outbound buffer.", m.limiteBuffer);
  // Both position samples belong to one family, so its header is written here once rather than
  // through metrica.
  out += "# HELP korvatel_posicao_numseq NumSeq of the last record handed to clients, per event table.\n"
         "# TYPE korvatel_posicao_numseq gauge\n";
  posicao(out, "eventos", m.posicaoEventos);
  posicao(out, "controle", m.posicaoControle);
  metrica(out, "korvatel_eventos_aguardando", "gauge", "Event records waiting in the event table past the position.",
          m.eventosAguardando);
  metrica(out, "korvatel_espera_evento_mais_antigo_ms", "gauge",
          "Milliseconds the oldest waiting event record has waited (0: none waits).", m.msEsperaMaisAntiga);
  return out;
}

RespostaHttp AvaliaSaude(const Saude& s) {
  // No pass yet (empty) counts as stale, so a start without any pass answers 503.
  const bool passagemEmDia = s.msDesdePassagem && *s.msDesdePassagem <= kLimitePassagemMs;
  // With nobody connected the rows wait by design: they are read when a client comes.
  const bool esperaEmDia = s.clientesConectados == 0 || s.limiteEsperaMs <= 0 || !s.msEsperaMaisAntiga ||
                           *s.msEsperaMaisAntiga <= s.limiteEsperaMs;
  // baseAtiva appears in the body but is not checked here. Example: 2 clients, limit 5000 ms and
  // oldest wait 7000 ms make esperaEmDia false and the status 503.
  const bool saudavel = s.inicializado && s.dbZenthora && s.dbBase && s.dbSSE && passagemEmDia && esperaEmDia;
  RespostaHttp r;
  r.status = saudavel ? 200 : 503;
  // Every value written is a boolean, a number or null, so the body is assembled by plain
  // concatenation.
  r.corpo = std::string("{\"status\":\"") + (saudavel ? "ok" : "falha") + "\",\"inicializado\":" +
            simNao(s.inicializado) + ",\"dbZenthora\":" + simNao(s.dbZenthora) + ",\"dbBase\":" +
            simNao(s.dbBase) + ",\"dbSSE\":" + simNao(s.dbSSE) + ",\"baseAtiva\":" + simNao(s.baseAtiva) +
            ",\"msDesdeUltimaPassagem\":" + idade(s.msDesdePassagem) + ",\"msDesdeUltimaDescarga\":" +
            idade(s.msDesdeDescarga) + ",\"clientesConectados\":" + std::to_string(s.clientesConectados) +
            ",\"eventosAguardando\":" + std::to_string(s.eventosAguardando) + ",\"msEsperaEventoMaisAntigo\":" +
            idade(s.msEsperaMaisAntiga) + ",\"msEsperaMaxima\":" + std::to_string(s.limiteEsperaMs) + "}\n";
  return r;
}

}  // namespace kvt::service
