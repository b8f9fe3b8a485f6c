/*
 * Runs the server's life cycle. FormCreate calls Inicializa, which opens the three databases,
 * loads the catalogues, reads the configuration keys, checks the module, starts the timers, builds
 * the client link, applies TLS, listens, builds the command processors and reads the send buffer;
 * FormCreate then starts the watchdog and the HTTP endpoint. Every timer handler runs inside
 * guard, so any exception reaches AppException, which either ends the process or rewinds the read
 * positions. estado_, cfg_ and status_ are shared by every object built here. FormClose stops the
 * timers and frees those objects in dependency order, after a running flush ends or TIMEOUT
 * passes.
 */
#include "server/principal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/net/tls_files.h"
#include "platform/text/cp1252.h"
#include "platform/text/date_time.h"
#include "server/canal_eventos_link.h"
#include "server/common/lista_veiculo.h"
#include "server/events/custom_event.h"
#include "server/events/event_polling.h"
#include "server/events/event_sinks.h"
#include "server/events/location.h"
#include "server/events/logistic_complement.h"
#include "server/events/post_xml.h"
#include "server/link/client_link.h"
#include "server/link/command_queue.h"
#include "server/link/tls_servidor.h"
#include "server/operations/operacao.h"
#include "server/operations/tratadores.h"
#include "server/runtime/app_exception.h"
#include "server/runtime/diagnostico.h"
#include "server/runtime/falha_partida.h"
#include "server/runtime/intervalo_timer.h"
#include "server/security/seg_eletronica.h"
#include "server/service/endpoint_http.h"
#include "server/service/sonda_bancos.h"
#include "server/telecmd/consultas.h"
#include "server/telecmd/permissao_central.h"
#include "server/telecmd/resposta_erro.h"
#include "server/telecmd/tele_cmd.h"

namespace kvt::server {

using namespace text::literals;
using runtime::StatusModel;

namespace {

constexpr const char* kRotinaInicializa = "TFPrincipal.Inicializa";
constexpr const char* kRotinaAppException = "TFPrincipal.AppException";

// An empty directory or "." gives the bare name, and a separator is added only when one is
// missing: "dir" and "dir/" both give "dir/KORVATEL.INI".
std::string caminho(const std::string& pasta, const std::string& arquivo) {
  if (pasta.empty() || pasta == ".") return arquivo;
  return pasta.back() == '/' ? pasta + arquivo : pasta + "/" + arquivo;
}

}  // namespace

// The initializers rely on declaration order. opcoes_ is read after the move, not the moved-from
// parameter, and cfg_ and status_ must already exist when logs_ takes references into them.
TFPrincipal::TFPrincipal(OpcoesServidor opcoes, runtime::Bancos& bancos, std::uint32_t intervaloDiagnosticoMs)
    : opcoes_(std::move(opcoes)),
      bancos_(bancos),
      intervaloDiagnosticoMs_(intervaloDiagnosticoMs),
      iniPath_(caminho(opcoes_.programDir, "KORVATEL.INI")),
      logs_(cfg_.log, iniPath_, status_.lberro, opcoes_.workDir) {
  // Defaults are filled in here so that later code calls termina, mostraMensagem and avisaFalha
  // without checking whether they are set.
  if (!opcoes_.termina) opcoes_.termina = [](int code) { std::_Exit(code); };
  const auto paraTerminal = [](const std::string& texto) {
    const std::string utf8 = text::cp1252ToUtf8(texto) + "\n";
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  };
  if (!opcoes_.mostraMensagem) opcoes_.mostraMensagem = paraTerminal;
  if (!opcoes_.avisaFalha) opcoes_.avisaFalha = paraTerminal;
  // Each timer handler runs inside guard, so an exception never leaves a Qt slot; it goes to
  // AppException.
  conecta(tmrProcessa_, &TFPrincipal::tmrProcessaTimer);
  conecta(tmrStatusQuillon_, &TFPrincipal::tmrStatusQuillonTimer);
  conecta(tmrDiagnostico_, &TFPrincipal::tmrDiagnosticoTimer);
  conecta(tmrMonitorAcumulo_, &TFPrincipal::tmrMonitorAcumuloTimer);
  conecta(tmrLocalizacao_, &TFPrincipal::tmrLocalizacaoTimer);
}

TFPrincipal::~TFPrincipal() {
  if (watchdog_) watchdog_->stop();
}

// Returns 0 both before the link exists and while it is not listening.
std::uint16_t TFPrincipal::portaEscuta() const { return link_ && link_->Escutando() ? link_->PortaEscuta() : 0; }

void TFPrincipal::conecta(QTimer& timer, void (TFPrincipal::*handler)()) {
  connect(&timer, &QTimer::timeout, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
}

void TFPrincipal::log(std::string_view routine, std::string_view message, bool isError, bool showOnScreen) {
  logs_.log(routine, message, isError, showOnScreen);
}

// Anything that is not a std::exception is reported as "Unknown exception".
void TFPrincipal::guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    AppException(e.what());
  } catch (...) {
    AppException("Unknown exception");
  }
}

