// The target import (-9) through the telecommand processor on the embedded
// central: what is stored in the security database, what every client reads
// back from its socket, and the log entries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "server/security/importador_alvo.h"
#include "server/security/target_icon.h"
#include "server/telecmd/resposta_erro.h"
#include "tests/server/security/ambiente_seguranca.h"

using namespace kvt;
using namespace kvt::text::literals;
using kvt::test::AmbienteSeguranca;
using kvt::test::documento;
using kvt::test::kAgora;
using ::testing::ElementsAre;

namespace {

// The latitude stored for a target whose latitude text cannot be read but whose longitude can. The
// "Marcador" case expects it beside the converted longitude, while both texts unreadable are
// refused.
const std::string kMarcadorLat = "90°00'00.0\" S"_cp;
// Stored coordinates are degrees, minutes and tenths of seconds with a hemisphere letter. The
// reply echoes them lower-cased with the degree and minute marks turned into spaces, as "23 32
// 51.3\" s". The _cp literal puts the degree sign in the single-byte code page the tables hold.
const std::string kLatSP = "23°32'51.3\" S"_cp;
const std::string kLonSP = "46°37'59.8\" W"_cp;

// One ALVO element; `semNome` leaves NOMEALVO out, an empty coordinate leaves
// its element out, `extra` adds more elements.
std::string alvo(const std::string& nome, const std::string& lat, const std::string& lon, bool semNome = false,
                 const std::string& extra = "") {
  // Elements are written in a fixed order: NOMEALVO, LATITUDE, LONGITUDE, then `extra`. Anything
  // passed in `extra` therefore always follows the coordinates.
  std::string s = "<ALVO>";
  if (!semNome) s += "<NOMEALVO>" + nome + "</NOMEALVO>";
  if (!lat.empty()) s += "<LATITUDE>" + lat + "</LATITUDE>";
  if (!lon.empty()) s += "<LONGITUDE>" + lon + "</LONGITUDE>";
  return s + extra + "</ALVO>";
}

// Every id becomes its own IDTERMINAL inside a single VEICULO, and an empty id still writes an
// empty IDTERMINAL. The tests use this to place the terminal that stops option reading.
std::string veiculos(const std::vector<std::string>& ids) {
  std::string s = "<VEICULO>";
  for (const auto& id : ids) s += "<IDTERMINAL>" + id + "</IDTERMINAL>";
  return s + "</VEICULO>";
}

// The reply piece of one target as the clients read it.
std::string itemStatus(const std::string& nome, const std::string& lat, const std::string& lon, int sts,
                       const std::vector<std::pair<std::string, int>>& veics = {}) {
  // Tests compare whole documents byte for byte, so the single spaces around every element must
  // stay exactly as the reply has them. Vehicle entries follow in the order given, which the tests
  // set to newest first.
  std::string s = " <Alvo>  <NomeAlvo>" + nome + "</NomeAlvo>  <Latitude>" + lat + "</Latitude>  <Longitude>" + lon +
                  "</Longitude>  <StsImportacao>" + std::to_string(sts) + "</StsImportacao> ";
  for (const auto& [id, st] : veics)
    s += " <Veiculo>  <IdTerminal>" + id + "</IdTerminal>  <StsAssociacao>" + std::to_string(st) +
         "</StsAssociacao>  </Veiculo> ";
  return s + " </Alvo> ";
}

// Code -48 and kAgora are fixed, so the reply never depends on the clock. The group name is passed
// already lower-cased, as the importer answers.
std::string resposta(const std::string& nomeGrupo, const std::string& itens) {
  return " <CodMsg> -48 </CodMsg>  <GrupoAlvo>  <DataHoraEm> " + std::string(kAgora) + " </DataHoraEm>  <NomeGrupo> " +
         nomeGrupo + " </NomeGrupo> " + itens + " </GrupoAlvo> ";
}

// Builds the error document the client reads, through the same builder the server uses. It takes
// the fixed time, the message, the telecommand code and the terminal text; the last two fields are
// passed as they stand.
std::string erro(const std::string& mensagem, const std::string& telecomando, const std::string& terminal = "") {
  return documento(telecmd::CorpoStatusErroXML(kAgora, {mensagem, telecomando, terminal, 0, -1}));
}

// `cliente` is declared after `amb`, so the environment exists before the connection is opened in
// the member initialiser.
struct ImportaAlvosFixture : ::testing::Test {
  AmbienteSeguranca amb;
  int cliente = amb.canal.conecta("Sim");

