/*
 * Loads the server settings from the INI file into a tConfiguracao, one function per section
 * group, each read giving its own default for the key. LeChavesKorvatel fills the main section and
 * then calls LeChavesRastreadores, while LeChavesLog and LeChavesControle are called on their own.
 * The helpers derive the module number and the event table names from NOME_MR. NumSeqLido and the
 * TIMEOUT arithmetic keep stored values inside the 32-bit range.
 */
#include "server/runtime/configuracao.h"

#include <algorithm>
#include <cstdint>

#include "platform/text/ascii_case.h"

namespace kvt::runtime {

namespace {
constexpr const char* kKorvatel = "KORVATEL";
constexpr const char* kControle = "CONTROLE";
constexpr const char* kRastreadores = "RASTREADORES";

// Takes the seventh and eighth characters: "ModCom02" gives "02". A name of six or fewer
// characters gives an empty string, and a seven-character name gives just one character.
std::string charsSevenAndEight(const std::string& nomeMr) {
  if (nomeMr.size() <= 6) return {};
  return nomeMr.substr(6, 2);
}
}  // namespace

// Only these three exact, case-sensitive names pick 3, 4 or 5. Any other value, including
// "ModCom02", "modcom05" or an empty name, gives 2.
int NumModComDe(const std::string& nomeMr) {
  if (nomeMr == "ModCom05") return 5;
  if (nomeMr == "ModCom04") return 4;
  if (nomeMr == "ModCom03") return 3;
  return 2;
}

// "ModCom05" gives "tEvtPost05" and "tEvtPostCtrl05". A name of six characters or fewer gives the
// bare prefix.
std::string TabelaEventos(const std::string& nomeMr) { return "tEvtPost" + charsSevenAndEight(nomeMr); }
std::string TabelaEventosCtrl(const std::string& nomeMr) { return "tEvtPostCtrl" + charsSevenAndEight(nomeMr); }

// A negative stored sequence becomes 2147483647 (INT32_MAX). Zero and positive values pass through
// unchanged.
std::int32_t NumSeqLido(std::int32_t valor) { return valor < 0 ? 2147483647 : valor; }

void LeChavesLog(const ini::IniFile& ini, tConfiguracao& cfg) {
  cfg.log.Num_Arquivos_Log = ini.readInteger(kKorvatel, "Num_Arquivos_Log", 5);
  cfg.log.Tam_Max_Arq_Log = ini.readInteger(kKorvatel, "Tam_Max_Arq_Log", 10000000);
  cfg.log.Arq_Log_Corrente = ini.readInteger(kKorvatel, "Arq_Log_Corrente", 1);
  cfg.LogaXMLRecebido = ini.readInteger(kKorvatel, "LogaXMLRecebido", 0);
  cfg.LogaXMLEnviado = ini.readInteger(kKorvatel, "LogaXMLEnviado", 0);
}

void LeChavesKorvatel(const ini::IniFile& ini, tConfiguracao& cfg) {
  cfg.NOME_MR = ini.readString(kKorvatel, "NOME_MR", "ModCom02");
  cfg.NOME_BASE = ini.readString(kKorvatel, "NOME_BASE", "Quillon");
  cfg.ID_BASE = ini.readInteger(kKorvatel, "ID_BASE", 601);
  cfg.BASE_SENHA = ini.readString(kKorvatel, "BASE_SENHA", "ZQZQ");
  cfg.TIMEOUT_POLLING = ini.readInteger(kKorvatel, "TIMEOUT_POLLING", 3);
  cfg.TIMEOUT_RECONNECT = ini.readInteger(kKorvatel, "TIMEOUT_RECONNECT", 15);
  cfg.TIMER_BUFFER = ini.readInteger(kKorvatel, "TIMER_BUFFER", 5);
  cfg.SOLICITA_LOGIN = ini.readString(kKorvatel, "SOLICITA_LOGIN", "NAO");
  cfg.KORVATEL_PORT = ini.readInteger(kKorvatel, "KORVATEL_PORT", 12000);
  cfg.ENDERECO_ESCUTA = ini.readString(kKorvatel, "ENDERECO_ESCUTA", "");
  cfg.TELECMD = ini.readString(kKorvatel, "TELECMD", "");
  // The four fixed codes are always appended. An empty TELECMD therefore gives ",-29,-30,-31,-32",
  // with a leading comma.
  cfg.ListaTeleCmdPermitidos = cfg.TELECMD + ",-29,-30,-31,-32";
  cfg.TELEEVT = ini.readString(kKorvatel, "TELEEVT", "");
  cfg.FiltraEvtLogistico = ini.readInteger(kKorvatel, "FiltraEvtLogistico", 0);
  // The list is read only when the filter flag is exactly 1. Any other value, such as 2, leaves
  // the list empty whatever the INI holds.
  cfg.ListaEvtLogistico = cfg.FiltraEvtLogistico == 1 ? ini.readString(kKorvatel, "ListaEvtLogistico", "") : "";
  cfg.Tamanho_Buffer_Min = ini.readInteger(kKorvatel, "Tamanho_Buffer_Min", 10240);
  cfg.Tamanho_Buffer = ini.readInteger(kKorvatel, "Tamanho_Buffer", 65536);
  cfg.Contador_Analisar_Estat = ini.readInteger(kKorvatel, "Contador_Analisar_Estat", 20);
  cfg.Contador_Restaurar_Buffer = ini.readInteger(kKorvatel, "Contador_Restaurar_Buffer", 10);
  cfg.Alarme_Tamanho_Buffer_Disco = ini.readInteger(kKorvatel, "Alarme_Tamanho_Buffer_Disco", 100);
  cfg.Tempo_Recorrencia_Alarme = ini.readInteger(kKorvatel, "Tempo_Recorrencia_Alarme", 10);
  cfg.Tam_Max_XML_Recebido = ini.readInteger(kKorvatel, "Tam_Max_XML_Recebido", 1048576);
  cfg.Eventos_Por_Leitura = ini.readInteger(kKorvatel, "Eventos_Por_Leitura", 100);
  cfg.Comandos_Por_Ciclo = ini.readInteger(kKorvatel, "Comandos_Por_Ciclo", 1);
  cfg.Espera_Max_Buffer = ini.readInteger(kKorvatel, "Espera_Max_Buffer", 0);
  cfg.Max_Comandos_Por_Conexao = ini.readInteger(kKorvatel, "Max_Comandos_Por_Conexao", 1000);
  cfg.Intervalo_Polling_ms = ini.readInteger(kKorvatel, "Intervalo_Polling_ms", 1000);
  cfg.Descarga_Fim_Passagem = ini.readInteger(kKorvatel, "Descarga_Fim_Passagem", 0);
  cfg.PORTA_HTTP = ini.readInteger(kKorvatel, "PORTA_HTTP", 0);
  cfg.Visibilidade_Global = ini.readInteger(kKorvatel, "Visibilidade_Global", 0);
  cfg.TLS_CERTIFICADO = ini.readString(kKorvatel, "TLS_CERTIFICADO", "");
  cfg.TLS_CHAVE = ini.readString(kKorvatel, "TLS_CHAVE", "");
  cfg.TLS_CA_CLIENTES = ini.readString(kKorvatel, "TLS_CA_CLIENTES", "");
  cfg.Espera_Max_Evento = ini.readInteger(kKorvatel, "Espera_Max_Evento", 60);
  // Compares after upper-casing ASCII letters, so "sim" and "Sim" both enable login. "S", "YES" or
  // an empty value leave it off.
  cfg.SolicitaLogin = text::upperAscii(cfg.SOLICITA_LOGIN) == "SIM";
  // The tracker section is read as part of this call, after every main-section key, so it must not
  // be read separately afterwards.
  LeChavesRastreadores(ini, cfg);
}

void LeChavesRastreadores(const ini::IniFile& ini, tConfiguracao& cfg) {
  cfg.RASTREADORES.ModeloComPlano = ini.readString(kRastreadores, "ModeloComPlano", "");
  cfg.RASTREADORES.ModelosMensagemPre = ini.readString(kRastreadores, "ModelosMensagemPre", "");
  cfg.RASTREADORES.AceitaTextoSatelite = ini.readString(kRastreadores, "AceitaTextoSatelite", "");
  cfg.RASTREADORES.AceitaFormatadaSatelite = ini.readString(kRastreadores, "AceitaFormatadaSatelite", "");
}

void LeChavesControle(const ini::IniFile& ini, tConfiguracao& cfg) {
  // Both sequence numbers pass through NumSeqLido, so a negative value in the CONTROLE section is
  // stored as INT32_MAX.
  cfg.ULTIMO_NUM_SEQ_PROCESSADO_CTRL = NumSeqLido(ini.readInteger(kControle, "ULTIMO_NUM_SEQ_PROCESSADO_CTRL", 0));
  cfg.ULTIMO_NUM_SEQ_PROCESSADO = NumSeqLido(ini.readInteger(kControle, "ULTIMO_NUM_SEQ_PROCESSADO", 0));
  cfg.MAX_EVT_PROCESSADOS = ini.readInteger(kControle, "MAX_EVT_PROCESSADOS", 10000);
  cfg.MAX_EVT_ACUMULADOS = ini.readInteger(kControle, "MAX_EVT_ACUMULADOS", 500);
  // seconds held in milliseconds, computed in 64 bits and kept within 32
  const std::int64_t timeout = static_cast<std::int64_t>(ini.readInteger(kControle, "TIMEOUT", 60)) * 1000;
  // With the default of 60 this gives 60000. A setting of 3000000 gives 3000000000, which is
  // clamped to 2147483647, and a large negative setting is clamped to INT32_MIN.
  cfg.TIMEOUT = static_cast<std::int32_t>(std::clamp<std::int64_t>(timeout, INT32_MIN, INT32_MAX));
  cfg.TIMEOUT_DESABILITAR_GPRS_TELECMD = ini.readInteger(kControle, "TIMEOUT_DESABILITAR_GPRS_TELECMD", 10);
}

}  // namespace kvt::runtime
