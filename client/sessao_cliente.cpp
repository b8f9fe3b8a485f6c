/*
 * Keeps one client session with the server over a single QSslSocket, used with or without TLS. The
 * state goes from Desconectado to Conectando, then to AguardandoLogin when a log-in is required
 * (version 6 and up), then to Conectado. Four single-shot timers drive the session: the wait for
 * an incomplete received document, the pacing of sent documents, the wait for the log-in reply,
 * and reconnection. Received bytes go into textoRecebido_, are cut into documents and validated,
 * then checked for a log-in reply and added to the tree, the text and the log. Text to send is
 * queued in textoEnvio_ and sent one document per tick. Every change is announced through signals,
 * and resetaControles is the single place that puts the session back to disconnected.
 */
#include "client/sessao_cliente.h"

#include <QHostAddress>

#include <exception>

#include "client/documentos_exibidos.h"
#include "client/log_cliente.h"
#include "client/login_cliente.h"
#include "client/tls_cliente.h"
#include "client/validacao.h"
#include "platform/clock/clock.h"
#include "platform/db/db.h"
#include "platform/net/tls_files.h"
#include "platform/text/cp1252.h"
#include "platform/text/ascii_case.h"
#include "platform/text/date_time.h"
#include "platform/text/integer_text.h"
#include "platform/text/trim.h"

namespace kvt::cliente {

using namespace text::literals;

namespace {

const std::string& textoFalhaConexao() { return "Falha !! Não foi possível conectar-se ao KVT!"_cp; }

// Formats the clock as HH:MM:SS with zero padding, for example 9:05:03 as "09:05:03". Eight
// characters and the terminator fit in the 16-byte buffer.
std::string horaAtual() {
  const text::DateTime agora = clk::now();
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", agora.hour, agora.minute, agora.second);
  return b;
}

}  // namespace

// Every timer is single-shot, so each one runs its handler once per start(). Only the reconnection
// interval comes from the configuration.
SessaoCliente::SessaoCliente(ConfiguracaoCliente cfg, std::string programDir, QObject* parent)
    : QObject(parent), cfg_(std::move(cfg)), programDir_(std::move(programDir)) {
  tmrEspera_.setSingleShot(true);
  tmrEspera_.setInterval(kEsperaDocumentoMs);
  tmrEnvio_.setSingleShot(true);
  tmrEnvio_.setInterval(kIntervaloEnvioMs);
  tmrLogin_.setSingleShot(true);
  tmrLogin_.setInterval(kEsperaLoginMs);
  tmrReconexao_.setSingleShot(true);
  tmrReconexao_.setInterval(cfg_.intervaloReconexaoMs());
  // No exception crosses the event loop: a failure inside a handler shows in
  // the standard error box and the client goes on.
  auto guarda = [this](auto&& f) {
    // f is captured by value, so each wrapper owns its own handler. The wrapper takes no
    // arguments, which is why the errorOccurred handler below, which receives the error code,
    // repeats the try/catch by hand.
    return [this, f] {
      try {
        f();
      } catch (const std::exception& e) {
        emit erro("Erro", e.what());
      }
    };
  };
  connect(&tmrEspera_, &QTimer::timeout, this, guarda([this] { tmrEsperaTimer(); }));
  connect(&tmrEnvio_, &QTimer::timeout, this, guarda([this] { tmrEnvioTimer(); }));
  connect(&tmrLogin_, &QTimer::timeout, this, guarda([this] { tmrLoginTimer(); }));
  connect(&tmrReconexao_, &QTimer::timeout, this, guarda([this] { tmrReconexaoTimer(); }));
  // Over TLS the connection is made once the server's certificate verified.
  connect(&socket_, &QTcpSocket::connected, this, guarda([this] {
    // tcpConectado_ lets csKVTPLUSError tell a TLS handshake failure, which happens after TCP
    // connected, from a failure to reach the server at all.
    tcpConectado_ = true;
    if (!tls_) csKVTPLUSConnect();
  }));
  connect(&socket_, &QSslSocket::encrypted, this, guarda([this] { csKVTPLUSConnect(); }));
  // The errors are only stored, and ignoreSslErrors is never called, so Qt aborts the handshake.
  // falhaTls later uses the stored list as the reason.
  connect(&socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& erros) { errosTls_ = erros; });
  connect(&socket_, &QTcpSocket::disconnected, this, guarda([this] { csKVTPLUSDisconnect(); }));
  connect(&socket_, &QTcpSocket::readyRead, this, guarda([this] { SSocketClientRead(); }));
  connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    try {
      csKVTPLUSError(e);
    } catch (const std::exception& ex) {
      emit erro("Erro", ex.what());
    }
  });
  // The database is opened once, at construction. A failure only adds a message, and the session
  // works without it.
  abreBanco();
}