  // Model 3 gets a capacity row with no version bounds, so vehicle 0B can take 1000 targets. 0A
  // and 0C are model 1 with version 2.0.4, which has no row, and they stop at 250, as the capacity
  // test shows.
  void SetUp() override {
    // 0A and 0C: KR-100 2.0.4 (250 targets); 0B: Zeta (1000 targets)
    amb.executa("INSERT INTO SuportaMilAlvos (Rastreador, VersaoDe, VersaoAte) VALUES (3, NULL, NULL)");
    // std::to_string(0xA) gives "10", so terminals 0A, 0B and 0C become vehicles 10, 11 and 12.
    // Each has its own transport and fleet ids, and the association rows carry these ids.
    for (auto [id, modelo, transp, frota] : {std::tuple{0xA, 1, 7, 70}, std::tuple{0xB, 3, 8, 80}, std::tuple{0xC, 1, 7, 71}})
      amb.executa("INSERT INTO tVeiculo (IdTerminal, IdTransp, IdFrota, Veiculo, Rastreador, Versao) VALUES (" +
                  std::to_string(id) + ", " + std::to_string(transp) + ", " + std::to_string(frota) + ", 'V" +
                  std::to_string(id) + "', " + std::to_string(modelo) + ", '2.0.4')");
    // Profile 4 fills its eight tAlvo columns with 1 to 8, so the stored row shows which column
    // each value came from.
    amb.executaSSE("INSERT INTO tPerfilAlvo (idPerfil, Nome, Nabert_Alvo, Tabert_Alvo, Deseng_Alvo, Tmanobra_Alvo, "
                   "Dmanobra_Alvo, Tolerancia_Alvo, PAbertBau, PManobra) VALUES (4, 'Descarga', 1, 2, 3, 4, 5, 6, 7, 8)");
  }

  // Sends the document and returns what the client read.
  std::string importa(const std::string& corpo, const std::string& grupo) {
    // Options go before GRUPOALVO and the group body inside it. A body that closes and reopens
    // GRUPOALVO builds a second group.
    amb.recebe(cliente, AmbienteSeguranca::telecomando("-9", corpo + "<GRUPOALVO>" + grupo + "</GRUPOALVO>"));
    return amb.canal.recebido(cliente);
  }

