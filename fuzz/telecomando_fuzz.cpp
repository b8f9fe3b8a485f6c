// A whole telecomando as a client's connection delivers it: cut by the
// framing, stored in the central's command queue, taken back by the polling
// tick and handed to the telecommand processor, which reads its header,
// applies the log-in gate and the permission checks and dispatches it to its
// handler, with every handler the server registers (vehicle commands,
// operations, electronic security, queries). The central is the demo
// central, made once per process in a scratch folder and restored from its
// pristine copy every few thousand inputs, since imports and commands write
// to it. scripts/fuzz gives this target a time budget per input (-timeout),
// so a slow input counts as a fault too.
//
// Beyond never failing: every document of a logged-in connection runs exactly
// once, in order, and the queue is empty after the tick; every reply is a
// well-formed TeleEvento; a document whose code the protocol answers once gets
// at most one answer (beside the error replies, -40, of the items an import
// refuses).
//
// Input: the first byte's low bit picks the sender (0: a logged-in operator,
// 1: a connection that has not logged in); the rest arrives on its connection.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "central/central.h"
#include "central/demo_data.h"
#include "fuzz/support/fuzz_apoio.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/regional.h"
#include "platform/xml/xml_document.h"
#include "server/events/custom_event.h"
#include "server/link/client_table.h"
#include "server/link/command_queue.h"
#include "server/link/framing.h"
#include "server/link/outbound_buffer.h"
#include "server/operations/operacao.h"
#include "server/operations/tratadores.h"
#include "server/runtime/configuracao.h"
#include "server/runtime/estado_servidor.h"
#include "server/runtime/history_list.h"
#include "server/runtime/log_files.h"
#include "server/runtime/status_model.h"
#include "server/security/seg_eletronica.h"
#include "server/telecmd/consultas.h"
#include "server/telecmd/permissao_central.h"
#include "server/telecmd/resposta_erro.h"
#include "server/telecmd/tele_cmd.h"

using namespace kvt;
using kvt::fuzz::confere;

namespace {

namespace fs = std::filesystem;

constexpr int kReinicio = 2000;  // inputs between two restorations of the central
constexpr const char* kIp = "127.0.0.1";
constexpr int kPortaOperador = 40001;
constexpr int kPortaAnonimo = 40002;

// The client link as the processor sees it: the real client table, and the
// replies kept in order instead of sent.
class CanalMemoria : public telecmd::CanalClientes {
 public:
  link::TabelaClientes clientes;
  std::vector<std::string> respostas;

  Cliente LocalizaCliente(const std::string& ip, int porta) const override {
    Cliente c;
    const int pos = clientes.LocalizaCliente(ip, porta);
    if (pos < 0) return c;
    c.encontrado = true;
    c.Comunica = clientes[pos].Comunica;
    c.IdUsuario = clientes[pos].IdUsuario;
    c.Operador = clientes[pos].Operador;
    return c;
  }
  void RegistraLogin(const std::string& ip, int porta, std::int32_t idUsuario, const std::string& operador) override {
    const int pos = clientes.LocalizaCliente(ip, porta);
    if (pos < 0) return;
    clientes[pos].Comunica = "Sim";
    clientes[pos].IdUsuario = idUsuario;
    clientes[pos].Operador = operador;
  }
  int NumClientes() const override { return clientes.NumClientes(); }
  void Enfileira_XML_Envio(const std::string& corpo) override { respostas.push_back(link::EnvelopaTeleEvento(corpo)); }
  void EscreveEmTodasConexoes(const std::string& documento) override { respostas.push_back(documento); }
};

// The server's telecommand side, wired as the server object wires it.
struct Servidor {
  runtime::tConfiguracao cfg;
  runtime::EstadoServidor estado;
  runtime::StatusModel status;
  std::unique_ptr<runtime::LogFiles> logs;
  std::unique_ptr<db::Connection> dbZenthora, dbBase, dbSSE;
  CanalMemoria canal;
  std::unique_ptr<telecmd::RespostaStatusErro> respostas;
  std::unique_ptr<telecmd::tPermissaoCentral> permissao;
  std::unique_ptr<telecmd::tTeleCmd> teleCmd;
  std::unique_ptr<security::TdmSegEletronica> seguranca;
  events::DefinicoesModuloPorta definicoes;
  std::unique_ptr<telecmd::tConsultas> consultas;
  std::unique_ptr<operations::TdmOperacao> operacao;
  std::unique_ptr<link::FilaComandos> fila;
  // the document the processor is running, and what it ran
  std::optional<std::size_t> respostasAntes;
  struct Execucao {
    std::string documento;
    std::size_t primeira, fim;  // its replies in canal.respostas
  };
  std::vector<Execucao> executados;

