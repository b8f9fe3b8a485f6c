/*
 * Builds the server's event path as a test fixture: a temporary central's databases and ini file,
 * the client link on a real local socket, the command queue, the telecommand processor, the
 * renderer, the visibility list and the event reader. SetUp prepares the configuration and the
 * database rows. A test may adjust fields such as demo or the hook callbacks before calling cria,
 * which builds the components in dependency order. Commands flow from a client socket into the
 * queue table. ProcessFromDatabase passes them to the processor, and flush sends the buffered
 * replies back. The helpers wait on the Qt event loop for each of these steps.
 */
#pragma once

// The event road as the server wires it, for the tests of the event passes
// and the delivery: the embedded central, the client link on a real socket,
// the command queue and the telecommand processor behind it, the renderer,
// the visibility list and the passes. Timers are driven by calling their
// handlers; the clock is manual.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "central/central.h"
#include "central/quillon/quillon_sim.h"
#include "platform/clock/clock.h"
#include "platform/crypto/md5.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "platform/text/regional.h"
#include "server/canal_eventos_link.h"
#include "server/common/lista_veiculo.h"
#include "server/common/visibilidade_veiculos.h"
#include "server/events/event_polling.h"
#include "server/events/post_format.h"
#include "server/events/post_xml.h"
#include "server/link/client_link.h"
#include "server/link/command_queue.h"
#include "server/runtime/configuracao.h"
#include "server/runtime/estado_servidor.h"
#include "server/runtime/log_files.h"
#include "server/runtime/status_model.h"
#include "server/runtime/watchdog.h"
#include "server/telecmd/permissao_central.h"
#include "server/telecmd/resposta_erro.h"
#include "server/telecmd/tele_cmd.h"
#include "tests/support/temp_dir.h"

#include "tests/support/cliente_qt.h"
#include "tests/support/laco_eventos.h"

#include "tests/server/events/central_eventos.h"


namespace kvt::test {

using namespace kvt::text::literals;


using Cliente = test::ClienteQt;

// Wraps a body in the XML header and TeleEvento element that clients receive for events.
inline std::string documento(const std::string& corpo) { return "<?xml version=\"1.0\" ?>  <TeleEvento> " + corpo + " </TeleEvento>"; }

// The login command sent by login(). Its user and password match the user row that SetUp inserts.
inline const std::string kLogin =
    "<telecomando><CodMsg>-27</CodMsg><LoginOperador>maria</LoginOperador><Senha>segredo</Senha></telecomando>";

// The event road as the server wires it: the embedded central, the client
// link on a real socket, the command queue and the telecommand processor
// behind it, the renderer, the visibility list and the passes. Timers are
// driven by calling their handlers; the clock is manual.
struct Pipeline : ::testing::Test {
  // Read in SetUp when the central is created, so it must be set before SetUp runs.
  bool demo = false;
  test::TempDir dir;
  // The clock is frozen for the whole fixture, so time stamps and timers only move when a test
  // advances it.
  clk::ManualClock relogio{100000, {2024, 6, 11, 10, 20, 30, 0}};
  clk::ScopedClock escopo{relogio};
  central::CentralFiles files;
  std::unique_ptr<db::Connection> dbZenthora, dbBase;
  runtime::tConfiguracao cfg;
  runtime::EstadoServidor estado;
  runtime::StatusModel status;
  runtime::SinalDeVida sinal;
  // Created in cria, after SetUp has read the log settings into cfg.
  std::unique_ptr<runtime::LogFiles> logs;
  // Messages of exceptions that the link's guard caught, kept so tests can check them after the
  // fact.
  std::vector<std::string> excecoes;
  // Set only when the reader invokes its exit callback, holding the code it passed.
  std::optional<int> saida;
  // Run just before an event record is rendered and before a queued command
  // reaches the processor (the delivery tests break a client there).
  std::function<void(const std::string& post)> aoRenderizar;
  // Receives each queued command document just before teleCmd executes it.
  std::function<void(const std::string& documento)> aoExecutar;

  std::unique_ptr<events::tRenderizadorPost> renderizador;
  std::unique_ptr<link::LinkClientes> link;
  std::unique_ptr<telecmd::RespostaStatusErro> respostas;
  std::unique_ptr<telecmd::tPermissaoCentral> permissao;
  std::unique_ptr<telecmd::tTeleCmd> teleCmd;
  std::unique_ptr<link::FilaComandos> fila;
  std::unique_ptr<common::tListaVeiculo> lista;
  std::unique_ptr<common::VisibilidadeVeiculos> visibilidade;