// Returns true only when Inicializa succeeded and set Inicializado. An exception thrown after that
// point is handled by AppException inside guard, and most of its paths end the process.
bool TFPrincipal::FormCreate() {
  estado_ = {};
  estado_.IdUsuarioLogado = -1;
  listaVeiculo_ = std::make_unique<common::tListaVeiculo>(*bancos_.dbZenthora);
  visibilidade_ = std::make_unique<common::VisibilidadeVeiculos>(*bancos_.dbZenthora);
  status_.caption = "Interface de Acesso à Central Talvero - Versão"_cp + " " + kVersao;
  bool ok = false;
  guard([&] {
    ok = Inicializa();
    if (!ok) return;
    runtime::ArmaTimer(tmrDiagnostico_, intervaloDiagnosticoMs_);  // 0 or less: it does not run
    const std::string rotina = "TFPrincipal.AtualizaDataHoraCarga";
    // etapaPartida_ names the step in progress, so that AppException can prefix its message with
    // that step.
    etapaPartida_ = "dbZenthora, tDiagnostico";
    log(rotina, "inicio KORVATEL" + std::to_string(estado_.NumModCom));
    runtime::AtualizaDataHoraCarga(*bancos_.dbZenthora, estado_.NumModCom, kVersao, runtime::NomeMaquina());
    log(rotina, "fim KORVATEL" + std::to_string(estado_.NumModCom));
    // Marks the life signal shared with the watchdog before the watchdog starts.
    marcaVida();
    // its record goes beside the logs; it ends the process the way every fatal path does
    watchdog_ = std::make_unique<runtime::tThr_WatchDog>(sinal_, opcoes_.workDir, opcoes_.watchdog,
                                                         [termina = opcoes_.termina] { termina(1); });
    watchdog_->start();
    criaEndpoint();
    notificador_.Pronto(estado_.BaseAtiva, link_ ? link_->NumConexoes() : 0);
    // Clearing the step means later exceptions are reported without a start-up prefix.
    etapaPartida_.clear();
  });
  return ok && estado_.Inicializado;
}

// Opens the connection when there is none and reopens it when it is closed; an open connection is
// left as it is. Only db::DbError is caught here, so any other exception reaches guard.
// KORVATEL.INI is read again just to name the database's setting in the message.
bool TFPrincipal::conectaBanco(const char* nome, std::unique_ptr<db::Connection>& conexao) {
  const std::string n(nome);
  log(kRotinaInicializa, "Conectando ao banco " + n + "...");
  try {
    if (!conexao) {
      conexao = runtime::AbreBanco(ini::IniFile(iniPath_), n);
    } else if (!conexao->isOpen()) {
      conexao->reopen();
    }
  } catch (const db::DbError& e) {
    log(kRotinaInicializa, "Falha de conexão com "_cp + n + ": " + e.what(), true);
    opcoes_.avisaFalha(runtime::TextoFalhaBanco(n, ini::IniFile(iniPath_).readString("BANCOS", n, ""), e.what()));
    return false;
  }
  log(kRotinaInicializa, n + " conectado com sucesso");
  return true;
}