SessaoCliente::~SessaoCliente() {
  // Signals are disconnected before abort(), so the disconnected signal that abort() may emit runs
  // no handler on an object being destroyed.
  socket_.disconnect(this);
  socket_.abort();
}

void SessaoCliente::abreBanco() {
  // An empty database setting means no database is used. When open throws, dbZenthora_ keeps its
  // previous value.
  if (cfg_.dbZenthora.empty()) return;
  try {
    dbZenthora_ = db::Connection::open(cfg_.dbZenthora);
  } catch (const std::exception& e) {
    registraMensagem("Banco dbZenthora indisponível: "_cp + e.what());
  }
}

// ---------------------------------------------------------------- connection

std::string SessaoCliente::captionConectar() const {
  // Any state other than Desconectado, including Conectando and the wait for the log-in, offers
  // Desconectar, so the same button cancels an attempt in progress.
  return estado_ == EstadoConexao::Desconectado ? "&Conectar" : "&Desconectar";
}

void SessaoCliente::btnConnectClick(const std::string& ip, const std::string& porta) {
  // the user's click ends a reconnection in wait, either way
  tmrReconexao_.stop();
  reconectando_ = false;
  if (estado_ != EstadoConexao::Desconectado) {
    desconecta();
    mudaSituacao("Desconectado");
    return;
  }
  // The port is trimmed and must be a number from 1 to 65535. " 8080 " is accepted, while "0",
  // "70000" and "abc" give the status text and the box without any attempt to connect.
  const auto numero = text::tryParseInt(text::trim(porta));
  if (!numero || *numero <= 0 || *numero > 65535) {
    mudaSituacao("Porta inválida: "_cp + porta);
    emit aviso("Aviso", textoFalhaConexao());
    return;
  }
  ip_ = text::trim(ip);
  porta_ = static_cast<quint16>(*numero);
  abreConexao();
}

void SessaoCliente::abreConexao() {
  // TLS is decided, and its configuration built, on every attempt, reconnections included. When
  // the configuration throws, the state stays Desconectado and no attempt is made.
  tls_ = cfg_.UsarTLS;
  tcpConectado_ = false;
  errosTls_.clear();
  if (tls_) {
    try {
      socket_.setSslConfiguration(ConfiguracaoTlsCliente(cfg_, programDir_));
    } catch (const net::TlsError& e) {
      emit aviso("Aviso", "Falha !! TLS não configurado: "_cp + e.what());
      return;
    }
  }
  estado_ = EstadoConexao::Conectando;
  mudaSituacao("Conectando a " + enderecoServidor() + "...");
  emit estadoMudou();
  // ip_ is kept in Windows-1252 and is converted to UTF-8 for Qt's host name.
  const QString host = QString::fromStdString(text::cp1252ToUtf8(ip_));
  if (tls_)
    socket_.connectToHostEncrypted(host, porta_);
  else
    socket_.connectToHost(host, porta_);
}

std::string SessaoCliente::enderecoServidor() const { return ip_ + ":" + std::to_string(porta_); }

void SessaoCliente::mudaSituacao(const std::string& texto) {
  // An unchanged text emits nothing, so listeners only see real changes.
  if (texto == situacao_) return;
  situacao_ = texto;
  emit situacaoMudou();
}

void SessaoCliente::desconecta() {
  // the state goes first, so the socket's own disconnection is not taken for
  // the server's
  resetaControles();
  // Because resetaControles has already set Desconectado, the disconnected signal from abort()
  // reaches csKVTPLUSDisconnect with estavaConectado false, and neither a loss message nor a
  // reconnection follows.
  socket_.abort();
}

