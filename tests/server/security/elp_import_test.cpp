/*
 * Exercises the -15 import of MensagensELP end to end. Each test builds an AmbienteImportacao and
 * sends a document through importa, which lower-cases it as the link does. It then compares the
 * bytes the client read and the rows left in the configuration tables of the Zenthora database.
 * The helpers build the vehicle list, each MensagemELP and the expected -61 status body, and
 * configuracao reads back one vehicle's stored configuration.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "tests/server/security/ambiente_importacao.h"

using namespace kvt;
using namespace kvt::text::literals;
using kvt::test::AmbienteImportacao;
using kvt::test::erroImportacao;

namespace {

// One Veiculo element with an IdTerminal per id, in order; an empty id yields an empty IdTerminal
// element, which ends the list.
std::string veiculos(const std::vector<std::string>& ids) {
  std::string s = "<Veiculo>";
  for (const std::string& id : ids) s += "<IdTerminal>" + id + "</IdTerminal>";
  return s + "</Veiculo>";
}

std::string mensagem(const std::string& tipo, const std::string& texto) {
  return "<MensagemELP><TipoMsg>" + tipo + "</TipoMsg><Mensagem>" + texto + "</Mensagem></MensagemELP>";
}

// The expected -61 body: one Veiculo entry per pair, in the order given, with its StsAssociacao.
// The ids are given as the server writes them, zero-padded to six upper-case hex digits.
std::string statusELP(const std::vector<std::pair<std::string, int>>& veiculos) {
  std::string s = " <CodMsg> -61 </CodMsg>  <MensagensELP>  <DataHoraEm> 02/01/2024 03:04:05 </DataHoraEm> ";
  for (const auto& [id, sts] : veiculos)
    s += " <Veiculo>  <IdTerminal>" + id + "</IdTerminal>  <StsAssociacao>" + std::to_string(sts) +
         "</StsAssociacao>  </Veiculo> ";
  return s + " </MensagensELP> ";
}

// Suffix shared by every refusal of a single message; it appears either on its own or before a
// colon and the refused text.
const std::string kSem = "A configuração será gravada sem essa mensagem"_cp;

// The configuration rows of a vehicle: type, sequence, text, origin.
std::vector<std::string> configuracao(AmbienteImportacao& amb, int idTerminal) {
  // Only IdConfig 0 is read, ordered by type and then by sequence; the fifth column, IdSequencia,
  // is 0 in every expected row.
  return amb.linhasZenthora(
      "SELECT C.TipoMsg, C.Sequencia, M.Mensagem, C.Origem, C.IdSequencia FROM tCfgMensagemExtensaoLogistica C "
      "JOIN tMensagemExtensaoLogistica M ON M.idMsg = C.idMsg WHERE C.IdTerminal = " +
      std::to_string(idTerminal) + " AND C.IdConfig = 0 ORDER BY C.TipoMsg, C.Sequencia");
}

TEST(ImportacaoMensagensELP, MessagesGoToTheLastVehicleNamedAndTheOthersFollowIt) {
  AmbienteImportacao amb;
  // an older configuration of vehicle A is replaced, not added to
  amb.executa("INSERT INTO tMensagemExtensaoLogistica (idMsg, TipoMsg, Mensagem) VALUES (900, 2, 'Antiga')");
  amb.executa("INSERT INTO tCfgMensagemExtensaoLogistica (IdTerminal, IdConfig, idMsg, TipoMsg, Sequencia) "
              "VALUES (10, 0, 900, 2, 1)");
  // Vehicle A is named twice, and b and 0C are in other cases. The status still lists three
  // distinct vehicles, C first, each with status 0 because no message was refused.
  amb.importa("-15", veiculos({"A", "b", "0C", "A"}) + "<MensagensELP>" + mensagem("0", "  Chegada no cliente  ") +
                         mensagem("2", "Saída do cliente com 25 c"_cp) + mensagem("1", "Aguardando doca") +
                         mensagem("0", "Descarga iniciada") + "</MensagensELP>");

  const std::string status = statusELP({{"00000C", 0}, {"00000B", 0}, {"00000A", 0}});
  EXPECT_EQ(amb.canal.enfileirados(), (std::vector<std::string>{status}));
  EXPECT_EQ(amb.canal.recebido(amb.cliente), test::documento(status));  // the status reply only
  // the text is cut to its first 18 characters
  EXPECT_EQ(configuracao(amb, 0xC),
            (std::vector<std::string>{"0|1|chegada no cliente|1|0", "0|2|descarga iniciada|1|0",
                                      "1|2|aguardando doca|1|0", "2|1|" + "saída do cliente c"_cp + "|1|0"}));
  // Sequences count per type in arrival order: type 0 gets 1 and 2, type 1 starts at 2 and type 2
  // at 1. Every text is trimmed and lower-cased, and each other vehicle gets identical rows.
  EXPECT_EQ(configuracao(amb, 0xB), configuracao(amb, 0xC));
  EXPECT_EQ(configuracao(amb, 0xA), configuracao(amb, 0xC));
}

TEST(ImportacaoMensagensELP, PerTypeLimitsLeaveTheRestOutAndMarkEveryVehicle) {
  AmbienteImportacao amb;
  std::string m;
  // Worked limits: type 0 takes sequences 1 to 100, so chegada 101 is refused. Type 1 runs from 2
  // to 16, so only 15 fit and espera 16 is refused. Type 2 runs from 1 to 16 and all 16 fit, which
  // gives 131 rows.
  for (int i = 1; i <= 101; ++i) m += mensagem("0", "Chegada " + std::to_string(i));
  for (int i = 1; i <= 16; ++i) m += mensagem("1", "Espera " + std::to_string(i));
  for (int i = 1; i <= 16; ++i) m += mensagem("2", "Saida " + std::to_string(i));
  amb.importa("-15", veiculos({"A", "B"}) + "<MensagensELP>" + m + "</MensagensELP>");

  const std::string limite = "Configuração atingiu o limite do número de mensagens. "_cp + kSem + ": ";
  // Each refusal names the lower-cased text it left out, one reply per refused message, before the
  // status that gives every vehicle 2.
  EXPECT_EQ(amb.canal.recebido(amb.cliente), erroImportacao(limite + "chegada 101") +
                                                 erroImportacao(limite + "espera 16") +
                                                 test::documento(statusELP({{"00000B", 2}, {"00000A", 2}})));
  const std::vector<std::string> linhas = configuracao(amb, 0xB);
  ASSERT_EQ(linhas.size(), 100u + 15u + 16u);
  EXPECT_EQ(linhas[0], "0|1|chegada 1|1|0");
  EXPECT_EQ(linhas[99], "0|100|chegada 100|1|0");
  EXPECT_EQ(linhas[100], "1|2|espera 1|1|0");  // type 1 starts at 2
  EXPECT_EQ(linhas[114], "1|16|espera 15|1|0");
  EXPECT_EQ(linhas[115], "2|1|saida 1|1|0");
  EXPECT_EQ(linhas[130], "2|16|saida 16|1|0");
  EXPECT_EQ(configuracao(amb, 0xA), linhas);
}

// Each rejected message is named by its replies, in order, and left out;
// the rest is stored and every vehicle gets status 2.
TEST(ImportacaoMensagensELP, RejectedMessagesAreAnsweredAndLeftOut) {
  struct Caso {
    std::string elemento;
    std::vector<std::string> erros;
  };
  const std::string incompleto = "Configuração de mensagem incompleto. "_cp + kSem + ": ";
  // A non-numeric or empty TipoMsg draws two replies, and type 3 or -1 draws one. A text of blanks
  // or of blank entities reads as empty, while an empty Mensagem element gets a different first
  // reply.
  const std::vector<Caso> casos = {
      {mensagem("x", "Texto"), {"Tag <TipoMsg> informado erroneamente. "_cp + kSem, incompleto + "texto"}},
      {"<MensagemELP><TipoMsg/><Mensagem>Texto</Mensagem></MensagemELP>",
       {"Tag <TipoMsg> informado erroneamente. "_cp + kSem, incompleto + "texto"}},
      {mensagem("3", "Texto"), {"Tipo de mensagem inválido. "_cp + kSem + ": texto"}},
      {mensagem("-1", "Texto"), {incompleto + "texto"}},
      {mensagem("1", "&#32;&#32;"), {"Tag <Mensagem> vazia. "_cp + kSem, incompleto}},
      // blanks written as they are: a text that trims to nothing, not a missing one
      {mensagem("1", "   "), {"Tag <Mensagem> vazia. "_cp + kSem, incompleto}},
      {mensagem("1", " \t\r\n "), {"Tag <Mensagem> vazia. "_cp + kSem, incompleto}},
      {"<MensagemELP><TipoMsg>1</TipoMsg><Mensagem/></MensagemELP>",
       {"Tag <Mensagem> informado erroneamente. "_cp + kSem, incompleto}},
      {"<MensagemELP><Mensagem>Texto</Mensagem></MensagemELP>", {incompleto + "texto"}},
  };
  // Each case gets a fresh environment, so its replies and rows stand alone. The trailing Fica
  // message shows that the rest of the document is still stored after a refusal.
  for (const Caso& c : casos) {
    AmbienteImportacao amb;
    amb.importa("-15", veiculos({"A"}) + "<MensagensELP>" + c.elemento + mensagem("0", "Fica") + "</MensagensELP>");
    std::string esperado;
    for (const std::string& e : c.erros) esperado += erroImportacao(e);
    EXPECT_EQ(amb.canal.recebido(amb.cliente), esperado + test::documento(statusELP({{"00000A", 2}}))) << c.elemento;
    EXPECT_EQ(configuracao(amb, 0xA), (std::vector<std::string>{"0|1|fica|1|0"})) << c.elemento;
  }
}

// The stored procedures are prepared once for the document: ten more
// messages prepare nothing more.
TEST(ImportacaoMensagensELP, StatementsArePreparedOncePerDocument) {
  AmbienteImportacao amb;
  // Counts the statements prepared on the Zenthora connection by one import of the given number of
  // messages to two vehicles.
  const auto preparadas = [&](int mensagens) {
    std::string m;
    for (int i = 0; i < mensagens; ++i) m += mensagem("0", "M" + std::to_string(i));
    const std::int64_t antes = amb.dbZenthora->statementsPrepared();
    amb.importa("-15", veiculos({"A", "B"}) + "<MensagensELP>" + m + "</MensagensELP>");
    return amb.dbZenthora->statementsPrepared() - antes;
  };
  const std::int64_t duas = preparadas(2);
  // Equal counts for 2 and 12 messages mean preparation does not grow with the messages. The 12
  // rows for B, not 14, show that the second import replaced the first.
  EXPECT_EQ(preparadas(12), duas);
  EXPECT_EQ(configuracao(amb, 0xB).size(), 12u);
}

TEST(ImportacaoMensagensELP, DocumentsWithoutVehiclesOrMessagesStoreNothing) {
  const std::string complemento =
      ", não é possível realizar a Importação de Mensagens de Extensão Logística de Parada"_cp;
  struct Caso {
    std::string corpo;
    std::string recebido;
  };
  // Unknown vehicles are each named, lower-cased, before the blank-vehicle refusal. A document
  // without MensagensELP gets no reply at all, and no case queues anything or stores a row.
  const std::vector<Caso> casos = {
      {veiculos({"1F", "20"}) + "<MensagensELP>" + mensagem("0", "M") + "</MensagensELP>",
       erroImportacao(" Veículo 1f não está cadastrado !"_cp) + erroImportacao(" Veículo 20 não está cadastrado !"_cp) +
           erroImportacao("Tag <Veiculo> está em branco"_cp + complemento)},
      // an IDTERMINAL without text ends the list: B is never read
      {veiculos({"", "B"}) + "<MensagensELP>" + mensagem("0", "M") + "</MensagensELP>",
       erroImportacao("Tag <Veiculo> está em branco"_cp + complemento)},
      {veiculos({"A"}) + "<MensagensELP> </MensagensELP>",
       erroImportacao("Tag <MensagensELP> está em branco"_cp + complemento)},
      {veiculos({"A"}), ""},
  };
  for (const Caso& c : casos) {
    AmbienteImportacao amb;
    amb.importa("-15", c.corpo);
    EXPECT_EQ(amb.canal.recebido(amb.cliente), c.recebido) << c.corpo;
    EXPECT_TRUE(amb.canal.enfileirados().empty()) << c.corpo;
    EXPECT_TRUE(amb.linhasZenthora("SELECT * FROM tCfgMensagemExtensaoLogistica").empty()) << c.corpo;
  }
}

// Random documents of vehicles and messages, some elements misspelt or
// empty: every one is answered or refused, and what is stored never breaks
// the per-type sequence rules.
TEST(ImportacaoMensagensELP, RandomDocumentsKeepTheSequenceRules) {
  AmbienteImportacao amb;
  // A fixed seed sends the same 60 documents on every run into one shared environment, so
  // configurations replace one another.
  std::mt19937 gerador(15);
  const std::vector<std::string> ids = {"A", "B", "C", "D", "", "zz"};
  const std::vector<std::string> tipos = {"0", "1", "2", "3", "", "a", " 1 ", "$2"};
  const std::vector<std::string> textos = {"Chegada", "", "  ", "Uma mensagem muito longa para caber", "&amp;<>",
                                           "Saída"_cp};
  auto escolhe = [&](const std::vector<std::string>& v) { return v[gerador() % v.size()]; };
  for (int i = 0; i < 60; ++i) {
    std::string corpo;
    // Zero to two Veiculo elements of two ids each, drawn with empty and unknown ids; some
    // messages lack their Mensagem element.
    for (int v = static_cast<int>(gerador() % 3); v > 0; --v) corpo += veiculos({escolhe(ids), escolhe(ids)});
    corpo += "<MensagensELP>";
    for (int m = static_cast<int>(gerador() % 40); m > 0; --m) {
      if (gerador() % 5 == 0)
        corpo += "<MensagemELP><TipoMsg>" + escolhe(tipos) + "</TipoMsg></MensagemELP>";
      else
        corpo += mensagem(escolhe(tipos), escolhe(textos));
    }
    corpo += "</MensagensELP>";
    amb.importa("-15", corpo);
    // Reading the client drains its replies; their content is not checked here, only the stored
    // rows below.
    amb.canal.recebido(amb.cliente);
  }
  // No terminal may hold the same sequence twice within a type, and only types 0, 1 and 2 may be
  // stored.
  EXPECT_TRUE(amb.linhasZenthora("SELECT IdTerminal, TipoMsg FROM tCfgMensagemExtensaoLogistica "
                                 "GROUP BY IdTerminal, TipoMsg "
                                 "HAVING count(*) <> count(DISTINCT Sequencia) OR TipoMsg NOT IN (0, 1, 2)")
                  .empty());
  // Stored texts are never longer than 18 characters and never blank.
  EXPECT_TRUE(amb.linhasZenthora("SELECT Mensagem FROM tMensagemExtensaoLogistica WHERE length(Mensagem) > 18 "
                                 "OR length(trim(Mensagem)) = 0")
                  .empty());
  // Sequence bounds: type 1 starts at 2, no type goes past 100, and types 1 and 2 stop at 16.
  EXPECT_TRUE(amb.linhasZenthora("SELECT 1 FROM tCfgMensagemExtensaoLogistica WHERE (TipoMsg = 1 AND Sequencia < 2) "
                                 "OR Sequencia > 100 OR (TipoMsg > 0 AND Sequencia > 16)")
                  .empty());
}

}  // namespace
