// Requests are judged by the vehicles of the operator of the connection that
// sent them. For an operator who may see vehicle A (1000) and not B (1001),
// every handler that names vehicles is sent requests naming A, B and both; the
// replies and every row of both databases must be byte for byte what the same
// requests give on a central where B is not registered at all. With
// Visibilidade_Global=1 the same requests must give what they gave before the
// operators' lists existed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "server/common/visibilidade_veiculos.h"
#include "server/operations/operacao.h"
#include "server/operations/tratadores.h"
#include "server/security/seg_eletronica.h"
#include "server/telecmd/consultas.h"
#include "tests/server/telecmd/ambiente_telecmd.h"

using namespace kvt;
using namespace kvt::text::literals;

namespace {

constexpr std::int32_t kOperador = 7;

struct Cenario {
  bool bCadastrado = true;    // the central holds vehicle B
  bool listas = true;         // the server keeps the operators' lists
  bool global = false;        // Visibilidade_Global=1
};

// Rows stamped by the database's own clock differ from one central to the
// other by the second they were written in.
std::string semHoraDoRelogio(const std::string& linha) {
  static const std::regex momento(R"(\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}(\.\d+)?)");
  return std::regex_replace(linha, momento, "<momento>");
}

// The whole processor with every module that names vehicles, one client
// logged in as the operator who may see vehicle A only.
struct Central {
  test::AmbienteTeleCmd amb{test::todosOsCodigos()};
  std::unique_ptr<db::Connection> dbSSE, dbBase;
  std::unique_ptr<common::VisibilidadeVeiculos> visibilidade;
  std::unique_ptr<operations::TdmOperacao> operacao;
  std::unique_ptr<security::TdmSegEletronica> seguranca;
  std::unique_ptr<telecmd::tConsultas> consultas;
  int cliente = -1;

  explicit Central(const Cenario& c) {
    amb.estado.BaseAtiva = true;
    amb.cfg.Visibilidade_Global = c.global ? 1 : 0;
    amb.executa(
        "INSERT INTO tRastreador (Rastreador, ListaKVT) VALUES (2, 1);"
        "INSERT INTO tMensagem (CodMsg, ZETA) VALUES (1, 'S');"
        "INSERT INTO tTransp (IdTransp, Transportadora) VALUES (1, 'Transportes');"
        "INSERT INTO tFrota (IdFrota, Nome_Frota) VALUES (1, 'Frota');"
        // the grid holds the last position of both vehicles
        "INSERT INTO tGridVeiculos (IdTerminal, Latitude, Longitude) VALUES (4096, -23.5, -46.6), (4097, -22.9, -43.2);"
        "INSERT INTO tVeiculo (IdTerminal, Rastreador, Versao, TipoComunicacao, TipoConsole, Veiculo, Placas, "
        "Odometro, IdTransp, IdFrota) VALUES (4096, 2, '2.0', 1, 5, 'A', 'AAA0001', 10, 1, 1);"
        "INSERT INTO tUsuarioVeiculo (idUsuario, IdTerminal) VALUES (7, 4096), (8, 4097);"
        "INSERT INTO tOperacao (IdOperacao, Nome) VALUES (1, 'Entrega')");
    if (c.bCadastrado)
      amb.executa("INSERT INTO tVeiculo (IdTerminal, Rastreador, Versao, TipoComunicacao, TipoConsole, Veiculo, "
                  "Placas, Odometro, IdTransp, IdFrota) VALUES (4097, 2, '2.0', 1, 5, 'B', 'BBB0002', 20, 1, 1)");
    dbSSE = db::Connection::open(amb.central.urlSse);
    dbBase = db::Connection::open(amb.central.urlBase);
    if (c.listas) visibilidade = std::make_unique<common::VisibilidadeVeiculos>(*amb.dbZenthora);
    amb.teleCmd = std::make_unique<telecmd::tTeleCmd>(telecmd::tTeleCmd::Dependencias{
        amb.canal, amb.cfg, amb.estado, amb.status, *amb.logs, *amb.dbZenthora, *amb.respostas, *amb.permissao,
        visibilidade.get()});
    operacao = std::make_unique<operations::TdmOperacao>(operations::TdmOperacao::Dependencias{
        *amb.dbZenthora, *dbSSE, amb.canal, *amb.respostas, *amb.permissao, amb.cfg, amb.estado});
    operations::DefineTratadoresOperacao(*amb.teleCmd, *operacao);
    seguranca = std::make_unique<security::TdmSegEletronica>(
        security::TdmSegEletronica::Dependencias{amb.canal, *amb.respostas, *amb.logs, *amb.dbZenthora, *dbSSE});
    seguranca->RegistraTratadores(*amb.teleCmd);
    consultas = std::make_unique<telecmd::tConsultas>(telecmd::tConsultas::Dependencias{
        *amb.teleCmd, *dbBase, *amb.logs, [](std::int32_t) { return std::nullopt; }, "maquina"});
    cliente = amb.canal.conecta("Sim");
    amb.canal.RegistraLogin(amb.canal.ip(cliente), amb.canal.porta(cliente), kOperador, "Operador");
  }