  // The seam of the passes, implemented by the link and the queue.
  std::unique_ptr<server::CanalEventosDoLink> canal;
  std::unique_ptr<events::tLeituraEventos> leitura;

  // Builds the central on port 0 so the system picks a free port. It reads the log, server and
  // control keys from the central's ini file, then overrides event filtering, login and the
  // permitted telecommands. It seeds the token table, one user whose password is stored as an MD5
  // hash, two vehicles, and a link between that user and vehicle 6699 only, so vehicle 6700 is not
  // visible to the user.
  void SetUp() override {
    text::setRegional({});
    central::CentralOptions opcoes;
    opcoes.demo = demo;
    opcoes.port = 0;
    files = central::createCentral(dir.file("central"), opcoes);
    ini::IniFile ini(files.ini);
    runtime::LeChavesLog(ini, cfg);
    runtime::LeChavesKorvatel(ini, cfg);
    runtime::LeChavesControle(ini, cfg);
    cfg.TELEEVT = ",32,";
    cfg.SolicitaLogin = true;
    cfg.ListaTeleCmdPermitidos = "-27,-29,-30,-31,-32";
    dbZenthora = db::Connection::open(files.urlZenthora);
    dbBase = db::Connection::open(files.urlBase);
    exec("insert or replace into tToken (IdToken, NomeToken, TipoToken) values (5, 'CodMsg', '1'), "
         "(6, 'DataHoraEm', '1'), (33, 'IdTerminal', '1'), (38, 'Texto', '1'), (39, 'IdStatus', '1'), "
         "(40, 'StsEnvio', '1'), (42, 'Velocidade', '1'), (164, 'CallProgress', '1'), (176, 'IP', '1'), "
         "(177, 'Porta', '1'), (227, 'OperadoraCelular', '1')");
    db::Statement usuario(*dbZenthora, std::string("insert into tUsuario (Login, Nome, Senha, Status, HabKVT) "
                                                   "values ('MARIA', 'Maria', :Senha, 1, 1)"));
    usuario.bindBinary("Senha", crypto::md5("SEGREDO")).execute();
    exec("insert or ignore into tVeiculo (IdTerminal) values (6699), (6700)");
    exec("insert into tUsuarioVeiculo (idUsuario, IdTerminal) "
         "select idUsuario, 6699 from tUsuario where Login = 'MARIA'");
  }
  // Destroys the reader first, then the link, then the visibility list, because the link was given
  // a raw pointer to the visibility list in cria. processEvents then runs any Qt work that the
  // socket teardown queued.
  void TearDown() override {
    leitura.reset();
    link.reset();
    visibilidade.reset();
    QCoreApplication::processEvents();
  }

  // Must be called by each test after any configuration changes. The lambdas capture this and use
  // fila and renderizador by name, so those members must exist before any client traffic arrives.
  // visibilidade is created before the link that keeps its pointer. respostas and permissao are
  // created before teleCmd, which takes them by reference. The final ASSERT fails the test if the
  // listener cannot be bound.
  void cria() {
    logs = std::make_unique<runtime::LogFiles>(cfg.log, files.ini, status.lberro, dir.path().string());
    renderizador = std::make_unique<events::tRenderizadorPost>(dbZenthora.get(), events::registroInformativo(*logs));
    renderizador->CarregaTokens();
    link::OpcoesLink op;
    op.iniPath = files.ini;
    op.pastaBuffer = dir.path().string();
    // The link runs its work through this guard. Any std::exception is recorded in excecoes
    // instead of escaping into the Qt event loop.
    op.guarda = [this](const std::function<void()>& f) {
      try {
        f();
      } catch (const std::exception& e) {
        excecoes.push_back(e.what());
      }
    };
    // Commands received from clients are written to the database queue, not executed directly.
    // They run only when the reader processes the queue.
    op.insereComando = [this](const std::string& d, const std::string& ip, std::int32_t porta) {
      fila->InsereComandoBanco(d, ip, porta);
    };
    op.post2xml = [this](const std::string& post) {
      if (aoRenderizar) aoRenderizar(post);
      return renderizador->Post2XML(post);
    };
    visibilidade = std::make_unique<common::VisibilidadeVeiculos>(*dbZenthora);
    op.visibilidade = visibilidade.get();
    link = std::make_unique<link::LinkClientes>(cfg, estado, *logs, op);
    respostas = std::make_unique<telecmd::RespostaStatusErro>(*link, *logs);
    permissao = std::make_unique<telecmd::tPermissaoCentral>(*dbZenthora, *respostas);
    teleCmd = std::make_unique<telecmd::tTeleCmd>(
        telecmd::tTeleCmd::Dependencias{*link, cfg, estado, status, *logs, *dbZenthora, *respostas, *permissao});
    fila = std::make_unique<link::FilaComandos>(
        *dbZenthora, estado, *logs, link->Clientes(),
        [this](const std::string& d, const std::string& ip, std::int32_t porta) {
          if (aoExecutar) aoExecutar(d);
          teleCmd->ExecutaTeleCmd(d, ip, porta);
        });
    canal = std::make_unique<server::CanalEventosDoLink>(*link, *fila);
    lista = std::make_unique<common::tListaVeiculo>(*dbZenthora);
    leitura = std::make_unique<events::tLeituraEventos>(events::DependenciasLeitura{
        cfg, estado, *logs, sinal, files.ini, *dbBase, *dbZenthora, *lista, *canal, [this](int c) { saida = c; },
        nullptr, visibilidade.get()});
    // Listens on the loopback interface on a system-chosen port. PortaEscuta reports that port to
    // conecta.
    ASSERT_TRUE(link->Ativa(QHostAddress::LocalHost, 0));
  }