void SessaoCliente::resetaControles() {
  // tmrReconexao_ is not stopped here: scheduling a reconnection is left to the callers, and the
  // click and the reconnection tick stop it themselves.
  tmrEspera_.stop();
  tmrEnvio_.stop();
  tmrLogin_.stop();
  loginAguardado_.reset();
  textoEnvio_.limpa();
  // estadoMudou fires only when something was actually reset, so calling this repeatedly emits at
  // most once.
  const bool mudou = estado_ != EstadoConexao::Desconectado || envioHabilitado_ || loginVisivel_ || !lb_login_.empty();
  estado_ = EstadoConexao::Desconectado;
  envioHabilitado_ = false;
  loginVisivel_ = false;
  lb_login_.clear();
  if (mudou) emit estadoMudou();
}

// Reached on connected for a plain connection, and on encrypted over TLS. reconectando_ is cleared
// first, so that a later failure is treated as a loss and not as a failed retry.
void SessaoCliente::csKVTPLUSConnect() {
  const bool reconexao = reconectando_;
  reconectando_ = false;
  if (reconexao) registraMensagem("Reconectado ao KVT " + enderecoServidor());
  // Without a required log-in, or below version 6, sending is enabled at once and no log-in is
  // asked for.
  if (!cfg_.exigeLogin() || cfg_.VersaoKVT < 6) {
    estado_ = EstadoConexao::Conectado;
    envioHabilitado_ = true;
    mudaSituacao("Conectado a " + enderecoServidor());
    emit estadoMudou();
    return;
  }
  estado_ = EstadoConexao::AguardandoLogin;
  loginVisivel_ = true;
  mudaSituacao("Conectado a " + enderecoServidor() + "; aguardando o login");
  emit estadoMudou();
  // after a reconnection the log-in accepted before goes again by itself
  if (reconexao && aceito_) {
    const Credenciais c = *aceito_;
    enviaLogin(c.operador, c.senha, c.enviarUltimo);
    return;
  }
  // Asks the user for the log-in through pedeLogin.
  btnLoginClick();
}

void SessaoCliente::csKVTPLUSDisconnect() {
  // After our own desconecta, the state is already Desconectado, so this only resets and returns.
  const bool estavaConectado = estado_ != EstadoConexao::Desconectado;
  resetaControles();
  socket_.abort();
  if (!estavaConectado) return;
  perdeConexao("encerrada pelo KVT");
  emit conexaoEncerrada();
}

void SessaoCliente::csKVTPLUSError(QAbstractSocket::SocketError e) {
  // Before the TLS handshake completed nothing is connected yet: the server's
  // certificate was refused here, or ours there.
  if (tls_ && estado_ == EstadoConexao::Conectando && tcpConectado_) {
    falhaTls();
    return;
  }
  // The server closing the connection is a disconnection, not a failure.
  if (e == QAbstractSocket::RemoteHostClosedError) {
    csKVTPLUSDisconnect();
    return;
  }
  // The state and the error text are read before resetaControles and abort() change them.
  const bool estavaConectado = conectado();
  const bool reconexao = reconectando_;
  const std::string detalhe = text::utf8ToCp1252(socket_.errorString().toStdString());
  resetaControles();
  socket_.abort();
  if (estavaConectado) {
    perdeConexao(detalhe);
  } else if (reconexao) {
    // a failed attempt of the reconnection waits for the next, without a box
    registraMensagem("Falha ao reconectar ao KVT " + enderecoServidor() + ": " + detalhe, true);
    tmrReconexao_.start();
    mudaSituacao("Sem conexão com o KVT "_cp + enderecoServidor() + "; nova tentativa em " +
                 std::to_string(tmrReconexao_.interval() / 1000) + " s");
    return;
  } else {
    // A first attempt that fails, with no reconnection under way, ends with only the status text
    // and the box, with no retry.
    mudaSituacao("Falha ao conectar a " + enderecoServidor() + ": " + detalhe);
  }
  emit aviso("Aviso", textoFalhaConexao());
}

void SessaoCliente::falhaTls() {
  // The stored sslErrors give the precise reason when there are any. Otherwise a refusal on the
  // server's side leaves only the socket's error text. No reconnection is scheduled after a TLS
  // failure.
  const std::string motivo = !errosTls_.isEmpty() ? MotivoTls(errosTls_)
                                                  : text::utf8ToCp1252(socket_.errorString().toStdString());
  resetaControles();
  socket_.abort();
  emit aviso("Aviso", "Falha !! Conexão segura com o KVT recusada: "_cp + motivo);
}

