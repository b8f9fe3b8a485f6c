#pragma once

// The main window of KVTClient: a view of SessaoCliente. It shows the
// connection and log-in controls, the counters with the live chart of
// documents per second, and every document received or sent as text, as a
// tree and in the message list, under a filter bar; the status bar says how
// the connection stands.

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "client/caixa_mensagem.h"
#include "client/documentos_exibidos.h"
#include "client/grafico_taxa.h"
#include "client/painel_comandos.h"
#include "client/sessao_cliente.h"
#include "client/simulador.h"
#include "platform/ini/ini_file.h"

namespace kvt::cliente {

class TfrmLogin;

class JanelaPrincipal : public QMainWindow {
  Q_OBJECT

 public:
  // programDir: the folder of KVTCLIENT.INI (FormCreate reads it here).
  explicit JanelaPrincipal(std::string programDir, QWidget* parent = nullptr);
  ~JanelaPrincipal() override;

  SessaoCliente& sessao() { return *sessao_; }
  // The log-in window while it is open.
  TfrmLogin* frmLogin() const { return frmLogin_; }

  // --- connection and log-in (group " Conexão ")
  QLineEdit* edIP;
  QLineEdit* edPorta;
  QPushButton* btnConnect;
  QCheckBox* chkAutoConnect;
  // TLS: the check box and the PEM files (authority, client certificate, its key)
  QCheckBox* chkTLS;
  QLineEdit* edCA;
  QLineEdit* edCertificado;
  QLineEdit* edChave;
  QPushButton* btnLogin;
  QLabel* lb_login;
  // --- telecommand fields
  QLineEdit* edOrigem;
  QLineEdit* edDestino;
  QLineEdit* edidterminal;
  // --- " Status de comunicação "
  QLabel* lbNumXMLRec;
  QLabel* lbBytes_Recebidos;
  QLabel* lbNumXMLEnv;
  QLabel* lbBytes_Enviados;
  QLabel* lbUltEvtProc;
  GraficoTaxa* graficoTaxa;
  // --- filter bar over the tree and the message list
  QLineEdit* edFiltroCodMsg;
  QLineEdit* edFiltroIdTerminal;
  QLineEdit* edFiltroTexto;
  QPushButton* btnLimparFiltro;
  QLabel* lbFiltro;
  QPushButton* btnSalvarRecebidos;
  // --- status bar
  QLabel* lbSituacao;
  // --- display areas
  QPlainTextEdit* reXMLRec;
  QTreeWidget* trvDadosXML;
  QListWidget* lberro;
  QPushButton* btn_Limpar;
  // --- the composer's tabs, sending and the simulator
  PainelComandos* PG_Comandos;
  QPushButton* btnEnviar;
  QLineEdit* edIntervalo;
  QCheckBox* chkMultiplosVeiculos;
  QPushButton* btnIniciarSimulacao;
  QLabel* lbMediaTeleCmd;
  SimuladorTeleCmd& simulador() { return *simulador_; }

  void btnEnviarClick();
  void btnIniciarSimulacaoClick();

  void btnConnectClick();
  void btnLoginClick();
  void btn_LimparClick();

  // The filter bar's criteria, and applying them to the tree and the list.
  FiltroDocumentos filtro() const;
  void aplicaFiltro();
  // "Copiar nó" and "Copiar documento" of the tree's context menu.
  void copiaNo(QTreeWidgetItem* item);
  void copiaDocumento(QTreeWidgetItem* item);
  // "Salvar recebidos...": the file dialog, and the saving itself (the
  // received documents the filter shows); false and the error box when the
  // file cannot be written.
  void btnSalvarRecebidosClick();
  bool salvaRecebidos(const std::string& caminho);
  QFileDialog* dialogoSalvar() const { return dialogoSalvar_.data(); }
  // The live chart's one-second timer (tests call it directly).
  void tmrGraficoTimer();
  // The size the window opens with: every tab of the composer and every
  // area whole, as large as the screen comfortably allows.
  QSize tamanhoPadrao() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void copiaTls();  // the TLS fields into the session's configuration
  void FormCreate();
  void FormClose();
  QWidget* montaConexao();
  QWidget* montaStatus();
  QWidget* montaExibicao();
  QWidget* montaEnvio();
  QWidget* montaFiltro();
  void menuArvore(const QPoint& ponto);
  int contaVisiveis() const;
  void acrescentaTexto(const std::string& texto);
  void acrescentaMensagem(const std::string& linha, std::int64_t documento, bool destaque);
  void atualizaEstado();
  void atualizaContadores();
  void acrescentaNo(const NoArvore& no);
  void mostraCaixa(bool erro, const std::string& titulo, const std::string& texto);
  void abreLogin();

  std::string programDir_;
  ini::IniFile ini_;
  std::unique_ptr<SessaoCliente> sessao_;
  std::unique_ptr<SimuladorTeleCmd> simulador_;
  TfrmLogin* frmLogin_ = nullptr;
  bool fechado_ = false;
  bool versaoAntiga_ = false;
  QPointer<QFileDialog> dialogoSalvar_;
  QTimer tmrGrafico_;
};

}  // namespace kvt::cliente