// The order matters. The log keys come first so logging works from then on. NumModCom must be
// known before the module check, the link must exist before TLS and listening, and the processors
// and the buffer file come only after the port is open. Every false return leaves Inicializado
// false.
bool TFPrincipal::Inicializa() {
  ini::IniFile ini(iniPath_);
  runtime::LeChavesLog(ini, cfg_);
  log(kRotinaInicializa, std::string("Iniciando Korvatel [V") + kVersao + "]...");

  if (!conectaBanco("dbZenthora", bancos_.dbZenthora)) return false;
  if (!conectaBanco("dbBase", bancos_.dbBase)) return false;
  // the electronic-security database of the data modules
  if (!conectaBanco("dbSSE", bancos_.dbSSE)) return false;

  etapaPartida_ = "dbZenthora, catálogos"_cp;
  carregaCatalogos();

  runtime::LeChavesKorvatel(ini, cfg_);
  estado_.NumModCom = runtime::NumModComDe(cfg_.NOME_MR);

  estado_.Integracao = false;
  etapaPartida_ = "dbBase, tModRas";
  const auto modulo = runtime::LeModulo(*bancos_.dbBase, estado_.NumModCom);
  // LeModulo finds no row for this module: the start-up stops with a message naming NOME_MR.
  if (!modulo) {
    const std::string texto =
        cfg_.NOME_MR + " inválido, verifique a configuração na Quillon e no arquivo KORVATEL.INI"_cp;
    log(kRotinaInicializa, texto);
    opcoes_.mostraMensagem(texto);
    return false;
  }
  estado_.ModuloValido = true;
  etapaPartida_.clear();  // what follows names its table in its own message
  // A module whose ccro is 1 runs in integration mode, which changes both the caption and the tray
  // texts in atualizaStatusBase.
  if (modulo->ccro == 1) {
    estado_.Integracao = true;
    status_.caption = std::string("KVT(") + kVersao + ") INTEGRAÇÃO ZENTHORA ("_cp + cfg_.NOME_MR + ")";
  }

  habilitaTimers();

  runtime::LeChavesControle(ini, cfg_);
  // The event and control positions start from the CONTROLE keys; the ListaClientes path of
  // AppException later rereads the same keys.
  estado_.UltimoNumSeqProcessado = cfg_.ULTIMO_NUM_SEQ_PROCESSADO;
  estado_.UltimoNumSeqProcessadoCtrl = cfg_.ULTIMO_NUM_SEQ_PROCESSADO_CTRL;

  status_.nome_Base = cfg_.NOME_BASE;
  status_.lb_modcom = cfg_.NOME_MR;
  status_.lb_id_base = std::to_string(cfg_.ID_BASE);
  status_.lb_KVTPorta = std::to_string(cfg_.KORVATEL_PORT);

  // the event-table statements are built by the event passes from NOME_MR
  criaLink();
  estado_.TotalCmdEnviados = 0;
  estado_.TotalEvtEnviados = 0;
  estado_.EvtNoBuffer = 0;

  estado_.FalhaPorta = false;
  // TLS is configured before listening, so the very first connection is already held to it.
  if (!preparaTls()) return false;
  // FalhaPorta is set before the message so that ClassificaErro can take a port failure into
  // account.
  if (!ativaServidor()) {
    estado_.FalhaPorta = true;
    const std::string texto =
        runtime::TextoFalhaPorta(cfg_.ENDERECO_ESCUTA, cfg_.KORVATEL_PORT, causaFalhaEscuta_);
    log(kRotinaInicializa, texto, true);
    opcoes_.mostraMensagem(texto);
    return false;
  }

  log(kRotinaInicializa, "Ponto 1");
  criaProcessadores();
  log(kRotinaInicializa, "Ponto 2");
  link_->HabilitaTmrBuffer();
  tmrLocalizacao_.setInterval(static_cast<int>(events::tLocalizacao::kIntervaloTimerMs));
  tmrLocalizacao_.start();
  estado_.EnviandoBuffer = false;
  log(kRotinaInicializa, "Ponto 3");
  // This step is left set on success and cleared later by FormCreate, so a failure while reading
  // the buffer names this file.
  etapaPartida_ = caminho(opcoes_.workDir, link::BufferEnvio::kArquivo);
  link_->LeBufferEnvio();

  log(kRotinaInicializa, "Korvatel inicializado corretamente");
  estado_.Inicializado = true;
  return true;
}