  // Rows come back in insert order and fields are joined with '|'. A NULL column reads as empty,
  // as in "Existente|||9".
  std::vector<std::string> alvos() {
    return amb.linhas("SELECT Nome_Alvo, Lat_Alvo, Lon_Alvo, IdGrupo FROM tAlvo ORDER BY IdAlvo");
  }
  std::vector<std::string> associacoes() {
    return amb.linhas("SELECT IdVeiculo, A.Nome_Alvo, IdTransp, IdFrota, Status_AV, Origem FROM tAlvoVeic V "
                      "JOIN tAlvo A ON A.IdAlvo = V.IdAlvo ORDER BY V.IdAlvoVeic");
  }
};

// With IDPERFILDEFINICAO 4, the profile values and the profile id are copied into the target row.
// The comma in "-46,6333" is read as a decimal point: 0.6333 degrees is 37.998 minutes, which is
// 37' 59.88", and the stored value is 59.8 because the tenths are cut, not rounded.
TEST_F(ImportaAlvosFixture, StoresEveryFieldAndAnswersWithoutVehicles) {
  const std::string recebido =
      importa("<IDPERFILDEFINICAO>4</IDPERFILDEFINICAO>",
              "<NOMEGRUPO>Clientes &amp; Cia</NOMEGRUPO>" +
                  alvo("Mercado São Jorge"_cp, kLatSP, "-46,6333",
                        false,
                        "<RUAAVENIDA> Rua da Cantareira </RUAAVENIDA><NUMERO>306</NUMERO><BAIRRO>Centro</BAIRRO>"
                        "<CIDADE>São Paulo</CIDADE><UF>SP</UF><CEP>01024-000</CEP><FONE1>11 4000-1002</FONE1>"
                        "<FONE2>11 4000-1003</FONE2><FAX>11 4000-1004</FAX>"_cp));

  // The reply shows "&amp;" and the accents folded ("clientes e cia", "sao jorge"). The stored
  // group keeps "&" and the accents, only lower-cased. The longitude is echoed as received, not as
  // stored.
  const std::string corpo =
      resposta("clientes e cia", itemStatus("mercado sao jorge", "23 32 51.3\" s", "-46,6333", 0));
  EXPECT_EQ(recebido, documento(corpo));
  EXPECT_THAT(amb.linhas("SELECT IdGrupo, Nome_Grupo FROM tGrupo"), ElementsAre("1|clientes & cia"));
  EXPECT_THAT(amb.linhas("SELECT IdGrupo, Nome_Alvo, Lat_Alvo, Lon_Alvo, Ref_Alvo, End_Alvo, Num_Alvo, Com_Alvo, "
                         "Bairro_Alvo, CEP_Alvo, Cid_Alvo, UF_Alvo, Fone1_Alvo, Fone2_Alvo, Fax_Alvo, Email_Alvo, "
                         "Nabert_Alvo, Tabert_Alvo, Deseng_Alvo, Tmanobra_Alvo, Dmanobra_Alvo, Tolerancia_Alvo, "
                         "PAbertBau, PManobra, obs_alvo, NumOrdemRef, NumOrdemUser, idPerfil FROM tAlvo"),
              ElementsAre("1|mercado são jorge|23°32'51.3\" S|46°37'59.8\" W||rua da cantareira|306||centro|"
                          "01024-000|são paulo|sp|11 4000-1002|11 4000-1003|11 4000-1004||1|2|3|4|5|6|7|8||0|0|4"_cp));
  // Every imported target gets the same icon.
  EXPECT_THAT(amb.linhas("SELECT bmp_alvo FROM tAlvo"), ElementsAre(security::TargetIcon()));
  // The icon is 3126 bytes: 54 plus 32·32·3.
  EXPECT_EQ(security::TargetIcon().size(), 54u + 32 * 32 * 3);
  EXPECT_TRUE(associacoes().empty());

  // Each log entry must come strictly after the one before it. The status text logged is exactly
  // the reply body.
  const std::string log = amb.log();
  const auto inicio = log.find("TdmSegEletronica.Importar_Alvos (inicio) teste 3");
  const auto status = log.find("Enviar_Status_Importacao Inicio");
  const auto fim = log.find("TdmSegEletronica.Importar_Alvos (fim) 2");
  ASSERT_NE(inicio, std::string::npos);
  EXPECT_LT(inicio, status);
  const auto xml = log.find("Enviar_Status_Importacao FIM - xml=" + corpo);
  EXPECT_LT(status, xml);
  EXPECT_LT(xml, fim);
  EXPECT_NE(fim, std::string::npos);
}

// Vehicles A then B (and A again) are reported as B, A; an unregistered one is
// answered and left out; option ASSOCIACAOALVOSVEICULOS 0 removes the listed
// vehicles' associations first, 1 keeps them.
TEST_F(ImportaAlvosFixture, AssociatesWithTheListedVehiclesNewestFirst) {
  // Option 1 keeps existing associations, and this import gives "Antigo" its one association with
  // vehicle 10.
  importa(veiculos({"0a"}) + "<ASSOCIACAOALVOSVEICULOS>1</ASSOCIACAOALVOSVEICULOS>",
          "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Antigo", kLatSP, kLonSP));
  ASSERT_EQ(associacoes().size(), 1u);

