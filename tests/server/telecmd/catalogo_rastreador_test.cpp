// The tracker catalogue rules: section RASTREADORES of KORVATEL.INI as written
// by hand, and the central's table tRegraRastreadorKVT overriding it rule by
// rule, or missing altogether.
#include <gtest/gtest.h>

#include <string>

#include "central/central.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "server/telecmd/catalogo_rastreador.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::telecmd;

namespace {

// One line per rule as "Regra Rastreador [min..max]", so a whole list compares as one string and a
// mismatch shows up in the failure text.
std::string descreve(const std::vector<RegraRastreador>& regras) {
  std::string s;
  for (const RegraRastreador& r : regras)
    s += r.Regra + " " + std::to_string(r.Rastreador) + " [" + r.VersaoMinima + ".." + r.VersaoMaxima + "]\n";
  return s;
}

}  // namespace

TEST(RegrasDoIni, ReadsEveryFormOfEntryAndSetsAsideWhatItCannotRead) {
  struct Caso {
    const char* nome;
    // The four INI strings, in the order ModeloComPlano, ModelosMensagemPre, AceitaTextoSatelite,
    // AceitaFormatadaSatelite, as the expected rule names show.
    runtime::RegrasRastreadorIni ini;
    std::string regras;
    std::vector<std::string> ilegiveis;
  };
  // Worked forms from the cases: "6: 1.0 .. 1.5 " trims to [1.0..1.5], "..2.9" has only a top, a
  // bare "7:2.1" is both bounds [2.1..2.1], blanks and empty items vanish, and models come out
  // sorted (" 9 , ,2" gives 2 then 9).
  const Caso casos[] = {
      {"nothing written, no rule", {}, "", {}},
      {"the demo's values",
       {"1", "2,3,6,7,8,9", "3:3.0..", "3:3.2.."},
       "ModeloComPlano 1 [..]\nModelosMensagemPre 2 [..]\nModelosMensagemPre 3 [..]\nModelosMensagemPre 6 [..]\n"
       "ModelosMensagemPre 7 [..]\nModelosMensagemPre 8 [..]\nModelosMensagemPre 9 [..]\n"
       "AceitaTextoSatelite 3 [3.0..]\nAceitaFormatadaSatelite 3 [3.2..]\n",
       {}},
      {"blanks, empty items, models sorted, every version form",
       {" 4 ", " 9 , ,2", "5, 3:..2.9 ,6: 1.0 .. 1.5 ", "7:2.1"},
       "ModeloComPlano 4 [..]\nModelosMensagemPre 2 [..]\nModelosMensagemPre 9 [..]\n"
       "AceitaTextoSatelite 3 [..2.9]\nAceitaTextoSatelite 5 [..]\nAceitaTextoSatelite 6 [1.0..1.5]\n"
       "AceitaFormatadaSatelite 7 [2.1..2.1]\n",
       {}},
      {"what cannot be read is left out, the rest stays",
       {"1,2", "x,3,4:1.0", "3:,abc,8", ""},
       "ModeloComPlano 1 [..]\nModelosMensagemPre 3 [..]\nAceitaTextoSatelite 8 [..]\n",
       {"ModeloComPlano=2", "ModelosMensagemPre=x", "ModelosMensagemPre=4:1.0", "AceitaTextoSatelite=3:",
        "AceitaTextoSatelite=abc"}},
  };
  // In the last case each unreadable item is set aside as "Key=item" while the readable ones of
  // the same key stay, for example a second model under ModeloComPlano, "x", a version under
  // ModelosMensagemPre, and "3:" with nothing after the colon.
  for (const Caso& c : casos) {
    const RegrasDoIni lidas = LeRegrasDoIni(c.ini);
    EXPECT_EQ(descreve(lidas.regras), c.regras) << c.nome;
    EXPECT_EQ(lidas.ilegiveis, c.ilegiveis) << c.nome;
  }
}