// The polling interval comes from the configuration; the base status is checked every 2000 ms and
// the backlog monitor runs every 10000 ms.
void TFPrincipal::habilitaTimers() {
  tmrProcessa_.setInterval(events::IntervaloPollingMs(cfg_));
  tmrProcessa_.start();
  tmrStatusQuillon_.setInterval(2000);
  tmrStatusQuillon_.start();
  tmrMonitorAcumulo_.setInterval(10000);
  tmrMonitorAcumulo_.start();
  runtime::ArmaTimer(tmrDiagnostico_, intervaloDiagnosticoMs_);
}

// qrToken_ is opened before CarregaTokens reads it. The renderer's detalhes point to objects owned
// by TFPrincipal, which FormClose frees only after leitura_.
void TFPrincipal::carregaCatalogos() {
  db::Connection& dbZenthora = *bancos_.dbZenthora;
  const auto registro = events::registroInformativo(logs_);
  qrToken_ = std::make_unique<db::Statement>(dbZenthora, std::string("select * from tToken"));
  qrToken_->open();
  personalizados_ = std::make_unique<events::tEvtPersonalizado>(
      events::CarregaDef_Modulo_Porta(dbZenthora), events::leituraEventoPersonalizado(dbZenthora), registro);
  complementos_ = std::make_unique<events::tComplementoEvento>(registro, events::listaAtividades(status_.lberro),
                                                               events::pesquisaAlvo(dbZenthora));
  localizacao_ = std::make_unique<events::tLocalizacao>();
  renderizador_ = std::make_unique<events::tRenderizadorPost>(&dbZenthora, registro);
  renderizador_->CarregaTokens(*qrToken_);
  renderizador_->CarregaMensagensPre();
  renderizador_->detalhes = {personalizados_.get(), complementos_.get(), localizacao_.get()};
  localizacao_->CarregaLocalizacao(dbZenthora);
}

// Calling this a second time does nothing. The callbacks use fila_ and renderizador_ only when
// they are called, so fila_ can be built just below.
void TFPrincipal::criaLink() {
  if (link_) return;
  link::OpcoesLink opcoes;
  opcoes.iniPath = iniPath_;
  opcoes.pastaBuffer = opcoes_.workDir;
  opcoes.guarda = [this](const std::function<void()>& f) { guard(f); };
  opcoes.insereComando = [this](const std::string& documento, const std::string& ip, std::int32_t porta) {
    fila_->InsereComandoBanco(documento, ip, porta);
  };
  opcoes.post2xml = [this](const std::string& post) { return renderizador_->Post2XML(post); };
  opcoes.visibilidade = visibilidade_.get();
  link_ = std::make_unique<link::LinkClientes>(cfg_, estado_, logs_, std::move(opcoes));
  link_->Estatistica().Inicializa();
  // A failed flush counts both as a failure and as a rewind; a delivered one records the tick used
  // by Saude.
  connect(link_.get(), &link::LinkClientes::envioTerminado, this, [this](bool entregue) {
    if (entregue) {
      ++estado_.Descargas;
      estado_.TickUltimaDescarga = clk::tickCount();
    } else {
      // a failed flush re-reads both positions from KORVATEL.INI: the rows are read again
      ++estado_.FalhasDescarga;
      ++estado_.Retrocessos;
    }
  });
  // Until criaProcessadores builds teleCmd_, and after FormClose resets it, this callback does
  // nothing with the command.
  fila_ = std::make_unique<link::FilaComandos>(
      *bancos_.dbZenthora, estado_, logs_, link_->Clientes(),
      [this](const std::string& documento, const std::string& ip, std::int32_t porta) {
        if (teleCmd_) teleCmd_->ExecutaTeleCmd(documento, ip, porta);
      });
  fila_->LimitaComandosPorConexao(cfg_.Max_Comandos_Por_Conexao);
}