  // " 0a " and "0A" are the same vehicle once trimmed and case-folded, so A is associated once. FF
  // is unregistered and answered before the status document.
  const std::string recebido = importa(veiculos({"0A", "0b", " 0a "}) + veiculos({"FF"}),
                                       "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Loja 1", kLatSP, kLonSP) +
                                           alvo("Loja 2", "-23.5", "-46.5"));
  EXPECT_EQ(recebido,
            erro(" Veículo ff não está cadastrado !"_cp, "-9", "ff") +
                documento(resposta("g", itemStatus("loja 1", "23 32 51.3\" s", "46 37 59.8\" w", 0,
                                                   {{"00000B", 0}, {"00000A", 0}}) +
                                            itemStatus("loja 2", "-23.5", "-46.5", 0, {{"00000B", 0}, {"00000A", 0}}))));
  // the association of "Antigo" was removed (option 0 by default)
  EXPECT_THAT(associacoes(), ElementsAre("11|loja 1|8|80|3|1", "10|loja 1|7|70|3|1", "11|loja 2|8|80|3|1",
                                         "10|loja 2|7|70|3|1"));

  // This adds vehicle 12 to "Loja 1", giving 5 rows. The identical import after it must not create
  // a sixth.
  importa(veiculos({"0C"}) + "<ASSOCIACAOALVOSVEICULOS>1</ASSOCIACAOALVOSVEICULOS>",
          "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Loja 1", kLatSP, kLonSP));
  EXPECT_EQ(associacoes().size(), 5u);
  // importing again keeps one row per target and vehicle
  importa(veiculos({"0C"}) + "<ASSOCIACAOALVOSVEICULOS>1</ASSOCIACAOALVOSVEICULOS>",
          "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Loja 1", kLatSP, kLonSP));
  EXPECT_EQ(associacoes().size(), 5u);
}

// An IDTERMINAL without text ends the walk of the options: the vehicles read so
// far are kept, the options after it keep their defaults and no association is
// removed.
TEST_F(ImportaAlvosFixture, AnEmptyTerminalEndsTheWalkAndRemovesNothing) {
  // The first import runs with the default option 0 and associates "Loja" with vehicle 10.
  importa(veiculos({"0A"}), "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Loja", kLatSP, kLonSP));
  // The empty IDTERMINAL stops reading, so 0B is never listed and ACAONOVOS keeps its default.
  // "Nova" is still stored and associated with A only, and "Loja" keeps its association.
  const std::string recebido = importa(veiculos({"0A", "", "0B"}) + "<ACAONOVOS>1</ACAONOVOS>",
                                       "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Nova", "-10", "-40"));
  EXPECT_EQ(recebido, documento(resposta("g", itemStatus("nova", "-10", "-40", 0, {{"00000A", 0}}))));
  EXPECT_THAT(associacoes(), ElementsAre("10|loja|7|70|3|1", "10|nova|7|70|3|1"));
}

