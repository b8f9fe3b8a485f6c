/*
 * Reads and writes the client's settings in an IniFile. Most keys are in section Geral, and the
 * database key is in BANCOS. Each read falls back to the value the struct starts with. Yes/no
 * settings stored as text are tested through ehSim, while AutoConectar and UsarTLS are integers.
 * Only part of the read keys are written back.
 */
#include "client/config_cliente.h"

#include <algorithm>

#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"

namespace kvt::cliente {

namespace {
constexpr const char* kGeral = "Geral";

// Surrounding blanks and letter case are ignored: " sim " counts, while anything else, including
// "", is false.
bool ehSim(const std::string& valor) { return text::equalsIgnoreCase(text::trim(valor), "SIM"); }
}  // namespace

bool ConfiguracaoCliente::exigeLogin() const { return ehSim(EnviarLogin); }
bool ConfiguracaoCliente::gravaLog() const { return ehSim(GravarLog); }
bool ConfiguracaoCliente::reconectaSozinho() const { return ehSim(ReconexaoAutomatica); }
int ConfiguracaoCliente::intervaloReconexaoMs() const {
  constexpr std::int32_t kMaxSegundos = 3600;
  // Clamped to 1–3600 seconds before multiplying. For example, 0 gives 1000 ms and 7200 gives
  // 3600000 ms, which fits an int.
  return 1000 * std::clamp<std::int32_t>(IntervaloReconexao, 1, kMaxSegundos);
}

// Passing the member's own initial value as the default keeps the struct defaults for any missing
// key. The TLS paths and dbZenthora fall back to "".
ConfiguracaoCliente LeConfiguracao(const ini::IniFile& ini) {
  ConfiguracaoCliente c;
  c.IP = ini.readString(kGeral, "IP", c.IP);
  c.Porta = ini.readString(kGeral, "Porta", c.Porta);
  c.Origem = ini.readString(kGeral, "Origem", c.Origem);
  c.Destino = ini.readString(kGeral, "Destino", c.Destino);
  c.IdTerminal = ini.readString(kGeral, "IdTerminal", c.IdTerminal);
  // a boolean key is a number: anything but 0 is true
  c.AutoConectar = ini.readInteger(kGeral, "AutoConectar", 0) != 0;
  c.EnviarLogin = ini.readString(kGeral, "EnviarLogin", c.EnviarLogin);
  c.GravarLog = ini.readString(kGeral, "GravarLog", c.GravarLog);
  c.VersaoKVT = ini.readInteger(kGeral, "VersaoKVT", c.VersaoKVT);
  c.Tam_Max_Arq_Log = ini.readInteger(kGeral, "Tam_Max_Arq_Log", c.Tam_Max_Arq_Log);
  c.DiretorioImportacao = ini.readString(kGeral, "DiretorioImportacao", c.DiretorioImportacao);
  c.EnviarUltimoTeleventoProcessado =
      ini.readInteger(kGeral, "EnviarUltimoTeleventoProcessado", c.EnviarUltimoTeleventoProcessado);
  c.ULTIMO_NUM_SEQ_PROCESSADO = ini.readInteger(kGeral, "ULTIMO_NUM_SEQ_PROCESSADO", c.ULTIMO_NUM_SEQ_PROCESSADO);
  c.UsarTLS = ini.readInteger(kGeral, "UsarTLS", 0) != 0;
  c.ArquivoCA = ini.readString(kGeral, "ArquivoCA", "");
  c.ArquivoCertificado = ini.readString(kGeral, "ArquivoCertificado", "");
  c.ArquivoChave = ini.readString(kGeral, "ArquivoChave", "");
  c.ReconexaoAutomatica = ini.readString(kGeral, "ReconexaoAutomatica", c.ReconexaoAutomatica);
  c.IntervaloReconexao = ini.readInteger(kGeral, "IntervaloReconexao", c.IntervaloReconexao);
  c.dbZenthora = ini.readString("BANCOS", "dbZenthora", "");
  return c;
}

// The booleans are written as 1 or 0, which LeConfiguracao reads back as the same values.
void GravaConfiguracao(ini::IniFile& ini, const ConfiguracaoCliente& c) {
  ini.writeString(kGeral, "IP", c.IP);
  ini.writeString(kGeral, "Porta", c.Porta);
  ini.writeString(kGeral, "Origem", c.Origem);
  ini.writeString(kGeral, "Destino", c.Destino);
  ini.writeString(kGeral, "IdTerminal", c.IdTerminal);
  ini.writeInteger(kGeral, "AutoConectar", c.AutoConectar ? 1 : 0);
  ini.writeString(kGeral, "EnviarLogin", c.EnviarLogin);
  // GravarLog, VersaoKVT, Tam_Max_Arq_Log, DiretorioImportacao, EnviarUltimoTeleventoProcessado,
  // ReconexaoAutomatica, IntervaloReconexao and dbZenthora are not written.
  ini.writeInteger(kGeral, "ULTIMO_NUM_SEQ_PROCESSADO", c.ULTIMO_NUM_SEQ_PROCESSADO);
  ini.writeInteger(kGeral, "UsarTLS", c.UsarTLS ? 1 : 0);
  ini.writeString(kGeral, "ArquivoCA", c.ArquivoCA);
  ini.writeString(kGeral, "ArquivoCertificado", c.ArquivoCertificado);
  ini.writeString(kGeral, "ArquivoChave", c.ArquivoChave);
}

}  // namespace kvt::cliente