// Builds respostas_, permissao_ and teleCmd_ first because the later objects take them as
// dependencies. The security module and its handlers exist only when dbSSE is open.
void TFPrincipal::criaProcessadores() {
  respostas_ = std::make_unique<telecmd::RespostaStatusErro>(*link_, logs_);
  permissao_ = std::make_unique<telecmd::tPermissaoCentral>(*bancos_.dbZenthora, *respostas_);
  teleCmd_ = std::make_unique<telecmd::tTeleCmd>(telecmd::tTeleCmd::Dependencias{
      *link_, cfg_, estado_, status_, logs_, *bancos_.dbZenthora, *respostas_, *permissao_, visibilidade_.get()});
  if (bancos_.dbSSE) {
    dmSegEletronica_ = std::make_unique<security::TdmSegEletronica>(security::TdmSegEletronica::Dependencias{
        *link_, *respostas_, logs_, *bancos_.dbZenthora, *bancos_.dbSSE});
    dmSegEletronica_->RegistraTratadores(*teleCmd_);
  }
  consultas_ = std::make_unique<telecmd::tConsultas>(telecmd::tConsultas::Dependencias{
      *teleCmd_, *bancos_.dbBase, logs_,
      [this](std::int32_t chave) -> std::optional<telecmd::DefinicaoEntrada> {
        // Returns no definition when the custom events are not loaded or the key is not in the
        // module-port table.
        const events::DefModuloPorta* d = personalizados_ ? personalizados_->qrDef_Modulo_Porta().Localiza(chave) : nullptr;
        if (!d) return std::nullopt;
        return telecmd::DefinicaoEntrada{d->TipoCompilador, d->Identificador};
      },
      opcoes_.maquinaDiagnostico.empty() ? runtime::NomeMaquina() : opcoes_.maquinaDiagnostico});
  criaOperacao();
  canalEventos_ = std::make_unique<CanalEventosDoLink>(*link_, *fila_);
  leitura_ = std::make_unique<events::tLeituraEventos>(events::DependenciasLeitura{
      cfg_, estado_, logs_, sinal_, iniPath_, *bancos_.dbBase, *bancos_.dbZenthora, *listaVeiculo_, *canalEventos_,
      opcoes_.termina, &status_, visibilidade_.get()});
}

void TFPrincipal::criaOperacao() {
  operacao_ = std::make_unique<operations::TdmOperacao>(operations::TdmOperacao::Dependencias{
      *bancos_.dbZenthora, *bancos_.dbSSE, *link_, *respostas_, *permissao_, cfg_, estado_});
  operations::DefineTratadoresOperacao(*teleCmd_, *operacao_);
}

// TLS on the client port when KORVATEL.INI names a certificate; a file that
// cannot serve stops the start-up, named with its reason.
bool TFPrincipal::preparaTls() {
  // Returns true when no certificate is set. Only net::TlsError stops the start-up here; any other
  // exception goes to guard.
  try {
    const auto tls = link::ConfiguracaoTlsServidor(cfg_.TLS_CERTIFICADO, cfg_.TLS_CHAVE, cfg_.TLS_CA_CLIENTES,
                                                   opcoes_.programDir);
    if (!tls) return true;
    link_->UsaTls(*tls);
    log(kRotinaInicializa, "Conexões de clientes com TLS: certificado "_cp + cfg_.TLS_CERTIFICADO +
                               (cfg_.TLS_CA_CLIENTES.empty() ? std::string()
                                                             : ", certificado de cliente exigido (" +
                                                                   cfg_.TLS_CA_CLIENTES + ")"));
    return true;
  } catch (const net::TlsError& e) {
    const std::string texto = "Falha na configuração TLS do KVT. "_cp + e.what();
    log(kRotinaInicializa, texto, true);
    opcoes_.mostraMensagem(texto);
    return false;
  }
}

// Sets causaFalhaEscuta_ on every failure, for the text shown by Inicializa. atualizaStatusBase
// calls this again when the base comes back.
bool TFPrincipal::ativaServidor() {
  if (cfg_.KORVATEL_PORT < 0 || cfg_.KORVATEL_PORT > 65535) {
    causaFalhaEscuta_ = "porta fora de 0 a 65535";
    return false;
  }
  // ENDERECO_ESCUTA keeps the port on one interface; empty, it listens on all
  QHostAddress endereco(QHostAddress::Any);
  if (!cfg_.ENDERECO_ESCUTA.empty() && !endereco.setAddress(QString::fromStdString(cfg_.ENDERECO_ESCUTA))) {
    causaFalhaEscuta_ = "ENDERECO_ESCUTA não é um endereço IP"_cp;
    return false;
  }
  // Port 0 passes the range check.
  if (link_->Ativa(endereco, static_cast<quint16>(cfg_.KORVATEL_PORT))) return true;
  causaFalhaEscuta_ = link_->ErroEscuta().toStdString();
  return false;
}