// The names stored by the central's own screens keep their capitals; the
// imported ones arrive lower-cased and still meet them.
TEST_F(ImportaAlvosFixture, NamesTakenGeneratedAndCarriedOver) {
  // The capitalised names stand for rows written outside the import; the lower-cased imported
  // names must still match them.
  amb.executaSSE("INSERT INTO tGrupo (IdGrupo, Nome_Grupo) VALUES (9, 'Centro')");
  amb.executaSSE("INSERT INTO tAlvo (IdGrupo, Nome_Alvo, Lat_Alvo, Lon_Alvo) VALUES (9, 'Loja', 'x', 'y'), "
                 "(9, 'Loja [00001]', 'x', 'y')");
  // "Loja" finds "Loja" and "Loja [00001]" taken and becomes "loja [00002]". Empty and blank names
  // take the group name with " [00000001]" and add " [00001]" when that is taken. The target
  // without LATITUDE carries -23.6 over from the target before it, as the reply shows.
  const std::string recebido =
      importa("<ACAOCADASTRADOS>1</ACAOCADASTRADOS>",
              "<NOMEGRUPO> Centro </NOMEGRUPO>" + alvo("Loja", kLatSP, kLonSP) + alvo("", "-23.5", "-46.5") +
                  alvo("  ", "-23.6", "-46.625") + alvo("", "", "-46.7", true));
  EXPECT_EQ(recebido, documento(resposta("centro", itemStatus("loja", "23 32 51.3\" s", "46 37 59.8\" w", 0) +
                                                      itemStatus("", "-23.5", "-46.5", 0) +
                                                      itemStatus("", "-23.6", "-46.625", 0) +
                                                      itemStatus("", "-23.6", "-46.7", 0))));
  // the second unnamed target meets "centro [00000001]" and is renamed; the
  // last one has no NOMEALVO and takes the name in use before it (the renamed
  // one), which exists, so it is renamed again
  // the group "Centro" is found as well: no second group
  EXPECT_THAT(alvos(), ElementsAre("Loja|x|y|9", "Loja [00001]|x|y|9", "loja [00002]|" + kLatSP + "|" + kLonSP + "|9",
                                   "centro [00000001]|23°30'00.0\" S|46°30'00.0\" W|9"_cp,
                                   "centro [00000001] [00001]|23°36'00.0\" S|46°37'30.0\" W|9"_cp,
                                   "centro [00000001] [00001] [00001]|23°36'00.0\" S|46°42'00.0\" W|9"_cp));
  // " Centro " is trimmed and matched to group 9, so no group is added.
  EXPECT_EQ(amb.conta("SELECT count(*) FROM tGrupo"), 1);

  // with ACAOCADASTRADOS 0 a target without NOMEALVO overwrites the one before it
  importa("", "<NOMEGRUPO>Centro</NOMEGRUPO>" + alvo("Loja", "-10", "-40") + alvo("", "", "-41", true));
  // The nameless target overwrites "Loja" with the carried-over latitude -10 and its own -41. The
  // name keeps its capitals because the row is updated, not replaced.
  EXPECT_EQ(amb.linhas("SELECT Lat_Alvo, Lon_Alvo FROM tAlvo WHERE Nome_Alvo = 'Loja'"),
            std::vector<std::string>{"10°00'00.0\" S|41°00'00.0\" W"_cp});
}

// Under ACAOCADASTRADOS 2 an existing name is answered with status 1 and left as it was. Pairs
// where both texts are unreadable, both zero or both blank are refused.
TEST_F(ImportaAlvosFixture, CoordinatePairsAndOptionsDecideWhatIsStored) {
  amb.executaSSE("INSERT INTO tAlvo (IdGrupo, Nome_Alvo) VALUES (9, 'Existente')");
  const std::string recebido =
      importa("<ACAOCADASTRADOS>2</ACAOCADASTRADOS>",
              "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Marcador", "ABC", kLonSP) + alvo("Dois marcadores", "ABC", "XYZ") +
                  alvo("Zeros", "0", "0") + alvo("Vazios", "  ", " ") + alvo("Existente", "-10", "-40"));
  EXPECT_EQ(recebido, documento(resposta("g", itemStatus("marcador", "abc", "46 37 59.8\" w", 0) +
                                                  itemStatus("dois marcadores", "abc", "xyz", 1) +
                                                  itemStatus("zeros", "0", "0", 1) + itemStatus("vazios", "", "", 1) +
                                                  itemStatus("existente", "-10", "-40", 1))));
  EXPECT_THAT(alvos(), ElementsAre("Existente|||9", "marcador|" + kMarcadorLat + "|" + kLonSP + "|1"));

  // ACAONOVOS 1 skips the new name "Novo" but still overwrites "Existente". The overwrite sets its
  // coordinates, lower-cases its name and moves it to group 1.
  importa("<ACAONOVOS>1</ACAONOVOS>", "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Novo", "-10", "-40") +
                                          alvo("Existente", "-10", "-40"));
  EXPECT_THAT(alvos(), ElementsAre("existente|10°00'00.0\" S|40°00'00.0\" W|1"_cp,
                                   "marcador|" + kMarcadorLat + "|" + kLonSP + "|1"));
}