void SessaoCliente::perdeConexao(const std::string& motivo) {
  const std::string texto = "Conexão com o KVT "_cp + enderecoServidor() + " perdida às "_cp + horaAtual() + " (" +
                            motivo + ")";
  registraMensagem(texto, true);
  // Reconnection happens only when the configuration allows it. The delay is shown in whole
  // seconds by integer division: 5000 ms gives "5 s", and 1500 ms gives "1 s".
  if (cfg_.reconectaSozinho()) {
    tmrReconexao_.start();
    mudaSituacao(texto + "; reconectando em " + std::to_string(tmrReconexao_.interval() / 1000) + " s");
  } else {
    mudaSituacao(texto);
  }
  emit conexaoPerdida();
}

void SessaoCliente::tmrReconexaoTimer() {
  tmrReconexao_.stop();
  // If the user connected in the meantime, the tick does nothing. reconectando_ marks the attempt,
  // so that a failure schedules the next try and a success logs in again by itself.
  if (estado_ != EstadoConexao::Desconectado) return;
  reconectando_ = true;
  abreConexao();
}

// ------------------------------------------------------------------- log-in

void SessaoCliente::btnLoginClick() {
  if (!conectado()) {
    emit aviso("Aviso", "Falha !! O cliente não está conectado ao KVTPLUS!"_cp);
    return;
  }
  emit pedeLogin();
}

bool SessaoCliente::enviaLogin(const std::string& operador, const std::string& senha, bool enviarUltimo) {
  if (!conectado()) {
    emit aviso("Aviso", "Falha !! O cliente não está conectado ao KVTPLUS!"_cp);
    return false;
  }
  // An empty operator or password returns false without any box, and nothing is sent.
  if (operador.empty() || senha.empty()) return false;
  escreve(DocumentoLogin(operador, senha, enviarUltimo, cfg_.ULTIMO_NUM_SEQ_PROCESSADO,
                         text::dateTimeToStr(clk::now())));
  // enviado_ holds the credentials only until they are accepted. verificaLogin copies them to
  // aceito_ on success, and only aceito_ is reused on reconnection.
  enviado_ = Credenciais{operador, senha, enviarUltimo};
  loginAguardado_ = operador;
  // loginAguardado_ holds the operator that a reply must match. tmrLogin_ limits the wait to
  // kEsperaLoginMs.
  tmrLogin_.start();
  mudaSituacao("Conectado a " + enderecoServidor() + "; login de " + operador + " enviado, aguardando a resposta");
  return true;
}

void SessaoCliente::tmrLoginTimer() {
  tmrLogin_.stop();
  // A reply that arrived in time has already reset loginAguardado_, so a late tick does nothing.
  if (!loginAguardado_) return;
  const std::string texto = TextoLoginSemResposta(*loginAguardado_, kEsperaLoginMs / 1000);
  loginAguardado_.reset();
  registraMensagem(texto, true);
  mudaSituacao(texto);
  emit loginRecusado(texto);
}

void SessaoCliente::verificaLogin(const xml::Document& documento) {
  const VerificacaoLogin v = VerificaRespostaLogin(documento.root());
  // Every valid received document passes here. The last tele-event number is kept even when the
  // document is not a log-in reply.
  if (v.ultimoTeleEvento) {
    cfg_.ULTIMO_NUM_SEQ_PROCESSADO = *v.ultimoTeleEvento;
    emit contadoresMudaram();
  }
  if (!v.respostaLogin) return;
  if (!RespostaDoProprioLogin(v, loginAguardado_)) {
    // the log-in of another connection (the server tells every connection)
    registraMensagem("Resposta de login de outra conexão ignorada (Operador ["_cp + v.nomeOperador + "])");
    return;
  }
  const std::string login = *loginAguardado_;
  loginAguardado_.reset();
  tmrLogin_.stop();
  if (!v.logado) {
    const std::string texto = TextoLoginRecusado(login, v.stsLogin.value_or(-1));
    registraMensagem(texto, true);
    mudaSituacao(texto);
    emit loginRecusado(texto);
    return;
  }
  aceito_ = enviado_;
  // When sending is already enabled, only aceito_ changes. The state, the label and the logado
  // signal stay as they were.
  if (envioHabilitado_) return;
  lb_login_ = "Operador [" + v.nomeOperador + "]";
  envioHabilitado_ = true;
  loginVisivel_ = false;
  estado_ = EstadoConexao::Conectado;
  mudaSituacao("Conectado a " + enderecoServidor() + "; " + lb_login_);
  emit estadoMudou();
  emit logado();
}

