/*
 * Builds the main window around a SessaoCliente and a SimuladorTeleCmd. The constructor reads the
 * configuration from the INI file into the session, lays out the connection, status, filter,
 * display and composer areas, and wires the session's signals to the view and the buttons to the
 * session. FormCreate copies the configuration into the fields once every widget exists, and it
 * may connect at once. FormClose copies the fields back, writes the INI file and disconnects.
 * Message boxes and the log-in dialog open with open() rather than exec(), so the event loop keeps
 * running while they are shown.
 */
#include "client/janela_principal.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "client/janela_login.h"
#include "client/texto_qt.h"
#include "platform/clock/clock.h"
#include "platform/text/date_time.h"

namespace kvt::cliente {

namespace {

QLabel* rotulo(const char* utf8, QWidget* pai) { return new QLabel(QString::fromUtf8(utf8), pai); }

template <typename W>
W* nomeado(W* w, const char* nome) {
  w->setObjectName(nome);
  return w;
}

// The size the window opens with when the screen allows it.
constexpr QSize kTamanhoConfortavel(1280, 860);

}  // namespace

// ini_ is built from programDir_, which is declared before it and so is already set. The mont*
// calls must run before the connects below, because they create the widgets (reXMLRec, lberro,
// trvDadosXML, the buttons) that those connections use.
JanelaPrincipal::JanelaPrincipal(std::string programDir, QWidget* parent)
    : QMainWindow(parent), programDir_(std::move(programDir)), ini_(programDir_ + "/" + kArquivoIni) {
  setObjectName("frmPrincipal");
  setWindowTitle(QString::fromUtf8("Cliente de Testes para o KVTPLUS - Versão 4.6"));
  // The session starts from the configuration read from ini_. FormCreate later shows that
  // configuration in the fields.
  sessao_ = std::make_unique<SessaoCliente>(LeConfiguracao(ini_), programDir_);

  auto* central = new QWidget(this);
  auto* tudo = new QVBoxLayout(central);
  auto* topo = new QHBoxLayout;
  topo->addWidget(montaConexao(), 3);
  topo->addWidget(montaStatus(), 2);
  tudo->addLayout(topo);
  tudo->addWidget(montaFiltro());
  // what arrives above, what is composed below; the user moves the border
  auto* divisor = nomeado(new QSplitter(Qt::Vertical, central), "divisorPrincipal");
  divisor->setChildrenCollapsible(false);
  divisor->addWidget(montaExibicao());
  divisor->addWidget(montaEnvio());
  divisor->setStretchFactor(0, 1);
  divisor->setStretchFactor(1, 1);
  // more of the height to what arrives; the composer keeps what it needs
  divisor->setSizes({5500, 4500});
  tudo->addWidget(divisor, 1);
  setCentralWidget(central);
  lbSituacao = nomeado(new QLabel(this), "lbSituacao");
  statusBar()->addWidget(lbSituacao, 1);

  SessaoCliente* s = sessao_.get();
  connect(s, &SessaoCliente::estadoMudou, this, [this] { atualizaEstado(); });
  connect(s, &SessaoCliente::contadoresMudaram, this, [this] { atualizaContadores(); });
  connect(s, &SessaoCliente::textoAcrescentado, this, [this](const std::string& t) { acrescentaTexto(t); });
  // The clear signals go straight to the widgets' own clear slots, and the session keeps its own
  // copies.
  connect(s, &SessaoCliente::textoLimpo, reXMLRec, &QPlainTextEdit::clear);
  // Each message line carries the id of its document and a highlight flag. The filter and the red
  // colour use them.
  connect(s, &SessaoCliente::mensagemAcrescentada, this,
          [this](const std::string& l, std::int64_t documento, bool destaque) {
            acrescentaMensagem(l, documento, destaque);
          });
  connect(s, &SessaoCliente::mensagensLimpas, lberro, &QListWidget::clear);
  connect(s, &SessaoCliente::situacaoMudou, this, [this] { lbSituacao->setText(qs(sessao_->situacao())); });
  connect(s, &SessaoCliente::noAcrescentado, this, [this](const NoArvore& no) { acrescentaNo(no); });
  connect(s, &SessaoCliente::arvoreLimpa, trvDadosXML, &QTreeWidget::clear);
  connect(s, &SessaoCliente::aviso, this,
          [this](const std::string& titulo, const std::string& texto) { mostraCaixa(false, titulo, texto); });
  connect(s, &SessaoCliente::erro, this,
          [this](const std::string& titulo, const std::string& texto) { mostraCaixa(true, titulo, texto); });
  // The session asks for credentials. abreLogin opens at most one log-in window.
  connect(s, &SessaoCliente::pedeLogin, this, [this] { abreLogin(); });

  connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
  connect(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
  connect(btn_Limpar, &QPushButton::clicked, this, [this] { btn_LimparClick(); });
  connect(btnEnviar, &QPushButton::clicked, this, [this] { btnEnviarClick(); });
  connect(btnIniciarSimulacao, &QPushButton::clicked, this, [this] { btnIniciarSimulacaoClick(); });
  connect(PG_Comandos, &PainelComandos::erro, this,
          [this](const std::string& titulo, const std::string& texto) { mostraCaixa(true, titulo, texto); });
  // The simulator reads Origem, Destino and IdTerminal through this callback each time it needs
  // them, so edits made while it runs are picked up. sessao_ is declared before simulador_, so the
  // simulator is destroyed first while the session it refers to still exists.
  simulador_ = std::make_unique<SimuladorTeleCmd>(*sessao_, [this] {
    return SimuladorTeleCmd::Campos{cp(edOrigem->text()), cp(edDestino->text()), cp(edidterminal->text())};
  });
  // A simulator state change also refreshes the buttons, because Enviar is disabled and Iniciar
  // reads "Parar" while it runs.
  connect(simulador_.get(), &SimuladorTeleCmd::estadoMudou, this, [this] { atualizaEstado(); });
  connect(simulador_.get(), &SimuladorTeleCmd::mediaMudou, this,
          [this] { lbMediaTeleCmd->setText(qs(simulador_->lbMediaTeleCmd())); });

  // One tick a second, matching one bar a second in the chart.
  tmrGrafico_.setInterval(1000);
  connect(&tmrGrafico_, &QTimer::timeout, this, [this] { tmrGraficoTimer(); });
  tmrGrafico_.start();

  // FormCreate runs after all connections exist, so an auto-connect it starts already reports
  // through them. The resize comes last so that minimumSizeHint reflects the finished layout.
  FormCreate();
  resize(tamanhoPadrao());
}

JanelaPrincipal::~JanelaPrincipal() = default;

// Caps the comfortable size at the screen's free area, but never goes below the layout's minimum.
// With a free area of 1024x768 and a minimum of 900x600, the result is 1024x768. With a minimum of
// 1100x600, it is 1100x768. Without a screen, the comfortable size is used as it is.
QSize JanelaPrincipal::tamanhoPadrao() const {
  const QSize minimo = minimumSizeHint();
  const QScreen* tela = screen();
  const QSize livre = tela ? tela->availableGeometry().size() : kTamanhoConfortavel;
  return {std::max(minimo.width(), std::min(kTamanhoConfortavel.width(), livre.width())),
          std::max(minimo.height(), std::min(kTamanhoConfortavel.height(), livre.height()))};
}

// Lays out the composer's tabs on top and, under them, a row with the Send button and the
// simulator group. The simulator group takes the row's spare width.
QWidget* JanelaPrincipal::montaEnvio() {
  auto* caixa = new QWidget(this);
  PG_Comandos = new PainelComandos(caixa);
  btnEnviar = nomeado(new QPushButton("Enviar para o KVTPLUS", caixa), "btnEnviar");
  auto* simulador = nomeado(new QGroupBox(" Simulador de Telecomandos ", caixa), "gbSimulador");
  // The interval is in milliseconds and starts at 1000. The simulator parses the text when Iniciar
  // is pressed.
  edIntervalo = nomeado(new QLineEdit("1000", simulador), "edIntervalo");
  edIntervalo->setMaximumWidth(80);
  chkMultiplosVeiculos = nomeado(
      new QCheckBox(QString::fromUtf8("Simular para todos os veículos da Central"), simulador), "chkMultiplosVeiculos");
  btnIniciarSimulacao = nomeado(new QPushButton("&Iniciar", simulador), "btnIniciarSimulacao");
  lbMediaTeleCmd = nomeado(new QLabel(simulador), "lbMediaTeleCmd");
  lbMediaTeleCmd->setMinimumWidth(60);
  edIntervalo->setMinimumWidth(edIntervalo->fontMetrics().horizontalAdvance("999999") + 16);
  auto* ls = new QHBoxLayout(simulador);
  ls->addWidget(rotulo("Intervalo entre TeleCmd em mili segundos", simulador));
  ls->addWidget(edIntervalo);
  ls->addWidget(btnIniciarSimulacao);
  ls->addWidget(chkMultiplosVeiculos);
  ls->addSpacing(12);
  ls->addWidget(rotulo("Media TeleComandos Enviado por Minuto", simulador));
  ls->addWidget(lbMediaTeleCmd);
  ls->addStretch();

  // the tabs take the whole width, so that every one of them shows whole
  PG_Comandos->tabBar()->setUsesScrollButtons(false);
  PG_Comandos->tabBar()->setElideMode(Qt::ElideNone);
  // The Send button is one and a half times its natural height. A sizeHint height of 24 gives 36
  // in integer arithmetic.
  btnEnviar->setMinimumHeight(btnEnviar->sizeHint().height() * 3 / 2);
  auto* linha = new QHBoxLayout;
  linha->addWidget(btnEnviar);
  linha->addWidget(simulador, 1);
  auto* l = new QVBoxLayout(caixa);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(PG_Comandos, 1);
  l->addLayout(linha);
  return caixa;
}

// A four-row grid: address, port and buttons; auto-connect and the log-in label; the telecommand
// fields Origem, Destino and IdTerminal; the TLS check box and the three PEM paths.
QWidget* JanelaPrincipal::montaConexao() {
  auto* g = nomeado(new QGroupBox(QString::fromUtf8(" Conexão "), this), "gbConexao");
  edIP = nomeado(new QLineEdit(g), "edIP");
  edPorta = nomeado(new QLineEdit(g), "edPorta");
  edPorta->setMaximumWidth(70);
  btnConnect = nomeado(new QPushButton("&Conectar", g), "btnConnect");
  chkAutoConnect = nomeado(new QCheckBox("Conectar ao iniciar", g), "chkAutoConnect");
  chkTLS = nomeado(new QCheckBox("TLS", g), "chkTLS");
  edCA = nomeado(new QLineEdit(g), "edCA");
  edCA->setPlaceholderText(QString::fromUtf8("autoridade (CA) PEM; vazio: as do sistema"));
  edCertificado = nomeado(new QLineEdit(g), "edCertificado");
  edCertificado->setPlaceholderText(QString::fromUtf8("certificado de cliente PEM (opcional)"));
  edChave = nomeado(new QLineEdit(g), "edChave");
  edChave->setPlaceholderText(QString::fromUtf8("chave do certificado PEM"));
  btnLogin = nomeado(new QPushButton("&Login", g), "btnLogin");
  lb_login = nomeado(new QLabel(g), "lb_login");
  edOrigem = nomeado(new QLineEdit(g), "edOrigem");
  edDestino = nomeado(new QLineEdit(g), "edDestino");
  edidterminal = nomeado(new QLineEdit(g), "edidterminal");
  // IdTerminal is limited to six characters typed.
  edidterminal->setMaxLength(6);
  edidterminal->setMaximumWidth(90);

  auto* l = new QGridLayout(g);
  l->addWidget(rotulo("IP do KVT:", g), 0, 0);
  l->addWidget(edIP, 0, 1);
  l->addWidget(rotulo("Porta:", g), 0, 2);
  l->addWidget(edPorta, 0, 3);
  l->addWidget(btnConnect, 0, 4);
  l->addWidget(btnLogin, 0, 5);
  l->addWidget(chkAutoConnect, 1, 1);
  l->addWidget(lb_login, 1, 2, 1, 4);
  l->addWidget(rotulo("Origem:", g), 2, 0);
  l->addWidget(edOrigem, 2, 1);
  l->addWidget(rotulo("Destino:", g), 2, 2);
  l->addWidget(edDestino, 2, 3);
  l->addWidget(rotulo("IdTerminal:", g), 2, 4);
  l->addWidget(edidterminal, 2, 5);
  l->addWidget(chkTLS, 3, 0);
  l->addWidget(edCA, 3, 1);
  l->addWidget(rotulo("Certificado:", g), 3, 2);
  l->addWidget(edCertificado, 3, 3);
  l->addWidget(rotulo("Chave:", g), 3, 4);
  l->addWidget(edChave, 3, 5);
  return g;
}

QWidget* JanelaPrincipal::montaStatus() {
  auto* g = nomeado(new QGroupBox(QString::fromUtf8(" Status de comunicação "), this), "gbStatus");
  lbNumXMLRec = nomeado(new QLabel(g), "lbNumXMLRec");
  lbBytes_Recebidos = nomeado(new QLabel(g), "lbBytes_Recebidos");
  lbNumXMLEnv = nomeado(new QLabel(g), "lbNumXMLEnv");
  lbBytes_Enviados = nomeado(new QLabel(g), "lbBytes_Enviados");
  lbUltEvtProc = nomeado(new QLabel(g), "lbUltEvtProc");
  // room for large counts from the start: the group does not widen under a load run
  for (QLabel* n : {lbNumXMLRec, lbBytes_Recebidos, lbNumXMLEnv, lbBytes_Enviados, lbUltEvtProc})
    n->setMinimumWidth(n->fontMetrics().horizontalAdvance("9999999999"));
  auto* l = new QGridLayout(g);
  l->addWidget(rotulo("XML recebidos:", g), 0, 0);
  l->addWidget(lbNumXMLRec, 0, 1);
  l->addWidget(rotulo("Bytes recebidos:", g), 0, 2);
  l->addWidget(lbBytes_Recebidos, 0, 3);
  l->addWidget(rotulo("XML enviados:", g), 1, 0);
  l->addWidget(lbNumXMLEnv, 1, 1);
  l->addWidget(rotulo("Bytes enviados:", g), 1, 2);
  l->addWidget(lbBytes_Enviados, 1, 3);
  l->addWidget(rotulo("Último teleevento processado:", g), 2, 0, 1, 2);
  l->addWidget(lbUltEvtProc, 2, 2);
  // the live chart beside the counters, to watch a load run
  graficoTaxa = new GraficoTaxa(g);
  graficoTaxa->setToolTip(QString::fromUtf8("Documentos recebidos por segundo no último minuto"));
  l->addWidget(rotulo("Recebidos/s:", g), 0, 4);
  l->addWidget(graficoTaxa, 1, 4, 2, 1);
  l->setColumnStretch(4, 1);
  return g;
}

// Fills the fields from the configuration and prepares the composer with the import folder and the
// KVT version. It then replays the message lines the session already holds, so lines recorded
// before the connections existed still appear.
void JanelaPrincipal::FormCreate() {
  const ConfiguracaoCliente& c = sessao_->configuracao();
  edIP->setText(qs(c.IP));
  edPorta->setText(qs(c.Porta));
  edOrigem->setText(qs(c.Origem));
  edDestino->setText(qs(c.Destino));
  edidterminal->setText(qs(c.IdTerminal));
  chkAutoConnect->setChecked(c.AutoConectar);
  chkTLS->setChecked(c.UsarTLS);
  edCA->setText(qs(c.ArquivoCA));
  edCertificado->setText(qs(c.ArquivoCertificado));
  edChave->setText(qs(c.ArquivoChave));
  PG_Comandos->prepara(c.DiretorioImportacao, c.VersaoKVT);
  // Below version 6, atualizaEstado keeps the Login button hidden whatever the session says.
  versaoAntiga_ = c.VersaoKVT < 6;
  // lberroInfo is read at the same index as lberro, so the two lists are expected to have the same
  // length.
  for (std::size_t i = 0; i < sessao_->lberro().size(); ++i)
    acrescentaMensagem(sessao_->lberro()[i], sessao_->lberroInfo()[i].documento, sessao_->lberroInfo()[i].destaque);
  lbSituacao->setText(qs(sessao_->situacao()));
  atualizaContadores();
  atualizaEstado();
  // Auto-connect goes through btnConnectClick so that the TLS fields are copied into the
  // configuration first.
  if (c.AutoConectar) btnConnectClick();
}

void JanelaPrincipal::atualizaEstado() {
  const SessaoCliente& s = *sessao_;
  btnConnect->setText(qs(s.captionConectar()));
  // The session's choice of showing the log-in button is overridden for old server versions.
  btnLogin->setVisible(s.loginVisivel() && !versaoAntiga_);
  lb_login->setText(qs(s.lb_login()));
  const bool simulando = simulador_ && simulador_->rodando();
  // Manual sending is blocked while the simulator runs. Iniciar stays enabled whenever sending is
  // allowed, so it can act as "Parar".
  btnEnviar->setEnabled(s.envioHabilitado() && !simulando);
  btnIniciarSimulacao->setEnabled(s.envioHabilitado());
  btnIniciarSimulacao->setText(simulando ? "&Parar" : "&Iniciar");
}

void JanelaPrincipal::atualizaContadores() {
  const SessaoCliente& s = *sessao_;
  lbNumXMLRec->setText(QString::number(s.NumXMLRecebidos()));
  lbBytes_Recebidos->setText(QString::number(s.BytesRecebidos()));
  lbNumXMLEnv->setText(QString::number(s.NumXMLEnviados()));
  lbBytes_Enviados->setText(QString::number(s.BytesEnviados()));
  lbUltEvtProc->setText(QString::number(s.UltimoTeleEventoProcessado()));
}

void JanelaPrincipal::mostraCaixa(bool erro, const std::string& titulo, const std::string& texto) {
  // Not exec(): the box is modal to the window but the event loop keeps
  // serving the socket and the timers.
  auto* caixa = new CaixaMensagem(erro ? CaixaMensagem::Tipo::Erro : CaixaMensagem::Tipo::Aviso, qs(titulo),
                                  qs(texto), this);
  // The box deletes itself when closed, so nothing here needs to keep a pointer to it.
  caixa->setAttribute(Qt::WA_DeleteOnClose);
  caixa->open();
}

void JanelaPrincipal::btnConnectClick() {
  // The session connects with the TLS settings currently on screen, not the ones read at start.
  copiaTls();
  sessao_->btnConnectClick(cp(edIP->text()), cp(edPorta->text()));
}

void JanelaPrincipal::copiaTls() {
  ConfiguracaoCliente& c = sessao_->configuracao();
  c.UsarTLS = chkTLS->isChecked();
  c.ArquivoCA = cp(edCA->text());
  c.ArquivoCertificado = cp(edCertificado->text());
  c.ArquivoChave = cp(edChave->text());
}

void JanelaPrincipal::btnLoginClick() { sessao_->btnLoginClick(); }

void JanelaPrincipal::abreLogin() {
  // While a log-in window is open, further log-in requests are ignored.
  if (frmLogin_) return;
  frmLogin_ = new TfrmLogin(this);
  frmLogin_->setAttribute(Qt::WA_DeleteOnClose);
  // Only "&Enviar" sends: "&Cancela", Escape and the title bar's close
  // cancel the log-in.
  connect(frmLogin_, &QDialog::finished, this, [this](int resultado) {
    TfrmLogin* f = frmLogin_;
    // frmLogin_ is cleared first, so a later request can open a new window whatever the result.
    frmLogin_ = nullptr;
    if (resultado != QDialog::Accepted) return;
    const std::string operador = cp(f->edOperador->text());
    const std::string senha = cp(f->edSenha->text());
    // An empty operator or an empty password sends nothing, even when the dialog was accepted.
    if (!operador.empty() && !senha.empty())
      sessao_->enviaLogin(operador, senha, f->chkUltimoTeleventoProcessado->isChecked());
  });
  frmLogin_->open();
}

void JanelaPrincipal::btn_LimparClick() { sessao_->btn_LimparClick(); }

void JanelaPrincipal::btnEnviarClick() {
  // The active tab supplies the fields, and the connection group's Origem, Destino and IdTerminal
  // replace whatever the tab holds for them.
  CamposComposicao c = PG_Comandos->campos();
  c.Origem = cp(edOrigem->text());
  c.Destino = cp(edDestino->text());
  c.IdTerminal = cp(edidterminal->text());
  try {
    // the generator is seeded afresh at every click
    const Composicao composto =
        ComporTelecomando(PG_Comandos->abaAtual(), c, AleatorioSemeado(), text::dateTimeToStr(clk::now()));
    // A warning from the composition is shown instead of sending. An exception from composing or
    // sending ends in an error box.
    if (composto.aviso) {
      mostraCaixa(false, "Aviso", *composto.aviso);
      return;
    }
    sessao_->enviaTexto(composto.texto);
  } catch (const std::exception& e) {
    mostraCaixa(true, "KVTClient", e.what());
  }
}

void JanelaPrincipal::btnIniciarSimulacaoClick() {
  try {
    simulador_->btnIniciarSimulacaoClick(cp(edIntervalo->text()), chkMultiplosVeiculos->isChecked());
  } catch (const std::exception& e) {
    mostraCaixa(true, "KVTClient", e.what());
  }
  // Runs whether or not the start threw, so the button's caption and the Enviar state always
  // follow the simulator.
  atualizaEstado();
}

void JanelaPrincipal::closeEvent(QCloseEvent* e) {
  // FormClose runs before the base class accepts the close.
  FormClose();
  QMainWindow::closeEvent(e);
}

void JanelaPrincipal::FormClose() {
  // fechado_ makes the saving and disconnecting happen only once.
  if (fechado_) return;
  fechado_ = true;
  ConfiguracaoCliente& c = sessao_->configuracao();
  c.IP = cp(edIP->text());
  c.Porta = cp(edPorta->text());
  c.Origem = cp(edOrigem->text());
  c.Destino = cp(edDestino->text());
  c.IdTerminal = cp(edidterminal->text());
  c.AutoConectar = chkAutoConnect->isChecked();
  // copiaTls also runs here, so the TLS fields are saved even if the user never pressed Conectar.
  copiaTls();
  try {
    GravaConfiguracao(ini_, c);
  } catch (const std::exception& ex) {
    // the window is going away: the reason goes where a user starting it from a terminal sees it
    std::fprintf(stderr, "kvtclient: %s\n", text::cp1252ToUtf8(ex.what()).c_str());
  }
  // The disconnect comes after the configuration is written, so a failed write still disconnects.
  sessao_->desconecta();
}

}  // namespace kvt::cliente