TEST(RegrasDoIni, SectionRastreadoresIsReadWithTheKorvatelKeys) {
  test::TempDir dir;
  const std::string path = dir.file("KORVATEL.INI");
  // CRLF line endings and a [KORVATEL] section ahead of [RASTREADORES]; the four keys must arrive
  // as the raw strings, unparsed.
  test::writeFile(path, "[KORVATEL]\r\nNOME_MR=ModCom02\r\n[RASTREADORES]\r\nModeloComPlano=1\r\n"
                        "ModelosMensagemPre=2,3\r\nAceitaTextoSatelite=3:3.0..\r\nAceitaFormatadaSatelite=3:3.2..\r\n");
  runtime::tConfiguracao cfg;
  runtime::LeChavesKorvatel(ini::IniFile(path), cfg);
  EXPECT_EQ(cfg.RASTREADORES.ModeloComPlano, "1");
  EXPECT_EQ(cfg.RASTREADORES.ModelosMensagemPre, "2,3");
  EXPECT_EQ(cfg.RASTREADORES.AceitaTextoSatelite, "3:3.0..");
  EXPECT_EQ(cfg.RASTREADORES.AceitaFormatadaSatelite, "3:3.2..");
}

// A fresh central per test, with the rules read from INI strings like the demo's: one plan model,
// three pre-defined message models and the two satellite versions for model 3.
struct CatalogoNaCentral : ::testing::Test {
  test::TempDir dir;
  central::CentralFiles files = central::createCentral(dir.file("c"));
  std::unique_ptr<db::Connection> zenthora = db::Connection::open(files.urlZenthora);
  const std::vector<RegraRastreador> doIni =
      LeRegrasDoIni({"1", "2,3,6", "3:3.0..", "3:3.2.."}).regras;

  void sql(const std::string& texto) { db::Statement(*zenthora, texto).execute(); }
};

// An empty table leaves the INI in force: the models are joined with comma and space, and 3.1 sits
// below the 3.2 minimum while 3.2.1 passes, so three-part versions compare against two-part
// bounds.
TEST_F(CatalogoNaCentral, AnEmptyTableLeavesEveryRuleToTheIni) {
  ASSERT_TRUE(tCatalogoRastreadores::TabelaExiste(*zenthora));
  const auto c = tCatalogoRastreadores::Carrega(*zenthora, doIni);
  EXPECT_EQ(c.ModeloComPlano(), 1);
  EXPECT_EQ(c.TextoModelosMensagemPre(), "2, 3, 6");
  EXPECT_TRUE(c.AceitaTextoSatelite(3, "3.1"));
  EXPECT_FALSE(c.AceitaFormatadaSatelite(3, "3.1"));
  EXPECT_TRUE(c.AceitaFormatadaSatelite(3, "3.2.1"));
}

// Any row for a rule replaces all of that rule's INI entries: the pre-defined models become
// exactly 7 and 8, and model 5 accepts 1.5 but not 2.0 against the 1.0..1.9 range.
TEST_F(CatalogoNaCentral, ARuleWithRowsInTheTableTakesThemTheOthersStayTheIni) {
  sql("INSERT INTO tRegraRastreadorKVT (Regra, Rastreador, VersaoMinima, VersaoMaxima) VALUES "
      "('ModelosMensagemPre', 7, NULL, NULL), ('ModelosMensagemPre', 8, NULL, NULL), "
      "('AceitaTextoSatelite', 5, '1.0', '1.9')");
  const auto c = tCatalogoRastreadores::Carrega(*zenthora, doIni);
  EXPECT_EQ(c.TextoModelosMensagemPre(), "7, 8");
  EXPECT_FALSE(c.AceitaMensagemPre(2));
  EXPECT_TRUE(c.AceitaTextoSatelite(5, "1.5"));
  EXPECT_FALSE(c.AceitaTextoSatelite(5, "2.0"));
  EXPECT_FALSE(c.AceitaTextoSatelite(3, "3.1"));  // the INI's row of this rule is replaced
  EXPECT_EQ(c.ModeloComPlano(), 1);               // untouched rules stay the INI's
  EXPECT_TRUE(c.AceitaFormatadaSatelite(3, "3.2"));
}

// Without the table the INI rules come back unchanged, and without INI rules the catalogue is
// empty.
TEST_F(CatalogoNaCentral, ACentralWithoutTheTableLoadsTheIniRules) {
  sql("DROP TABLE tRegraRastreadorKVT");
  EXPECT_FALSE(tCatalogoRastreadores::TabelaExiste(*zenthora));
  const auto c = tCatalogoRastreadores::Carrega(*zenthora, doIni);
  EXPECT_EQ(c.Regras(), doIni);
  EXPECT_TRUE(tCatalogoRastreadores::Carrega(*zenthora).Regras().empty());
}