// Option values the import does not know refuse the document before anything
// changes: no association is removed and nothing is stored.
TEST_F(ImportaAlvosFixture, UnknownOptionValuesRefuseTheDocument) {
  // This import creates the association that the refused documents below must leave in place.
  importa(veiculos({"0A"}), "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Loja", kLatSP, kLonSP));
  ASSERT_EQ(associacoes().size(), 1u);
  // The error names the tag and the refused value and carries telecommand -9. It carries no
  // terminal, even though a vehicle was listed.
  EXPECT_EQ(importa(veiculos({"0A"}) + "<ACAONOVOS>2</ACAONOVOS>", "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Nova", "1", "2")),
            erro("Tag <AcaoNovos> com valor inválido (2), não é possível realizar a Importação de Alvos"_cp, "-9"));
  EXPECT_EQ(importa("<ACAOCADASTRADOS>3</ACAOCADASTRADOS>", "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Loja", "1", "2")),
            erro("Tag <AcaoCadastrados> com valor inválido (3), não é possível realizar a Importação de Alvos"_cp,
                 "-9"));
  EXPECT_EQ(associacoes().size(), 1u);
  EXPECT_THAT(alvos(), ElementsAre("loja|" + kLatSP + "|" + kLonSP + "|1"));
}

// With no NOMEGRUPO, the group is named after the date of kAgora and reported with an empty name.
// Everything after the first GRUPOALVO is ignored.
TEST_F(ImportaAlvosFixture, GroupNamedByDateOnlyTheFirstGroupAndEmptyGroupRefused) {
  const std::string recebido = importa("", alvo("A", "-10", "-40") + "</GRUPOALVO><GRUPOALVO><NOMEGRUPO>Outro</NOMEGRUPO>" +
                                               alvo("B", "-10", "-40"));
  EXPECT_EQ(recebido, documento(resposta("", itemStatus("a", "-10", "-40", 0))));
  EXPECT_THAT(amb.linhas("SELECT IdGrupo, Nome_Grupo FROM tGrupo"), ElementsAre("1|02/01/2024"));
  EXPECT_THAT(alvos(), ElementsAre("a|10°00'00.0\" S|40°00'00.0\" W|1"_cp));

  // An empty group body and a telecommand with no body at all give the same refusal. Its
  // telecommand field is empty.
  EXPECT_EQ(importa("", ""),
            erro("Tag <GrupoAlvo> está em branco, não é possível realizar a Importação de Alvos"_cp, ""));
  amb.envia(cliente, AmbienteSeguranca::telecomando("-9"));
  EXPECT_EQ(amb.canal.recebido(cliente),
            erro("Tag <GrupoAlvo> está em branco, não é possível realizar a Importação de Alvos"_cp, ""));
}