// One tick value feeds both the watchdog's mark and the notifier's life signal.
void TFPrincipal::marcaVida() {
  const std::uint32_t agora = clk::tickCount();
  sinal_.marca(agora);
  notificador_.SinalDeVida(agora, estado_.BaseAtiva, link_ ? link_->NumConexoes() : 0);
}

// TickUltimaPassagem is written only after ProcessFromDatabase returns; a pass that throws leaves
// the previous value.
void TFPrincipal::tmrProcessaTimer() {
  marcaVida();
  if (leitura_) leitura_->ProcessFromDatabase();
  estado_.TickUltimaPassagem = clk::tickCount();
}

void TFPrincipal::tmrMonitorAcumuloTimer() {
  if (leitura_) leitura_->tmrMonitorAcumuloTimer();
  observaEspera();
}

void TFPrincipal::tmrLocalizacaoTimer() {
  if (localizacao_) localizacao_->tmrLocalizacaoTimer(*bancos_.dbZenthora);
}

void TFPrincipal::tmrDiagnosticoTimer() {
  log("TFPrincipal.AtualizaIntervaloCodigo - " + std::to_string(estado_.NumModCom + 10), "Inicio");
  runtime::AtualizaIntervaloCodigo(*bancos_.dbZenthora, estado_.NumModCom);
  log("TFPrincipal.AtualizaIntervaloCodigo", "fim");
}

// Nothing is checked until Inicializa has found the module.
void TFPrincipal::tmrStatusQuillonTimer() {
  if (!estado_.ModuloValido) return;
  atualizaStatusBase(runtime::VerificaStatusBase(*bancos_.dbZenthora));
}

// Each block runs only when the panel colour differs from its target, so repeated calls with the
// same state change nothing and do not call ativaServidor again.
void TFPrincipal::atualizaStatusBase(bool ativa) {
  estado_.BaseAtiva = ativa;
  if (ativa) {
    if (status_.st_Sts_Base.fundo != StatusModel::Cor::Verde) {
      status_.icone = estado_.Integracao ? StatusModel::IconeBandeja::IntegracaoOk : StatusModel::IconeBandeja::KvtOk;
      status_.dicaBandeja = estado_.Integracao ? "KVT(Integração)-Ativo"_cp : "KORVATEL - Ativo";
      status_.st_Sts_Base = {"Conectado à Base"_cp, StatusModel::Cor::Verde, StatusModel::Cor::Branco};
      status_.mnuBase = "Base: Conectada";
      if (link_) ativaServidor();
    }
    return;
  }
  if (status_.st_Sts_Base.fundo != StatusModel::Cor::Amarelo) {
    status_.icone =
        estado_.Integracao ? StatusModel::IconeBandeja::IntegracaoAlerta : StatusModel::IconeBandeja::KvtAlerta;
    status_.dicaBandeja = estado_.Integracao ? "KVT(Integração) - Aguardando..."_cp : "KORVATEL - Aguardando...";
    status_.st_Sts_Base = {"Quillon fora do ar !", StatusModel::Cor::Amarelo, StatusModel::Cor::Preto};
    status_.mnuBase = "Base: Quillon fora do ar !";
  }
}

// Closes only the connections that exist.
void TFPrincipal::fechaBancos() {
  if (bancos_.dbZenthora) bancos_.dbZenthora->close();
  if (bancos_.dbBase) bancos_.dbBase->close();
  if (bancos_.dbSSE) bancos_.dbSSE->close();
}