  // Counts as connected only when both sides agree: the link has counted one more connection and
  // the client socket is in the connected state.
  std::unique_ptr<Cliente> conecta() {
    auto c = std::make_unique<Cliente>();
    const int antes = link->NumConexoes();
    c->conecta(link->PortaEscuta());
    EXPECT_TRUE(esperaAte([&] { return link->NumConexoes() == antes + 1 && c->socket.state() == QAbstractSocket::ConnectedState; }));
    return c;
  }
  // Number of commands still waiting in the queue table.
  int fila_() { return conta(*dbZenthora, "select count(*) from tFilaComandoKVT"); }
  // Logs the client in through the socket, the queue and the processor, and
  // lets the flush deliver the reply; returns what the client received.
  std::string login(Cliente& c) {
    c.envia(kLogin);
    EXPECT_TRUE(esperaAte([&] { return fila_() == 1; }));
    while (fila_() > 0) leitura->ProcessFromDatabase();
    flush();
    EXPECT_TRUE(esperaAte([&] { return c.recebido.find("<CodMsg> -58 </CodMsg>") != std::string::npos; }));
    giraLoop();
    std::string r = std::move(c.recebido);
    c.recebido.clear();
    return r;
  }
  // Three passes, so work that one pass leaves for the next is also handled.
  void ciclo() {
    for (int i = 0; i < 3; ++i) leitura->ProcessFromDatabase();
  }
  // Waits for the buffer flag to drop before returning, so the next step cannot overlap a flush
  // still in progress.
  link::ResultadoEnvio flush() {
    const auto r = link->Esvazia_Buffer_Envio();
    EXPECT_TRUE(esperaAte([&] { return !estado.EnviandoBuffer; }));
    return r;
  }
  // Waits until at least as many bytes as expected have arrived, then spins the loop once more.
  // Extra bytes that arrive after that point make the exact comparison fail.
  bool recebe(Cliente& c, const std::string& esperado) {
    const bool ok = esperaAte([&] { return c.recebido.size() >= esperado.size(); });
    giraLoop();
    return ok && c.recebido == esperado;
  }

  void exec(const std::string& sql) { db::Statement(*dbZenthora, sql).execute(); }
  void posta(const char* tabela, const std::string& post) { test::postaEvento(*dbBase, tabela, post); }
  int conta(db::Connection& c, const std::string& sql) { return test::contaLinhas(c, sql); }
  std::vector<std::string> comandosPost() { return test::codigosComandoPost(*dbZenthora); }
  // Returns -99 when the CONTROLE key is missing, so tests can tell an absent key from a written
  // value.
  std::int32_t ini(const char* chave) { return ini::IniFile(files.ini).readInteger("CONTROLE", chave, -99); }
  // Reads the log file whose name ends in 01 from the test's temporary folder.
  std::string log() { return test::readFile(dir.file("KORVATEL01.log")); }
};

}  // namespace kvt::test
