// Each connection receives the events of the vehicles its own operator may
// see: the real link on 127.0.0.1, the embedded central, the passes and the
// command queue, timers driven by calling their handlers. Operators with
// disjoint vehicles and one with all of them log in in every order; each
// connection's received events must equal exactly the rows of its vehicles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/server/events/pipeline_fixture.h"

using namespace kvt;
using namespace kvt::test;

namespace {

constexpr std::int32_t kMaria = 6699, kJoao = 6700, kOutro = 6701, kNinguem = 6702;

struct Operador {
  const char* login;
  const char* nome;
  std::set<std::int32_t> veiculos;
};

const Operador kMariaOp{"maria", "Maria", {kMaria}};
const Operador kJoaoOp{"joao", "Joao", {kJoao}};
const Operador kChefeOp{"chefe", "Chefe", {kMaria, kJoao, kOutro}};

struct Visibilidade : Pipeline {
  struct Linha {
    int id;
    std::int32_t terminal;
  };
  std::vector<Linha> linhas;
  int proximoId = 1;

  void SetUp() override {
    Pipeline::SetUp();
    cfg.SolicitaLogin = true;
    cfg.TIMEOUT = 3000;
    exec("insert or ignore into tVeiculo (IdTerminal) values (6701)");
    for (const char* login : {"JOAO", "CHEFE"}) {
      db::Statement u(*dbZenthora, std::string("insert into tUsuario (Login, Nome, Senha, Status, HabKVT) values ('") +
                                       login + "', '" + (std::string(login) == "JOAO" ? "Joao" : "Chefe") +
                                       "', :Senha, 1, 1)");
      u.bindBinary("Senha", crypto::md5("SEGREDO")).execute();
    }
    atribui("JOAO", kJoao);
    for (std::int32_t v : {kMaria, kJoao, kOutro}) atribui("CHEFE", v);
    exec("insert or replace into tRefresh (Tabela, Contador) values ('tUsuarioVeiculo', 0), ('tVeiculo_INS', 0)");
  }
  void atribui(const char* login, std::int32_t veiculo) {
    exec("insert into tUsuarioVeiculo (idUsuario, IdTerminal) select idUsuario, " + std::to_string(veiculo) +
         " from tUsuario where Login = '" + login + "'");
  }

  static std::string post(int id, std::int32_t terminal) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(terminal));
    const std::string v = std::to_string(id);
    return "#5,2,20#21," + std::to_string(std::string(hex).size()) + "," + hex + "#2A," + std::to_string(v.size()) +
           "," + v;
  }
  // n rows round the given vehicles, half of them in the control table.
  void postaEventos(int n, const std::vector<std::int32_t>& terminais) {
    for (int i = 0; i < n; ++i) {
      const int id = proximoId++;
      const std::int32_t t = terminais[static_cast<std::size_t>(i) % terminais.size()];
      posta(i % 2 ? "tEvtPostCtrl02" : "tEvtPost02", post(id, t));
      linhas.push_back({id, t});
    }
  }
  void loginComo(Cliente& c, const Operador& op) {
    c.envia(std::string("<telecomando><codmsg>-27</codmsg><loginoperador>") + op.login +
            "</loginoperador><senha>segredo</senha></telecomando>");
    EXPECT_TRUE(esperaAte([&] { return fila_() == 1; }));
    while (fila_() > 0) leitura->ProcessFromDatabase();
  }
  bool entregue() {
    return estado.UltimoNumSeqProcessado == conta(*dbBase, "select coalesce(max(NumSeq), 0) from tEvtPost02") &&
           estado.UltimoNumSeqProcessadoCtrl ==
               conta(*dbBase, "select coalesce(max(NumSeq), 0) from tEvtPostCtrl02") &&
           !link->EnvioEmAndamento() && link->Buffer().TamBufferEnvio() == 0 &&
           ini("ULTIMO_NUM_SEQ_PROCESSADO") == estado.UltimoNumSeqProcessado &&
           ini("ULTIMO_NUM_SEQ_PROCESSADO_CTRL") == estado.UltimoNumSeqProcessadoCtrl;
  }
  void entregaTudo() {
    for (int i = 0; i < 60 && !entregue(); ++i) {
      leitura->ProcessFromDatabase();
      flush();
    }
    ASSERT_TRUE(entregue());
    giraLoop();
    ASSERT_TRUE(excecoes.empty()) << excecoes.front();
  }
  static std::set<int> eventos(const Cliente& c) {
    std::set<int> ids;
    static const std::string marca = "<Velocidade> ";
    for (std::size_t p = c.recebido.find(marca); p != std::string::npos; p = c.recebido.find(marca, p + 1))
      ids.insert(std::atoi(c.recebido.c_str() + p + marca.size()));
    return ids;
  }
  std::set<int> idsDe(const std::set<std::int32_t>& veiculos, int desde = 0) const {
    std::set<int> ids;
    for (const Linha& l : linhas)
      if (l.id >= desde && veiculos.count(l.terminal)) ids.insert(l.id);
    return ids;
  }
  static int vezes(const std::string& texto, const std::string& trecho) {
    int n = 0;
    for (std::size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
  }
};