// Start-up failures show the fixed box text along with the real cause. A lost connection or a
// grave failure closes the databases before ending the process. An application failure is logged
// on screen before ending. ListaClientes does not end the process; it rewinds both positions to
// KORVATEL.INI so that the rows since the last saved positions are read again.
void TFPrincipal::AppException(const std::string& message) {
  const auto destino = runtime::ClassificaErro(message, estado_.Inicializado, estado_.FalhaPorta);
  // every end of the process leaves its reason on standard error too (a
  // service's journal), with the step start-up was at
  const std::string etapa = etapaPartida_.empty() ? "" : etapaPartida_ + ": ";
  auto avisaFim = [&] { opcoes_.avisaFalha(runtime::UmaLinha(runtime::TextoLogErro(destino, etapa + message))); };
  // a log file that cannot be written must not keep the handler from its decision
  auto registra = [&](bool isError, bool showOnScreen) {
    try {
      log(kRotinaAppException, runtime::TextoLogErro(destino, message), isError, showOnScreen);
    } catch (const std::exception&) {
    }
  };
  switch (destino) {
    case runtime::DestinoErro::FalhaInicializacao:
      registra(false, false);
      // the box's fixed text, then what actually failed
      opcoes_.mostraMensagem(runtime::TextoCaixaFalhaInicializacao() + " [" + etapa + runtime::UmaLinha(message) + "]");
      FinalizaComErro();
      return;
    case runtime::DestinoErro::ConexaoPerdida:
    case runtime::DestinoErro::FalhaGrave:
      fechaBancos();
      registra(true, false);
      avisaFim();
      FinalizaComErro();
      return;
    case runtime::DestinoErro::FalhaAplicativo:
      registra(true, true);
      avisaFim();
      FinalizaComErro();
      return;
    case runtime::DestinoErro::ListaClientes: {
      estado_.EnviandoBuffer = false;
      const ini::IniFile ini(iniPath_);
      estado_.UltimoNumSeqProcessado = ini.readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 0);
      estado_.UltimoNumSeqProcessadoCtrl = ini.readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO_CTRL", 0);
      // The buffer keeps its documents for the next flush; they still count.
      estado_.EvtNoBuffer = link_ ? link_->Buffer().Documentos() : 0;
      registra(true, true);
      return;
    }
  }
}

// qrToken_ is freed before termina because the default termina calls std::_Exit, which runs no
// destructors.
void TFPrincipal::FinalizaComErro() {
  qrToken_.reset();
  status_.icone = StatusModel::IconeBandeja::Nenhum;
  opcoes_.termina(1);
}

// The reason set by MotivoParada is logged, or the window's own reason when none was set. The HTTP
// endpoint closes at once, and the rest is freed by termina. With a flush running and TIMEOUT
// 5000, the 100 ms timer checks about 50 times before termina runs regardless.
void TFPrincipal::FormClose(std::function<void()> pronto) {
  const std::string programa = "KORVATEL" + std::to_string(estado_.NumModCom);
  log("TFPrincipal.FormClose",
      "Finalizando " + programa + " a pedido de: " + (motivoParada_.empty() ? "Fechar KVT na janela" : motivoParada_));
  notificador_.Parando();
  endpoint_.reset();
  status_.lbAviso = "O KORVATEL está terminando a execução dos processos. Isso pode levar até 60 segundos. Aguarde..."_cp;
  const std::uint32_t inicio = clk::tickCount();
  auto termina = [this, pronto, programa] {
    tmrEsperaFim_.stop();
    for (QTimer* t : {&tmrProcessa_, &tmrStatusQuillon_, &tmrMonitorAcumulo_, &tmrDiagnostico_, &tmrLocalizacao_})
      t->stop();
    // freed in this order: the telecommand processor, the location index, the token query
    leitura_.reset();
    canalEventos_.reset();
    dmSegEletronica_.reset();
    consultas_.reset();
    teleCmd_.reset();
    operacao_.reset();
    permissao_.reset();
    respostas_.reset();
    localizacao_.reset();
    qrToken_.reset();
    status_.icone = StatusModel::IconeBandeja::Nenhum;
    // fila_ was built with link_->Clientes(), so it is freed before link_.
    fila_.reset();
    link_.reset();
    if (watchdog_) watchdog_->stop();
    log("TFPrincipal.FormClose", programa + " finalizado");
    if (pronto) pronto();
  };
  if (!estado_.EnviandoBuffer) {
    termina();
    return;
  }
  // a running flush gets at most TIMEOUT to finish; the loop keeps serving it meanwhile
  tmrEsperaFim_.setInterval(100);
  // Earlier connections are dropped so that a second FormClose does not run termina twice from the
  // same timer.
  tmrEsperaFim_.disconnect();
  connect(&tmrEsperaFim_, &QTimer::timeout, this, [this, inicio, termina] {
    const bool esgotado = clk::ticksBetween(inicio, clk::tickCount()) >= static_cast<std::uint32_t>(cfg_.TIMEOUT);
    if (!estado_.EnviandoBuffer || esgotado) termina();
  });
  tmrEsperaFim_.start();
}

