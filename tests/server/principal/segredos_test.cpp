#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "central/central.h"
#include "platform/crypto/md5.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "server/link/client_link.h"
#include "server/principal.h"
#include "tests/server/events/central_eventos.h"
#include "tests/support/cliente_qt.h"
#include "tests/support/laco_eventos.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::text::literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSenha = "Kv7Segredo";       // MARIA's
constexpr const char* kSenhaErrada = "Qx9Engano";  // what a wrong log-in tries

mode_t modoDe(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

std::string login(const std::string& nome, const std::string& senha) {
  return "<TeleComando><CodMsg>-27</CodMsg><LoginOperador>" + nome + "</LoginOperador><Senha>" + senha +
         "</Senha></TeleComando>";
}

// The server object on an embedded central, with its own folder (KORVATEL.INI,
// the log files, the buffer's disk mirror) apart from the central's databases.
struct SegredosFixture : ::testing::Test {
  mode_t umaskAntes = ::umask(022);
  test::TempDir dir;
  std::string pasta = dir.file("korvatel");
  std::string ini = pasta + "/KORVATEL.INI";
  central::CentralFiles files;
  runtime::Bancos bancos;
  std::optional<int> codigoSaida;
  std::unique_ptr<server::TFPrincipal> principal;

  void SetUp() override {
    central::CentralOptions opt;
    opt.port = 0;
    files = central::createCentral(dir.file("central"), opt);
    fs::create_directory(pasta);
    fs::copy_file(files.ini, ini);
    ini::IniFile f(ini);
    f.writeString("KORVATEL", "SOLICITA_LOGIN", "SIM");
    f.writeString("KORVATEL", "TELECMD", "-27");
    f.writeString("KORVATEL", "LogaXMLRecebido", "1");
    f.writeString("KORVATEL", "Tam_Max_XML_Recebido", "400");
    auto c = db::Connection::open(files.urlZenthora);
    db::Statement st(*c, std::string("INSERT INTO tUsuario (idUsuario, Login, Nome, Senha, Status, HabKVT) "
                                     "VALUES (7, 'MARIA', 'Maria Souza', :senha, 1, 1)"));
    st.bindBinary("senha", crypto::md5(text::upperAscii(kSenha))).execute();
  }
  void TearDown() override {
    if (principal) principal->FormClose(nullptr);
    principal.reset();
    QCoreApplication::processEvents();
    ::umask(umaskAntes);
  }

  server::TFPrincipal& cria() {
    bancos.dbZenthora = db::Connection::open(files.urlZenthora);
    server::OpcoesServidor opcoes;
    opcoes.programDir = pasta;
    opcoes.workDir = pasta;
    opcoes.termina = [this](int code) { codigoSaida = code; };
    opcoes.mostraMensagem = [](const std::string&) {};
    principal = std::make_unique<server::TFPrincipal>(opcoes, bancos, 1000);
    return *principal;
  }

  std::string logTexto() const {
    std::string todo;
    for (const auto& e : fs::directory_iterator(pasta))
      if (e.path().extension() == ".log") todo += test::readFile(e.path().string());
    return todo;
  }
  std::size_t conta(const std::string& trecho) const {
    const std::string log = logTexto();
    std::size_t n = 0;
    for (auto p = log.find(trecho); p != std::string::npos; p = log.find(trecho, p + 1)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(SegredosFixture, LogInsLeaveNoPasswordInAnyFileAndNoFileOpenToEveryUser) {
  auto& p = cria();
  ASSERT_TRUE(p.FormCreate()) << logTexto();
  ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);

  test::ClienteQt operador, intruso;
  operador.conecta(p.portaEscuta());
  intruso.conecta(p.portaEscuta());
  ASSERT_TRUE(test::esperaAte([&] { return p.link()->NumConexoes() == 2; }));

  // A wrong and a right log-in and a document with a syntax error, each
  // holding a password, one at a time so each is logged as received alone;
  // and from the other client a document that never ends.
  const std::string sintaxe = "<telecomando><codmsg>-27</codmsg><loginoperador>maria</loginoperador><senha>" +
                              std::string(kSenhaErrada) + "</senha><x></telecomando>";
  for (const std::string& documento : {login("maria", kSenhaErrada), login("maria", kSenha), sintaxe}) {
    const std::size_t antes = conta("Tratando XML=");
    operador.envia(documento);
    ASSERT_TRUE(test::esperaAte([&] { return conta("Tratando XML=") == antes + 1; })) << logTexto();
  }
  intruso.envia("<telecomando><codmsg>-27</codmsg><senha>" + std::string(kSenha) + std::string(400, ' '));
  ASSERT_TRUE(test::esperaAte([&] { return conta("descartado") == 1; })) << logTexto();
  for (int i = 0; i < 12; ++i) p.tmrProcessaTimer();  // a queued document every third tick
  ASSERT_EQ(conta("] Login do operador [MARIA]"), 2u) << logTexto();

  // the reply waits in the buffer and its disk mirror
  const std::string espelho = pasta + "/BufferEnvio.txt";
  ASSERT_TRUE(fs::exists(espelho));
  EXPECT_EQ(modoDe(espelho), 0640u);

  // a row for the event pass, so the flush rewrites the positions in KORVATEL.INI
  auto base = db::Connection::open(files.urlBase);
  test::postaEvento(*base, "tEvtPost02", "#5,2,01#21,4,1A2B");
  for (int i = 0; i < 3; ++i) p.tmrProcessaTimer();
  p.link()->Esvazia_Buffer_Envio();
  ASSERT_TRUE(test::esperaAte([&] { return !p.link()->EnvioEmAndamento(); }));
  ASSERT_TRUE(test::esperaAte([&] { return operador.recebido.find("<StsLogin> 0 </StsLogin>") != std::string::npos; }))
      << operador.recebido;
  EXPECT_EQ(ini::IniFile(ini).readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 0), 1);
  EXPECT_EQ(modoDe(ini), 0600u);  // the rewrite kept the mode the file had

  // the audit entries, with the client's address and port, and the masked documents
  const std::string cliente = "127.0.0.1:" + std::to_string(operador.portaLocal());
  EXPECT_EQ(conta("[tTeleCmd.EfetuaLogin] Login do operador [MARIA] do Cliente [" + cliente +
                  "]: recusado, senha não confere (StsLogin 2)"_cp),
            1u);
  EXPECT_EQ(conta("[tTeleCmd.EfetuaLogin] Login do operador [MARIA] do Cliente [" + cliente + "]: aceito (StsLogin 0)"),
            1u);
  const std::string mascarado =
      "<telecomando><codmsg>-27</codmsg><loginoperador>maria</loginoperador><senha>***</senha></telecomando>";
  EXPECT_EQ(conta("Tratando XML=" + mascarado + "\r\n"), 2u) << logTexto();
  EXPECT_EQ(conta("\r\n" + mascarado + "\r\n"), 2u);  // as received, with LogaXMLRecebido=1
  EXPECT_EQ(conta("XML com erro sintaxe:\r\n<telecomando><codmsg>-27</codmsg><loginoperador>maria</loginoperador>"
                  "<senha>***</senha><x></telecomando>"),
            1u);
  EXPECT_EQ(conta("<telecomando><codmsg>-27</codmsg><senha>***\r\n"), 1u);  // the discarded one

  // no file the server wrote holds either password, in any case
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta)) {
    ASSERT_TRUE(e.is_regular_file()) << e.path();
    const std::string nome = e.path().filename().string();
    nomes.push_back(nome);
    const std::string texto = text::lowerAscii(test::readFile(e.path().string()));
    for (const char* senha : {kSenha, kSenhaErrada})
      EXPECT_EQ(texto.find(text::lowerAscii(senha)), std::string::npos) << nome << " holds " << senha;
    if (e.path().extension() == ".log") {
      EXPECT_EQ(modoDe(e.path().string()), 0640u) << nome;
    }
    EXPECT_EQ(modoDe(e.path().string()) & 07, 0u) << nome;  // nothing for every user
  }
  EXPECT_NE(std::find(nomes.begin(), nomes.end(), "KORVATEL01.log"), nomes.end());
  EXPECT_FALSE(codigoSaida);
}
