// KORVATEL.INI and KVTCLIENT.INI as their programs read them at start-up, and
// the keys they write back while running. The same bytes stand for both
// files. Beyond never failing: a position written to CONTROLE (both keys in
// one rewrite, as a flush commits them) reads back as written, the log
// rotation's key too, and no other setting reads differently after the
// rewrites; the client's settings saved at close read back as saved.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "client/config_cliente.h"
#include "fuzz/support/fuzz_apoio.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/regional_settings.h"
#include "server/runtime/bancos.h"
#include "server/runtime/configuracao.h"

using kvt::fuzz::confere;

namespace {

// An exception from UrlBanco becomes text, so a key that cannot be read as a database URL is
// compared before and after the rewrites like any other value instead of ending the run.
std::string url(const kvt::ini::IniFile& ini, const char* nome) {
  try {
    return kvt::runtime::UrlBanco(ini, nome);
  } catch (const std::exception& e) {
    return std::string("erro: ") + e.what();
  }
}

// Every setting the server reads, but the keys the running server writes.
std::string leituraServidor(const kvt::ini::IniFile& ini) {
  // Strings first, then numbers, one per line; the CONTROLE positions and Arq_Log_Corrente are
  // read but left out, so the snapshot must stay equal after exactly those keys are rewritten.
  kvt::runtime::tConfiguracao c;
  kvt::runtime::LeChavesLog(ini, c);
  kvt::runtime::LeChavesKorvatel(ini, c);
  kvt::runtime::LeChavesControle(ini, c);
  const kvt::text::RegionalSettings r = kvt::ini::readRegionalSettings(ini);
  std::string s;
  for (const std::string& t : {c.NOME_MR, c.NOME_BASE, c.BASE_SENHA, c.SOLICITA_LOGIN, c.TELECMD, c.TELEEVT,
                               c.ListaEvtLogistico, c.ListaTeleCmdPermitidos, url(ini, "dbZenthora"),
                               url(ini, "dbBase"), url(ini, "dbSSE"), r.shortDateFormat, r.longTimeFormat})
    s += t + '\n';
  // Every field is widened to int64 so fields of different integer types, separator characters
  // included, share one to_string form.
  for (const std::int64_t n :
       {std::int64_t{c.log.Num_Arquivos_Log}, std::int64_t{c.log.Tam_Max_Arq_Log}, std::int64_t{c.LogaXMLRecebido},
        std::int64_t{c.LogaXMLEnviado}, std::int64_t{c.ID_BASE}, std::int64_t{c.TIMEOUT_POLLING},
        std::int64_t{c.TIMEOUT_RECONNECT}, std::int64_t{c.TIMER_BUFFER}, std::int64_t{c.KORVATEL_PORT},
        std::int64_t{c.FiltraEvtLogistico}, std::int64_t{c.Tamanho_Buffer_Min}, std::int64_t{c.Tamanho_Buffer},
        std::int64_t{c.Contador_Analisar_Estat}, std::int64_t{c.Contador_Restaurar_Buffer},
        std::int64_t{c.Alarme_Tamanho_Buffer_Disco}, std::int64_t{c.Tempo_Recorrencia_Alarme},
        std::int64_t{c.Tam_Max_XML_Recebido}, std::int64_t{c.Eventos_Por_Leitura}, std::int64_t{c.Comandos_Por_Ciclo},
        std::int64_t{c.Espera_Max_Buffer}, std::int64_t{c.Max_Comandos_Por_Conexao}, std::int64_t{c.PORTA_HTTP},
        std::int64_t{c.MAX_EVT_PROCESSADOS}, std::int64_t{c.MAX_EVT_ACUMULADOS}, std::int64_t{c.TIMEOUT},
        std::int64_t{c.TIMEOUT_DESABILITAR_GPRS_TELECMD}, std::int64_t{c.SolicitaLogin},
        std::int64_t{r.dateSeparator}, std::int64_t{r.timeSeparator}, std::int64_t{r.decimalSeparator},
        std::int64_t{r.thousandSeparator}})
    s += std::to_string(n) + '\n';
  return s;
}

// The same kind of snapshot for the client, so the settings read before the save can be compared
// with those read after it.
std::string leituraCliente(const kvt::cliente::ConfiguracaoCliente& c) {
  std::string s;
  for (const std::string& t : {c.IP, c.Porta, c.Origem, c.Destino, c.IdTerminal, c.EnviarLogin, c.GravarLog,
                               c.DiretorioImportacao, c.dbZenthora})
    s += t + '\n';
  for (const std::int64_t n : {std::int64_t{c.AutoConectar}, std::int64_t{c.VersaoKVT}, std::int64_t{c.Tam_Max_Arq_Log},
                               std::int64_t{c.EnviarUltimoTeleventoProcessado}, std::int64_t{c.ULTIMO_NUM_SEQ_PROCESSADO}})
    s += std::to_string(n) + '\n';
  return s;
}

// FNV-1a over the input, so the positions written are fixed for a given input and a crash
// reproduces, yet they vary from input to input.
std::uint32_t resumo(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(kvt::fuzz::comoTexto(data, size));
  const auto caminho = kvt::fuzz::pastaDoProcesso() / "KORVATEL.INI";
  const std::uint32_t h = resumo(data, size);
  // eventos keeps the hash's low 31 bits, so it is never negative; controle takes the 20 bits from
  // bit 7 upward, 0 to 1048575, so controle % 7 is 0 to 6, e.g. h = 0x80000081 gives eventos 129
  // and controle 1.
  const std::int32_t eventos = static_cast<std::int32_t>(h & 0x7FFFFFFF);
  const std::int32_t controle = static_cast<std::int32_t>((h >> 7) & 0xFFFFF);

  // the server
  kvt::fuzz::gravaArquivo(caminho, bytes);
  kvt::ini::IniFile ini(caminho.string());
  // Taken before any write; every later snapshot must equal it.
  std::string antes = leituraServidor(ini);
  const std::pair<std::string_view, std::int32_t> posicoes[] = {{"ULTIMO_NUM_SEQ_PROCESSADO", eventos},
                                                                {"ULTIMO_NUM_SEQ_PROCESSADO_CTRL", controle}};
  // Both positions go in one writeIntegers call, as a flush commits them together.
  ini.writeIntegers("CONTROLE", posicoes);
  ini.writeInteger("KORVATEL", "Arq_Log_Corrente", controle % 7);
  // Round 0 checks the object straight after the writes, round 1 the file as reloaded, so what was
  // written and what was saved are both checked.
  for (int vez = 0; vez < 2; ++vez) {
    if (vez == 1) ini.reload();
    confere(ini.readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", -1) == eventos, "the event position reads back");
    confere(ini.readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO_CTRL", -1) == controle,
            "the control position reads back");
    confere(ini.readInteger("KORVATEL", "Arq_Log_Corrente", -1) == controle % 7, "the log rotation reads back");
    kvt::runtime::tConfiguracao c;
    kvt::runtime::LeChavesControle(ini, c);
    confere(c.ULTIMO_NUM_SEQ_PROCESSADO == eventos && c.ULTIMO_NUM_SEQ_PROCESSADO_CTRL == controle,
            "the start-up reading sees the positions written");
    confere(leituraServidor(ini) == antes, "a rewrite changes no other setting", antes + "--\n" + leituraServidor(ini));
  }

  // the client
  kvt::fuzz::gravaArquivo(caminho, bytes);
  kvt::ini::IniFile cliente(caminho.string());
  kvt::cliente::ConfiguracaoCliente lida = kvt::cliente::LeConfiguracao(cliente);
  // Only the sequence position changes before the save; every other setting must come back as it
  // was read.
  lida.ULTIMO_NUM_SEQ_PROCESSADO = eventos;
  kvt::cliente::GravaConfiguracao(cliente, lida);
  // Reloading makes relida come from the saved file rather than from the object's memory.
  cliente.reload();
  const kvt::cliente::ConfiguracaoCliente relida = kvt::cliente::LeConfiguracao(cliente);
  confere(leituraCliente(relida) == leituraCliente(lida), "the client's saved settings read back as saved",
          leituraCliente(lida) + "--\n" + leituraCliente(relida));
  return 0;
}