struct OrdemDosLogins : Visibilidade, ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(OrdemDosLogins, EachConnectionReceivesExactlyTheRowsOfItsVehicles) {
  cria();
  const Operador* ops[] = {&kMariaOp, &kJoaoOp, &kChefeOp};
  std::vector<std::unique_ptr<Cliente>> clientes;
  for (int i = 0; i < 3; ++i) clientes.push_back(conecta());
  std::map<int, int> primeiro;  // the first row each client may receive: rows before its log-in are not its
  for (int i : GetParam()) {
    postaEventos(8, {kMaria, kJoao, kOutro, kNinguem});
    loginComo(*clientes[static_cast<std::size_t>(i)], *ops[i]);
    primeiro[i] = proximoId;
    entregaTudo();
  }
  postaEventos(24, {kMaria, kJoao, kOutro, kNinguem});
  entregaTudo();
  for (int i = 0; i < 3; ++i) {
    const Cliente& c = *clientes[static_cast<std::size_t>(i)];
    const std::set<int> recebidos = eventos(c);
    const std::set<int> esperados = idsDe(ops[i]->veiculos, primeiro[i]);
    // nothing foreign, ever; everything of its own since its log-in
    for (int id : recebidos)
      EXPECT_TRUE(idsDe(ops[i]->veiculos).count(id)) << ops[i]->login << " received event " << id;
    for (int id : esperados) EXPECT_TRUE(recebidos.count(id)) << ops[i]->login << " never received event " << id;
    // its own log-in reply, and nobody else's
    EXPECT_EQ(vezes(c.recebido, "<CodMsg> -58 </CodMsg>"), 1) << ops[i]->login << ": " << c.recebido;
    EXPECT_NE(c.recebido.find(std::string("<NomeOperador> ") + ops[i]->nome + " </NomeOperador>"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, OrdemDosLogins,
                         ::testing::Values(std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 1},
                                           std::vector<int>{1, 0, 2}, std::vector<int>{1, 2, 0},
                                           std::vector<int>{2, 0, 1}, std::vector<int>{2, 1, 0}));

TEST_F(Visibilidade, ALogInWhileDocumentsWaitReceivesThoseOfItsVehicles) {
  cria();
  auto maria = conecta();
  auto joao = conecta();
  loginComo(*maria, kMariaOp);
  entregaTudo();
  postaEventos(6, {kMaria, kJoao});
  joao->envia("<telecomando><codmsg>-27</codmsg><loginoperador>joao</loginoperador><senha>segredo</senha></telecomando>");
  ASSERT_TRUE(esperaAte([&] { return fila_() == 1; }));
  leitura->ProcessFromDatabase();  // control table: joao's rows wait in the buffer
  leitura->ProcessFromDatabase();  // event table
  ASSERT_GT(link->Buffer().Documentos(), 0);
  leitura->ProcessFromDatabase();  // joao's log-in, before the flush
  entregaTudo();
  EXPECT_EQ(eventos(*joao), idsDe({kJoao}));
  EXPECT_EQ(eventos(*maria), idsDe({kMaria}));
}

TEST_F(Visibilidade, ARefreshCounterChangeReloadsTheOperatorsList) {
  cria();
  auto maria = conecta();
  loginComo(*maria, kMariaOp);
  relogio.advance(61000);
  entregaTudo();  // counters read once: unchanged
  postaEventos(2, {kOutro});
  entregaTudo();
  EXPECT_TRUE(eventos(*maria).empty());
  // the central gives her vehicle 6701; she sees it once the counter says so
  atribui("MARIA", kOutro);
  exec("update tRefresh set Contador = 1 where Tabela = 'tUsuarioVeiculo'");
  relogio.advance(61000);
  const int desde = proximoId;
  postaEventos(2, {kOutro, kMaria});
  entregaTudo();
  EXPECT_EQ(eventos(*maria), idsDe({kOutro, kMaria}, desde));
}

TEST_F(Visibilidade, AnOperatorWhoDisconnectsLeavesTheOthersServed) {
  cria();
  auto maria = conecta();
  auto joao = conecta();
  loginComo(*maria, kMariaOp);
  loginComo(*joao, kJoaoOp);
  entregaTudo();
  postaEventos(4, {kMaria, kJoao});
  entregaTudo();
  joao->socket.disconnectFromHost();
  ASSERT_TRUE(esperaAte([&] { return link->NumConexoes() == 1; }));
  postaEventos(6, {kMaria, kJoao});
  entregaTudo();
  EXPECT_EQ(eventos(*maria), idsDe({kMaria}));
  EXPECT_EQ(eventos(*joao), (std::set<int>{2, 4}));  // what it received before it left
}

TEST_F(Visibilidade, GlobalVisibilityFiltersEveryConnectionByTheLoggedInUser) {
  cfg.Visibilidade_Global = 1;
  cria();
  auto maria = conecta();
  auto joao = conecta();
  loginComo(*maria, kMariaOp);
  loginComo(*joao, kJoaoOp);
  entregaTudo();
  postaEventos(6, {kMaria, kJoao});
  entregaTudo();
  // the one list follows the user logged in when the events were read, for everybody alike
  EXPECT_EQ(eventos(*maria), idsDe({kJoao}));
  EXPECT_EQ(eventos(*joao), idsDe({kJoao}));
  // the log-in replies still reach their own connections alone
  EXPECT_EQ(vezes(maria->recebido, "-58"), 1);
  EXPECT_EQ(vezes(joao->recebido, "-58"), 1);
}

}  // namespace