  explicit Servidor(const central::CentralFiles& central, const fs::path& pasta) {
    const ini::IniFile ini(central.ini);
    runtime::LeChavesLog(ini, cfg);
    runtime::LeChavesKorvatel(ini, cfg);
    runtime::LeChavesControle(ini, cfg);
    cfg.log.Tam_Max_Arq_Log = 4 << 20;
    estado.BaseAtiva = true;
    estado.NumModCom = runtime::NumModComDe(cfg.NOME_MR);
    logs = std::make_unique<runtime::LogFiles>(cfg.log, central.ini, status.lberro, pasta.string());
    dbZenthora = db::Connection::open(central.urlZenthora);
    dbBase = db::Connection::open(central.urlBase);
    dbSSE = db::Connection::open(central.urlSse);
    respostas = std::make_unique<telecmd::RespostaStatusErro>(canal, *logs);
    permissao = std::make_unique<telecmd::tPermissaoCentral>(*dbZenthora, *respostas);
    teleCmd = std::make_unique<telecmd::tTeleCmd>(
        telecmd::tTeleCmd::Dependencias{canal, cfg, estado, status, *logs, *dbZenthora, *respostas, *permissao});
    seguranca = std::make_unique<security::TdmSegEletronica>(
        security::TdmSegEletronica::Dependencias{canal, *respostas, *logs, *dbZenthora, *dbSSE});
    seguranca->RegistraTratadores(*teleCmd);
    definicoes = events::CarregaDef_Modulo_Porta(*dbZenthora);
    consultas = std::make_unique<telecmd::tConsultas>(telecmd::tConsultas::Dependencias{
        *teleCmd, *dbBase, *logs,
        [this](std::int32_t chave) -> std::optional<telecmd::DefinicaoEntrada> {
          const events::DefModuloPorta* d = definicoes.Localiza(chave);
          if (!d) return std::nullopt;
          return telecmd::DefinicaoEntrada{d->TipoCompilador, d->Identificador};
        },
        "fuzz"});
    operacao = std::make_unique<operations::TdmOperacao>(operations::TdmOperacao::Dependencias{
        *dbZenthora, *dbSSE, canal, *respostas, *permissao, cfg, estado});
    operations::DefineTratadoresOperacao(*teleCmd, *operacao);
    fila = std::make_unique<link::FilaComandos>(
        *dbZenthora, estado, *logs, canal.clientes,
        [this](const std::string& documento, const std::string& ip, std::int32_t porta) {
          confere(!respostasAntes, "a telecommand runs inside another one");
          respostasAntes = canal.respostas.size();
          teleCmd->ExecutaTeleCmd(documento, ip, porta);
          executados.push_back({documento, *respostasAntes, canal.respostas.size()});
          respostasAntes.reset();
        });
    canal.clientes.Inclui(kIp, kPortaOperador, cfg.SolicitaLogin);
    canal.clientes.Inclui(kIp, kPortaAnonimo, cfg.SolicitaLogin);
  }

  ~Servidor() {
    // in the order the server frees them
    fila.reset();
    consultas.reset();
    seguranca.reset();
    operacao.reset();
    teleCmd.reset();
  }
};

struct Mundo {
  fs::path modelo = fuzz::pastaDoProcesso() / "modelo";
  fs::path pasta = fuzz::pastaDoProcesso() / "central";
  central::CentralFiles central;
  std::unique_ptr<Servidor> servidor;
  int entradas = 0;
  std::string login;

  Mundo() {
    text::setRegional({});
    central = central::createCentral(pasta.string(), {.demo = true, .overwrite = true});
    std::error_code ec;
    fs::remove_all(modelo, ec);
    fs::copy(pasta, modelo, fs::copy_options::recursive);
    const central::DemoOperator* op = nullptr;
    for (const auto& o : central::demoOperators())
      if (o.status == 1 && o.habKvt == 1) {
        op = &o;
        break;
      }
    confere(op != nullptr, "the demo has an operator who may log in");
    login = "<telecomando><codmsg>-27</codmsg><loginoperador>" + op->login + "</loginoperador><senha>" + op->senha +
            "</senha></telecomando>";
    servidor = std::make_unique<Servidor>(central, pasta);
  }