// A vehicle at its capacity gets association status 1; the Zeta unit, in the
// capacity table, still has room.
TEST_F(ImportaAlvosFixture, VehicleAtItsCapacityRefusesFurtherTargets) {
  // Gives vehicles 10 and 11 250 associations each, which is already the limit for 10 (model 1).
  amb.executaSSE("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                 "INSERT INTO tAlvoVeic (IdVeiculo, IdAlvo) SELECT v, 1000 + i FROM n, (SELECT 10 AS v UNION SELECT 11)");
  const std::string recebido =
      importa(veiculos({"0A", "0B"}) + "<ASSOCIACAOALVOSVEICULOS>1</ASSOCIACAOALVOSVEICULOS>",
              "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Um", "-10", "-40") + alvo("Dois", "-11", "-41"));
  // Vehicle 10 answers 1 for both targets and stays at 250, while vehicle 11 reaches 252. The
  // targets themselves are stored with status 0.
  EXPECT_EQ(recebido, documento(resposta("g", itemStatus("um", "-10", "-40", 0, {{"00000B", 0}, {"00000A", 1}}) +
                                                  itemStatus("dois", "-11", "-41", 0, {{"00000B", 0}, {"00000A", 1}}))));
  EXPECT_EQ(amb.conta("SELECT count(*) FROM tAlvoVeic WHERE IdVeiculo = 10"), 250);
  EXPECT_EQ(amb.conta("SELECT count(*) FROM tAlvoVeic WHERE IdVeiculo = 11"), 252);
}

// A NULL bound means no limit. VersaoDe is inclusive and VersaoAte exclusive: model 1 accepts
// 2.1.0 and 2.2.9 but refuses 2.3.0. Model 4 has no row and never qualifies.
TEST(SuportaMilAlvos, ModelsVersionsAndRanges) {
  AmbienteSeguranca amb;
  amb.executa("INSERT INTO SuportaMilAlvos (Rastreador, VersaoDe, VersaoAte) VALUES (3, NULL, NULL), "
              "(2, '2.0.0', NULL), (1, '2.1.0', '2.3.0')");
  const struct {
    int modelo;
    const char* versao;
    bool mil;
  } casos[] = {{3, "", true},       {3, "0.1", true},   {2, "1.9.9", false}, {2, "2.0.0", true},
               {2, "3.0", true},    {1, "2.0.9", false}, {1, "2.1.0", true},  {1, "2.2.9", true},
               {1, "2.3.0", false}, {4, "2.2.0", false}};
  // The check reads the capacity table from the database handle and takes the model and version
  // text as they stand.
  for (const auto& c : casos)
    EXPECT_EQ(security::SuportaMilAlvos(*amb.dbZenthora, c.modelo, c.versao), c.mil) << c.modelo << " " << c.versao;
}

// A target whose row cannot be stored gets status 1 and the import goes on;
// texts longer than their column are cut, and a long name found again is
// overwritten, not stored twice.
TEST_F(ImportaAlvosFixture, FailuresAndLongTextsStayWithTheirTarget) {
  // The trigger matches "falha", so it fires on the lower-cased imported name. The refusal gives
  // status 1, and the target after it still imports.
  amb.executaSSE("CREATE TRIGGER recusa BEFORE INSERT ON tAlvo WHEN NEW.Nome_Alvo = 'falha' "
                 "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
  const std::string longo(60, 'n');
  const std::string cidade(30, 'c');
  // The second pass must find the 50-character stored name from the 60-character text and
  // overwrite it. It must not add a row or a second association.
  for (int vez = 0; vez < 2; ++vez) {
    const std::string recebido =
        importa(veiculos({"0A"}), "<NOMEGRUPO>G</NOMEGRUPO>" + alvo("Falha", "-10", "-40") +
                                      alvo(longo, "-11", "-41", false, "<CIDADE>" + cidade + "</CIDADE><UF>SPX</UF>"));
    EXPECT_EQ(recebido, documento(resposta("g", itemStatus("falha", "-10", "-40", 1) +
                                                    itemStatus(longo, "-11", "-41", 0, {{"00000A", 0}}))));
  }
  // The name is cut to 50 characters, the city to 25 and the state to 2 ("SPX" is stored as "sp").
  // The reply still shows the full name as received.
  EXPECT_THAT(amb.linhas("SELECT Nome_Alvo, Cid_Alvo, UF_Alvo FROM tAlvo"),
              ElementsAre(longo.substr(0, 50) + "|" + cidade.substr(0, 25) + "|sp"));
  EXPECT_EQ(associacoes().size(), 1u);
}

}  // namespace