// ------------------------------------------------------------------ sending

void SessaoCliente::escreve(const std::string& bytes) {
  // The bytes go into the socket's buffer, and the count returned by write is not checked.
  socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void SessaoCliente::enviaTexto(const std::string& texto) {
  textoEnvio_.acrescenta(texto);
  // When the timer is idle, the first document goes out at once. Later documents wait for the
  // tick, one every kIntervaloEnvioMs.
  if (!tmrEnvio_.isActive()) tmrEnvioTimer();
}

void SessaoCliente::tmrEnvioTimer() {
  tmrEnvio_.stop();
  const PedacoEnvio p = textoEnvio_.proximo();
  switch (p.tipo) {
    case PedacoEnvio::Tipo::Fim:
      return;
    // An incomplete piece is validated only to list its errors. Nothing is sent, and the queue
    // stops, because the return skips the restart.
    case PedacoEnvio::Tipo::Incompleto:
      Valida(p.texto, kOrigemLocal);
      emit erro("Aviso XML com erros !", p.restante);
      return;
    case PedacoEnvio::Tipo::Documento: {
      xml::Document doc;
      if (Valida(p.texto, kOrigemLocal, &doc)) {
        AdicionaNaArvore(doc);
        // The declaration and CRLF go before the document, but bytesEnviados_ counts only the
        // document text.
        escreve(std::string(kDeclaracaoEnvio) + "\r\n" + p.texto + "\r\n");
        ++numXMLEnviados_;
        bytesEnviados_ += static_cast<std::int64_t>(p.texto.size());
        emit contadoresMudaram();
        emit documentoEnviado(p.texto);
      } else {
        // An invalid document is skipped, and the break still lets the next document be sent on
        // the next tick.
        emit erro("Aviso XML com erros !", p.restante);
      }
      break;
    }
  }
  if (textoEnvio_.temDocumento()) tmrEnvio_.start();
}

// Sends at once, outside the queue and its timer, and without the declaration. The error box shows
// at most the first 400 characters.
bool SessaoCliente::enviaDocumentoDireto(const std::string& documento) {
  xml::Document doc;
  if (!Valida(documento, kOrigemLocal, &doc)) {
    emit erro("Aviso XML com erros !", documento.substr(0, 400));
    return false;
  }
  AdicionaNaArvore(doc);
  escreve(documento + "\r\n");
  ++numXMLEnviados_;
  bytesEnviados_ += static_cast<std::int64_t>(documento.size());
  emit contadoresMudaram();
  emit documentoEnviado(documento);
  return true;
}

// ---------------------------------------------------------------- reception

void SessaoCliente::SSocketClientRead() {
  const QByteArray bytes = socket_.readAll();
  RecebeBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SessaoCliente::RecebeBytes(std::string_view bytes) {
  textoRecebido_.acrescenta(bytes);
  // Whitespace-only input can leave the buffer empty; nothing to do then.
  if (textoRecebido_.vazio()) return;
  if (!textoRecebido_.temDocumentoCompleto()) {
    // an incomplete document waits for the next read, at most ~10 s per wait
    if (!tmrEspera_.isActive()) tmrEspera_.start();
    return;
  }
  tmrEspera_.stop();
  for (const DocumentoRecebido& d : textoRecebido_.cortaDocumentos()) trataDocumentoRecebido(d);
}

void SessaoCliente::tmrEsperaTimer() {
  tmrEspera_.stop();
  // Takes whatever documents are complete. Anything still lacking a closing tag stays in
  // textoRecebido_.
  for (const DocumentoRecebido& d : textoRecebido_.cortaDocumentos()) trataDocumentoRecebido(d);
}

void SessaoCliente::trataDocumentoRecebido(const DocumentoRecebido& d) {
  const std::string origem = text::utf8ToCp1252(socket_.peerAddress().toString().toStdString());
  xml::Document doc;
  // The original-case bytes are handed to Valida for display, while the check runs on the lowered
  // text.
  const bool valido = Valida(d.texto, origem, &doc, &d.original);
  const char* separador = kSeparadorErro;
  if (valido) {
    verificaLogin(doc);
    AdicionaNaArvore(doc);
    taxa_.registra(clk::tickCount());
    ++numXMLRecebidos_;
    bytesRecebidos_ += static_cast<std::int64_t>(d.texto.size());
    separador = kSeparadorValido;
    emit contadoresMudaram();
  }
  // Invalid documents still reach the text and the log, marked with the error separator. The text
  // gets the separator after the document, and the log gets it before.
  acrescentaTexto(d.texto + separador);
  gravaLog(separador + d.texto);
  emit documentoRecebido(d, valido);
}

// ------------------------------------------------------------------ display

bool SessaoCliente::Valida(const std::string& documento, const std::string& origem, xml::Document* saida,
                          const std::string* original) {
  // The message list is cleared only once it holds more than kMaxLinhasMensagens lines, before
  // this document's lines are added.
  if (lberro_.size() > kMaxLinhasMensagens) {
    lberro_.clear();
    lberroInfo_.clear();
    emit mensagensLimpas();
  }
  Validacao v = ValidaXML(documento, origem);
  DocumentoExibido exibido;
  // Anything whose origin is not the local marker, compared without regard to case, counts as
  // received. Only received documents can stand out as server errors.
  exibido.recebido = !text::equalsIgnoreCase(origem, kOrigemLocal);
  exibido.valido = v.valido;
  exibido.texto = original ? *original : documento;
  if (v.valido) ResumeDocumento(v.documento.root(), exibido);
  const bool erroServidor = exibido.recebido && exibido.erroServidor();
  const std::string msgErro = exibido.msgErro;
  // The id returned links every message line to this document.
  const std::int64_t id = documentos_.adiciona(std::move(exibido));
  for (const std::string& linha : v.mensagens) acrescentaMensagem(linha, id, erroServidor);
  // the server's error reply stands out with its own words
  if (erroServidor) acrescentaMensagem("Erro do KVT (-40): " + msgErro, id, true);
  if (saida && v.valido) *saida = std::move(v.documento);
  return v.valido;
}

void SessaoCliente::AdicionaNaArvore(const xml::Document& documento) {
  NoArvore& no = arvore_.adiciona(documento.root());
  // the document validated just before is this one
  if (!documentos_.todos().empty()) no.documento = documentos_.todos().back().id;
  emit noAcrescentado(no);
  // The node is announced first and the tree is cleared afterwards, so a view sees the last node
  // before the clear.
  if (arvore_.numNos() > ArvoreXML::kMaxNos) {
    arvore_.limpa();
    emit arvoreLimpa();
  }
  // The received text is kept below kMaxCaracteresTexto the same way, by clearing it whole.
  if (reXMLRec_.size() > kMaxCaracteresTexto) {
    reXMLRec_.clear();
    emit textoLimpo();
  }
}

void SessaoCliente::acrescentaMensagem(const std::string& linha, std::int64_t documento, bool destaque) {
  lberro_.push_back(linha);
  lberroInfo_.push_back({documento, destaque});
  emit mensagemAcrescentada(linha, documento, destaque);
}

void SessaoCliente::registraMensagem(const std::string& linha, bool destaque) {
  // Uses the same limit as Valida. The line is attached to no document.
  if (lberro_.size() > kMaxLinhasMensagens) {
    lberro_.clear();
    lberroInfo_.clear();
    emit mensagensLimpas();
  }
  acrescentaMensagem(linha, kSemDocumento, destaque);
}

void SessaoCliente::acrescentaTexto(const std::string& texto) {
  reXMLRec_ += texto;
  emit textoAcrescentado(texto);
}

void SessaoCliente::gravaLog(const std::string& texto) {
  // Logging depends on the configuration, and the file lives in the program's folder with the size
  // limit Tam_Max_Arq_Log.
  if (!cfg_.gravaLog()) return;
  GravaLogCliente(programDir_ + "/" + kArquivoLog, cfg_.Tam_Max_Arq_Log, texto);
}

// Clears the display data and the counters only. The connection, the pending text and the
// configured sequence number stay as they are.
void SessaoCliente::btn_LimparClick() {
  arvore_.limpa();
  reXMLRec_.clear();
  lberro_.clear();
  lberroInfo_.clear();
  documentos_.limpa();
  taxa_.limpa();
  numXMLRecebidos_ = numXMLEnviados_ = bytesRecebidos_ = bytesEnviados_ = 0;
  emit arvoreLimpa();
  emit textoLimpo();
  emit mensagensLimpas();
  emit contadoresMudaram();
}

}  // namespace kvt::cliente