// A PORTA_HTTP of 0 or less disables monitoring. A port above 65535, or one that cannot be opened,
// only logs the problem; the server keeps running without the endpoint.
void TFPrincipal::criaEndpoint() {
  if (cfg_.PORTA_HTTP <= 0) return;
  auto endpoint = std::make_unique<service::EndpointHttp>([this] { return Metricas(); }, [this] { return Saude(); });
  if (cfg_.PORTA_HTTP > 65535 || !endpoint->Escuta(static_cast<std::uint16_t>(cfg_.PORTA_HTTP))) {
    log("TFPrincipal.Monitoramento",
        "Porta HTTP " + std::to_string(cfg_.PORTA_HTTP) + " indisponível; monitoramento desativado"_cp, true);
    return;
  }
  endpoint_ = std::move(endpoint);
  log("TFPrincipal.Monitoramento", "Monitoramento em http://127.0.0.1:" + std::to_string(endpoint_->Porta()));
}

std::uint16_t TFPrincipal::portaHttp() const { return endpoint_ ? endpoint_->Porta() : 0; }

// observaEspera runs first so that the waiting count and the oldest wait reflect the event table
// as it is now.
service::Metricas TFPrincipal::Metricas() {
  service::Metricas m;
  m.eventosLidos = estado_.EventosLidos;
  m.eventosEntregues = estado_.TotalEvtEnviados;
  m.descargas = estado_.Descargas;
  m.tentativas = estado_.TentativasEnvio;
  m.falhas = estado_.FalhasDescarga;
  m.retrocessos = estado_.Retrocessos;
  m.posicaoEventos = estado_.UltimoNumSeqProcessado;
  m.posicaoControle = estado_.UltimoNumSeqProcessadoCtrl;
  if (link_) {
    m.clientesConectados = link_->NumConexoes();
    m.tamanhoBuffer = link_->Buffer().TamBufferEnvio();
    m.limiteBuffer = link_->Estatistica().LimBufCalculado();
  }
  observaEspera();
  m.eventosAguardando = espera_.Aguardando();
  m.msEsperaMaisAntiga = espera_.MsEsperaMaisAntiga(clk::tickCount()).value_or(0);
  m.comandosNaFila = service::ComandosNaFila(bancos_.dbZenthora.get(), estado_.NumModCom);
  return m;
}

// Times since the last pass and the last flush stay unset until each has happened once.
// Espera_Max_Evento is taken in seconds: a value of 30 gives a limit of 30000 ms.
service::Saude TFPrincipal::Saude() {
  service::Saude s;
  s.dbZenthora = service::SondaBanco(bancos_.dbZenthora.get(), service::BancoSondado::dbZenthora);
  s.dbBase = service::SondaBanco(bancos_.dbBase.get(), service::BancoSondado::dbBase);
  s.dbSSE = service::SondaBanco(bancos_.dbSSE.get(), service::BancoSondado::dbSSE);
  s.baseAtiva = estado_.BaseAtiva;
  s.inicializado = estado_.Inicializado;
  const std::uint32_t agora = clk::tickCount();
  if (estado_.TickUltimaPassagem) s.msDesdePassagem = clk::ticksBetween(*estado_.TickUltimaPassagem, agora);
  if (estado_.TickUltimaDescarga) s.msDesdeDescarga = clk::ticksBetween(*estado_.TickUltimaDescarga, agora);
  observaEspera();
  s.clientesConectados = link_ ? link_->NumConexoes() : 0;
  s.eventosAguardando = espera_.Aguardando();
  s.msEsperaMaisAntiga = espera_.MsEsperaMaisAntiga(agora);
  s.limiteEsperaMs = static_cast<std::int64_t>(cfg_.Espera_Max_Evento) * 1000;
  return s;
}

void TFPrincipal::observaEspera() {
  // Before the module check the table's name is not known yet.
  if (!estado_.ModuloValido) return;
  // The top of the module's event table is recorded together with the last processed position and
  // the current tick; nothing is recorded when TopoTabelaEventos yields no value.
  const auto topo = service::TopoTabelaEventos(bancos_.dbBase.get(), runtime::TabelaEventos(cfg_.NOME_MR));
  if (topo) espera_.Observa(*topo, estado_.UltimoNumSeqProcessado, clk::tickCount());
}

}  // namespace kvt::server