  // The pristine central back in place (the same paths, so KORVATEL.INI still
  // names them) and a new server on it.
  void restaura() {
    servidor.reset();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pasta)) fs::remove_all(e.path(), ec);
    fs::copy(modelo, pasta, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    servidor = std::make_unique<Servidor>(central, pasta);
  }

  // The operator's connection logged in, the other one not.
  void preparaClientes() {
    Servidor& s = *servidor;
    s.canal.clientes.Remove(kIp, kPortaAnonimo);
    s.canal.clientes.Inclui(kIp, kPortaAnonimo, s.cfg.SolicitaLogin);
    const int pos = s.canal.clientes.LocalizaCliente(kIp, kPortaOperador);
    if (s.canal.clientes[pos].Comunica == "Sim") return;
    s.teleCmd->ExecutaTeleCmd(login, kIp, kPortaOperador);
    confere(s.canal.clientes[pos].Comunica == "Sim", "the demo operator logs in");
  }
};

// The CodMsg of a stored document, when it reads as a number: the last one,
// as the processor reads the header.
std::optional<int> codigoDe(const std::string& documento) {
  xml::Document d;
  if (!d.parse(documento)) return std::nullopt;
  std::string v;
  for (xml::Element e = d.root().firstChildElement(); e; e = e.nextSiblingElement())
    if (e.is("CODMSG")) v = e.value();
  try {
    std::size_t usados = 0;
    const int n = std::stoi(v, &usados);
    if (usados == v.size()) return n;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Codes answered with one document per tracker, vehicle or row.
bool respondeVarias(int codigo) { return codigo == -1 || codigo == -32 || codigo == -33; }

// The CodMsg of a reply; status and error replies (-40) may come beside the
// answer, one per item an import refuses.
bool ehResposta(const std::string& documento) {
  xml::Document d;
  return d.parse(documento) && d.root().child("CODMSG").value() != "-40";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Mundo mundo;
  if (++mundo.entradas % kReinicio == 0) mundo.restaura();
  mundo.preparaClientes();
  Servidor& s = *mundo.servidor;
  s.canal.respostas.clear();
  s.executados.clear();

  // the connection's framing and the command queue
  const int porta = (data[0] & 1) ? kPortaAnonimo : kPortaOperador;
  link::CortadorTelecomando cortador;
  cortador.Acrescenta(fuzz::comoTexto(data + 1, size - 1));
  std::vector<std::string> documentos;
  while (auto d = cortador.ProximoDocumento()) documentos.push_back(*d);
  for (const std::string& d : documentos) s.fila->InsereComandoBanco(d, kIp, porta);
  std::size_t ticks = 0;
  while (s.fila->tratarTelecmd()) confere(++ticks <= documentos.size(), "the queue gives more than was queued");
  // A connection that has not logged in sees only its log-ins run; the rest
  // waits for its log-in, and goes with the connection.
  const int pos = s.canal.clientes.LocalizaCliente(kIp, porta);
  const bool logado = s.canal.clientes[pos].Comunica == "Sim";
  if (!logado) {
    s.canal.clientes.Remove(kIp, porta);
    confere(!s.fila->tratarTelecmd(), "a gone connection's documents do not run");
  }
  confere(!s.fila->RetiraComandoBanco(), "the queue is empty after the tick");
  if (!logado) s.canal.clientes.Inclui(kIp, porta, s.cfg.SolicitaLogin);

  confere(s.executados.size() <= documentos.size(), "no queued document runs twice");
  if (porta == kPortaOperador && logado)
    confere(s.executados.size() == documentos.size(), "every document of a logged-in connection runs",
            std::to_string(s.executados.size()) + " of " + std::to_string(documentos.size()));
  for (std::size_t i = 0; i < s.executados.size(); ++i) {
    const auto& e = s.executados[i];
    if (porta == kPortaOperador && logado)
      confere(e.documento == documentos[i], "documents run in the order they arrived", e.documento);
    const std::optional<int> codigo = codigoDe(e.documento);
    if (codigo && respondeVarias(*codigo)) continue;
    std::size_t respostas = 0;
    for (std::size_t r = e.primeira; r < e.fim; ++r) respostas += ehResposta(s.canal.respostas[r]);
    confere(respostas <= 1, "at most one answer to a document answered once",
            e.documento + "\n-- " + std::to_string(respostas) + " answers");
  }
  for (const std::string& r : s.canal.respostas) {
    const std::string defeito = fuzz::defeitoTeleEvento(r);
    confere(defeito.empty(), "a reply is a well-formed TeleEvento", defeito + "\n" + r);
  }
  return 0;
}