  // What the request left behind: every reply the client read, then every row
  // of every table of both databases.
  std::string resultado(const std::string& pedido) {
    amb.envia(cliente, pedido);
    std::string r = "replies: " + amb.canal.recebido(cliente) + "\n";
    for (db::Connection* c : {amb.dbZenthora.get(), dbSSE.get()}) {
      for (const std::string& tabela : test::linhasDe(*c, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                                           "AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
        if (tabela == "tVeiculo" || tabela == "tDiagnostico") continue;  // the scenarios differ there on purpose
        for (const std::string& linha : test::linhasDe(*c, "SELECT * FROM " + tabela))
          r += tabela + ": " + semHoraDoRelogio(linha) + "\n";
      }
    }
    return r;
  }
};

std::string ids(const std::vector<const char*>& terminais) {
  std::string s;
  for (const char* t : terminais) s += "<IdTerminal>" + std::string(t) + "</IdTerminal>";
  return s;
}

struct Caso {
  const char* nome;
  bool variosVeiculos;  // the request may list several vehicles
  std::function<std::string(const std::vector<const char*>&)> pedido;
};

std::string telecomando(const std::string& codMsg, const std::string& corpo) {
  return "<telecomando><codmsg>" + codMsg + "</codmsg>" + corpo + "</telecomando>";
}

const Caso kCasos[] = {
    {"VehicleCommand", true,
     [](auto& v) { return telecomando("1", "<idseqmsg>50</idseqmsg><veiculo>" + ids(v) + "</veiculo>"); }},
    {"VehicleCommandHeader", false,
     [](auto& v) { return telecomando("1", "<idseqmsg>51</idseqmsg><idterminal>" + std::string(v[0]) + "</idterminal>"); }},
    {"FormatedMessageDefinition", true,
     [](auto& v) {
       return telecomando("5C", "<idseqmsg>52</idseqmsg><veiculo>" + ids(v) +
                                    "</veiculo><macro><nomemacro>entrega</nomemacro><nroseqmacro>10</nroseqmacro>"
                                    "<terminal>5</terminal><te>1</te><tc>1</tc><campo><nomecampo>a</nomecampo>"
                                    "<posedcampo>1</posedcampo><obrigcampo>1</obrigcampo><tipocampo>1</tipocampo>"
                                    "<tamcampo>1</tamcampo></campo></macro>");
     }},
    {"FormatedMessage", false,
     [](auto& v) {
       return telecomando("6A", "<idseqmsg>53</idseqmsg><idterminal>" + std::string(v[0]) +
                                    "</idterminal><texto>oi</texto><nroseqmacro>10</nroseqmacro>");
     }},
    {"OperationAssociation", false,
     [](auto& v) {
       return telecomando("-3", "<idoperacao>1</idoperacao><idterminal>" + std::string(v[0]) + "</idterminal>");
     }},
    {"ProfileAssociation", false,
     [](auto& v) {
       return telecomando("-5", "<idperfilconfiguracao>1</idperfilconfiguracao><tipoconfiguracao>1"
                                "</tipoconfiguracao><idterminal>" + std::string(v[0]) + "</idterminal>");
     }},
    {"OperationTransmission", false,
     [](auto& v) { return telecomando("-21", "<idterminal>" + std::string(v[0]) + "</idterminal>"); }},
    {"TargetTransmission", false,
     [](auto& v) {
       return telecomando("-23", "<idseqmsg>54</idseqmsg><idterminal>" + std::string(v[0]) +
                                     "</idterminal><caracteristica>0</caracteristica><atendimento>0</atendimento>"
                                     "<sobreposicao>0</sobreposicao>");
     }},
    {"FenceTransmission", false,
     [](auto& v) {
       return telecomando("-24", "<idseqmsg>55</idseqmsg><idterminal>" + std::string(v[0]) + "</idterminal>");
     }},
    {"OperationStatus", false,
     [](auto& v) { return telecomando("-26", "<idterminal>" + std::string(v[0]) + "</idterminal>"); }},
    {"StopMessagesOfATracker", false,
     [](auto& v) { return telecomando("-14", "<idterminal>" + std::string(v[0]) + "</idterminal>"); }},
    {"TargetImport", true,
     [](auto& v) {
       return telecomando("-9", "<veiculo>" + ids(v) +
                                    "</veiculo><grupoalvo><nomegrupo>g</nomegrupo><alvo><nomealvo>loja</nomealvo>"
                                    "<latitude>-23,5</latitude><longitude>-46,6</longitude></alvo></grupoalvo>");
     }},
    {"FenceImport", true,
     [](auto& v) {
       return telecomando("-10", "<veiculo>" + ids(v) +
                                     "</veiculo><grupocerca><nomegrupo>g</nomegrupo><cerca><nomecerca>c</nomecerca>"
                                     "<ponto><latitude>-23,5</latitude><longitude>-46,6</longitude></ponto>"
                                     "<ponto><latitude>-23,6</latitude><longitude>-46,6</longitude></ponto>"
                                     "<ponto><latitude>-23,6</latitude><longitude>-46,7</longitude></ponto>"
                                     "</cerca></grupocerca>");
     }},
    {"LastPosition", false,
     [](auto& v) { return telecomando("-31", "<idterminal>" + std::string(v[0]) + "</idterminal>"); }},
    {"LastPositionOfAll", false, [](auto&) { return telecomando("-31", ""); }},
    {"Centrals", false,
     [](auto& v) { return telecomando("-32", "<idterminal>" + std::string(v[0]) + "</idterminal>"); }},
    {"TrackerList", false, [](auto&) { return telecomando("-1", ""); }},
    {"OdometerList", false, [](auto&) { return telecomando("-33", ""); }},
};

// The requests of a case: A, B and both (both only where a request lists several).
std::vector<std::string> pedidos(const Caso& c) {
  std::vector<std::vector<const char*>> listas = {{"1000"}, {"1001"}};
  if (c.variosVeiculos) listas.push_back({"1001", "1000"});
  std::vector<std::string> r;
  for (const auto& l : listas) r.push_back(c.pedido(l));
  return r;
}

struct VisibilidadeDosPedidos : ::testing::TestWithParam<Caso> {};

TEST_P(VisibilidadeDosPedidos, AVehicleOfAnotherOperatorIsAnsweredAsAnUnregisteredOne) {
  std::vector<std::string> resultados;
  for (const std::string& pedido : pedidos(GetParam())) {
    Central restrita({.bCadastrado = true});
    Central semB({.bCadastrado = false, .listas = false});
    resultados.push_back(restrita.resultado(pedido));
    EXPECT_EQ(resultados.back(), semB.resultado(pedido)) << pedido;
  }
  // The handler does something with the operator's own vehicle that it does
  // not do with the other one (the comparison above is not between two refusals).
  if (pedidos(GetParam())[0] != pedidos(GetParam())[1]) {
    EXPECT_NE(resultados[0], resultados[1]);
  }
}

TEST_P(VisibilidadeDosPedidos, GlobalVisibilityAnswersAsBeforeTheListsExisted) {
  for (const std::string& pedido : pedidos(GetParam())) {
    Central global({.global = true});
    Central antes({.listas = false});
    EXPECT_EQ(global.resultado(pedido), antes.resultado(pedido)) << pedido;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryHandlerThatNamesVehicles, VisibilidadeDosPedidos, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// Each refused vehicle is logged once per request, naming the operator.
TEST(VisibilidadeDosPedidosLog, OneEntryPerRefusedVehicleAndRequest) {
  Central c({});
  c.resultado(telecomando("1", "<idseqmsg>60</idseqmsg><idterminal>1001</idterminal><veiculo>" +
                                   ids({"1001", "1000", "1001"}) + "</veiculo>"));
  const std::string log = c.amb.log();
  const std::string entrada = "Veículo 4097 fora da visibilidade do operador [Operador]: telecomando 1"_cp;
  const auto primeira = log.find(entrada);
  ASSERT_NE(primeira, std::string::npos) << log;
  EXPECT_EQ(log.find(entrada, primeira + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("Veículo 4096 fora"_cp), std::string::npos);
}

}  // namespace
