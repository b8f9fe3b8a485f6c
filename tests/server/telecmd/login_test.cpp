/*
 * Tests the log-in telecommand through an AmbienteTeleCmd environment. Each test builds a -27
 * document and sends it over a simulated channel, then checks the reply, the client record, the
 * logged-in user id, the screen lines in lberro and the log. SetUp seeds four users, one per
 * outcome: accepted, a name needing markup escaping, not enabled, and inactive. Passwords are
 * stored as the MD5 of their ASCII upper case, so any case of the clear text matches. The helpers
 * build the request, the expected success and error documents and the expected screen line, all
 * tied to the environment's fixed clock and channel addresses.
 */
#include <gtest/gtest.h>

#include <QHostAddress>

#include <string>
#include <vector>

#include "platform/crypto/md5.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "server/telecmd/tele_cmd.h"
#include "tests/server/telecmd/ambiente_telecmd.h"

using namespace kvt;
using namespace kvt::text::literals;
using kvt::test::AmbienteTeleCmd;
using kvt::test::documento;

namespace {

// One row for tUsuario. The defaults of 1 for status and habKvt give an accepted user; the tests
// show habKvt 0 yields StsLogin 3 and status 0 yields StsLogin 4.
struct Usuario {
  int id;
  std::string login;
  std::string nome;
  std::string senha;  // clear text; the central keeps the digest of its upper case
  int status = 1;
  int habKvt = 1;
};

struct LoginFixture : ::testing::Test {
  AmbienteTeleCmd amb{"-27"};

  void SetUp() override {
    cadastra({7, "MARIA", "Maria Souza", "segredo"});
    // The name is a CP1252 literal holding an ampersand, so the reply must escape it while the
    // client record keeps it raw.
    cadastra({8, "JOAO", "João & Filhos"_cp, "abc"});
    // Positional fields here are status 1 and habKvt 0, so this user is found but not enabled; the
    // next user is enabled but has status 0.
    cadastra({9, "PEDRO", "Pedro", "abc", 1, 0});
    cadastra({10, "ANA", "Ana", "abc", 0, 1});
  }

  void cadastra(const Usuario& u) {
    db::Statement st(*amb.dbZenthora,
                     std::string("INSERT INTO tUsuario (idUsuario, Login, Nome, Senha, Status, HabKVT) "
                                 "VALUES (:id, :login, :nome, :senha, :status, :hab)"));
    st.bindInt("id", u.id)
        .bindText("login", u.login)
        .bindText("nome", u.nome)
        .bindBinary("senha", crypto::md5(text::upperAscii(u.senha)))
        .bindInt("status", u.status)
        .bindInt("hab", u.habKvt);
    st.execute();
  }

  // resto is pasted verbatim after the password element. It adds optional elements and can also
  // carry empty or malformed ones on purpose.
  static std::string login(const std::string& nome, const std::string& senha, const std::string& resto = "") {
    return "<telecomando><codmsg>-27</codmsg><loginoperador>" + nome + "</loginoperador><senha>" + senha +
           "</senha>" + resto + "</telecomando>";
  }

  // The exact success document, code -58 with StsLogin 0, including the blanks the sender puts
  // around each value.
  static std::string resposta(const std::string& operador) {
    return documento(" <DataHoraEm> 02/01/2024 03:04:05 </DataHoraEm>  <CodMsg> -58 </CodMsg>  <NomeOperador> " +
                     operador + " </NomeOperador>  <StsLogin> 0 </StsLogin>");
  }

  // The exact error document, code -40, sent for an element that is missing, empty or unreadable.
  static std::string erro(const std::string& msg) {
    return documento(" <DataHoraEm> 02/01/2024 03:04:05 </DataHoraEm> <CodMsg> -40</CodMsg>  <MsgErro> " + msg +
                     " </MsgErro>");
  }

  // The screen line added for every checked attempt. sts is the StsLogin as text, from -1 up to 4;
  // operador is empty when no user matched.
  std::string linha(int cliente, const std::string& operador, const std::string& sts) {
    return "Recebido TeleComando de login de IP:" + amb.canal.ip(cliente) + " Operador[" + operador +
           "] Status Login[" + sts + "]";
  }
};

}  // namespace

// One environment serves every pass. Each pass opens a new connection and clears lberro first, and
// resets IdUsuarioLogado to -1 afterwards, so each pass must set the user again.
TEST_F(LoginFixture, PasswordsLogInWhateverTheirCaseAndSurroundingBlanks) {
  const std::string senhas[] = {"segredo", "SEGREDO", "SeGrEdO", "  segredo  ", "\tsegredo "};
  for (const std::string& senha : senhas) {
    AmbienteTeleCmd& a = amb;
    // The connection starts with Comunica "Nao"; only an accepted log-in turns it to "Sim".
    const int c = a.canal.conecta("Nao");
    a.status.lberro.clear();
    a.envia(c, login("maria", senha));
    EXPECT_EQ(a.canal.recebido(c), resposta("Maria Souza")) << senha;
    const auto r = a.canal.registro(c);
    EXPECT_EQ(r.Comunica, "Sim") << senha;
    EXPECT_EQ(r.IdUsuario, 7);
    EXPECT_EQ(r.Operador, "Maria Souza");
    EXPECT_EQ(a.estado.IdUsuarioLogado, 7);
    ASSERT_EQ(a.status.lberro.size(), 1u);
    EXPECT_EQ(a.status.lberro.at(0), linha(c, "Maria Souza", "0"));
    a.canal.desconecta(c);
    a.estado.IdUsuarioLogado = -1;
  }
  // UltimaResposta holds the last document sent, without the wrapping that documento adds.
  EXPECT_EQ(amb.teleCmd->UltimaResposta(),
            " <DataHoraEm> 02/01/2024 03:04:05 </DataHoraEm>  <CodMsg> -58 </CodMsg>  <NomeOperador> Maria Souza "
            "</NomeOperador>  <StsLogin> 0 </StsLogin>");
}

// Both login and password match whatever their case, but the reply uses the name as stored, with &
// escaped to &amp;.
TEST_F(LoginFixture, OperatorNameGoesOutAsStoredWithMarkupMadeSafe) {
  const int c = amb.canal.conecta("Nao");
  amb.envia(c, login("JoAo", "ABC"));
  EXPECT_EQ(amb.canal.recebido(c), resposta("João &amp; Filhos"_cp));
  EXPECT_EQ(amb.canal.registro(c).Operador, "João & Filhos"_cp);
}

// A refused log-in sends nothing to either connection. The second connection, already at "Sim",
// shows that no other client gets a message either.
TEST_F(LoginFixture, EveryFailureStatusSendsNoDocumentAndIsListed) {
  struct Caso {
    const char* nome;
    std::string xml;
    std::string operador;
    const char* sts;
  };
  const Caso casos[] = {
      {"unknown user", login("zeca", "abc"), "", "1"},
      {"wrong password", login("maria", "segredo2"), "Maria Souza", "2"},
      {"not enabled for this server", login("pedro", "abc"), "Pedro", "3"},
      {"not active", login("ana", "abc"), "Ana", "4"},
  };
  const int c = amb.canal.conecta("Nao");
  const int outro = amb.canal.conecta("Sim");
  for (const Caso& k : casos) {
    amb.status.lberro.clear();
    amb.envia(c, k.xml);
    EXPECT_EQ(amb.canal.recebidos(), (std::vector<std::string>{"", ""})) << k.nome;
    ASSERT_EQ(amb.status.lberro.size(), 1u) << k.nome;
    EXPECT_EQ(amb.status.lberro.at(0), linha(c, k.operador, k.sts)) << k.nome;
    EXPECT_EQ(amb.canal.registro(c).Comunica, "Nao") << k.nome;
  }
  // After four refusals there is still no log-in record, no logged-in user and nothing queued.
  EXPECT_EQ(amb.canal.registrosDeLogin(), 0);
  EXPECT_EQ(amb.estado.IdUsuarioLogado, -1);
  EXPECT_TRUE(amb.canal.enfileirados().empty());

  // valid credentials from an address and port without a client record: -1
  amb.status.lberro.clear();
  // Port 1 matches no open connection, so even the right password yields StsLogin -1 and no reply.
  amb.teleCmd->ExecutaTeleCmd(login("maria", "segredo"), amb.canal.ip(c), 1);
  EXPECT_EQ(amb.canal.recebidos(), (std::vector<std::string>{"", ""}));
  ASSERT_EQ(amb.status.lberro.size(), 1u);
  EXPECT_EQ(amb.status.lberro.at(0), linha(c, "Maria Souza", "-1"));
  EXPECT_EQ(amb.estado.IdUsuarioLogado, -1);
  (void)outro;
}

// An element error is answered with -40 before any user lookup, so lberro stays empty. An element
// that is absent gives the incomplete message. One that is present but empty or not numeric gives
// the per-tag message.
TEST_F(LoginFixture, ElementErrorsAreAnsweredInDocumentOrder) {
  const std::string semValor = " nao possui um valor esperado, nao e possivel realizar o Login no KVT";
  const std::string incompleto =
      "Telecomando incompleto provavelmente as tags estao em branco, nao e possivel realizar o Login no KVT";
  struct Caso {
    std::string xml;
    std::string msg;
  };
  const Caso casos[] = {
      {login("", "abc"), "Tag [LoginOperador]" + semValor},
      {"<telecomando><codmsg>-27</codmsg><loginoperador/><senha>abc</senha></telecomando>",
       "Tag [LoginOperador]" + semValor},
      {login("maria", ""), "Tag [Senha]" + semValor},
      // the first bad element ends the log-in: the later empty LoginOperador is never read
      {"<telecomando><codmsg>-27</codmsg><senha></senha><loginoperador></loginoperador></telecomando>",
       "Tag [Senha]" + semValor},
      {login("maria", "segredo", "<ultimoteleeventoprocessado>12a</ultimoteleeventoprocessado>"),
       "Tag [UltimoTeleEventoProcessado]" + semValor},
      {login("maria", "segredo", "<ultimoteleeventoprocessado></ultimoteleeventoprocessado>"),
       "Tag [UltimoTeleEventoProcessado]" + semValor},
      {"<telecomando><codmsg>-27</codmsg><senha>abc</senha></telecomando>", incompleto},
      {"<telecomando><codmsg>-27</codmsg><loginoperador>maria</loginoperador></telecomando>", incompleto},
  };
  const int c = amb.canal.conecta("Nao");
  for (const Caso& k : casos) {
    amb.status.lberro.clear();
    amb.envia(c, k.xml);
    EXPECT_EQ(amb.canal.recebido(c), erro(k.msg)) << k.xml;
    EXPECT_EQ(amb.status.lberro.size(), 0u) << k.xml;  // no log-in attempt
    EXPECT_EQ(amb.canal.registro(c).Comunica, "Nao");
  }
}

// Each case builds its own environment so the sequence pointer starts at 100. It moves only after
// an accepted log-in with one client connected, and only to a positive value below the current
// one.
TEST_F(LoginFixture, EventPointerRewindsOnlyForALoneClientAndOnlyBackwards) {
  struct Caso {
    const char* nome;
    int clientes;
    std::string ultimo;  // the element, or empty for none
    const char* senha;
    std::int32_t esperado;
  };
  const Caso casos[] = {
      {"back for the only client", 1, "50", "segredo", 50},
      {"equal stays", 1, "100", "segredo", 100},
      {"forward never", 1, "150", "segredo", 100},
      {"zero stays", 1, "0", "segredo", 100},
      {"negative stays", 1, "-5", "segredo", 100},
      {"absent stays", 1, "", "segredo", 100},
      {"another client connected", 2, "50", "segredo", 100},
      {"failed log-in", 1, "50", "errada", 100},
  };
  for (const Caso& k : casos) {
    AmbienteTeleCmd a("-27");
    db::Statement st(*a.dbZenthora, std::string("INSERT INTO tUsuario (idUsuario, Login, Nome, Senha) VALUES "
                                                "(7, 'MARIA', 'Maria', :senha)"));
    // The digest is inserted directly and upper-cased by hand, to follow the same storage rule as
    // cadastra.
    st.bindBinary("senha", crypto::md5("SEGREDO"));
    st.execute();
    a.estado.UltimoNumSeqProcessado = 100;
    const int c = a.canal.conecta("Nao");
    for (int i = 1; i < k.clientes; ++i) a.canal.conecta("Sim");
    const std::string resto =
        k.ultimo.empty() ? "" : "<ultimoteleeventoprocessado> " + k.ultimo + " </ultimoteleeventoprocessado>";
    a.envia(c, login("maria", k.senha, resto));
    EXPECT_EQ(a.estado.UltimoNumSeqProcessado, k.esperado) << k.nome;
  }
}

// Searches candidate passwords until one digest contains a zero byte, then stores that user. The
// candidates are already upper case, so the case rule cannot change their digest.
TEST_F(LoginFixture, DigestWithAZeroByteSurvivesTheDatabase) {
  // find a password whose digest holds a zero byte (about one in sixteen does)
  std::string senha;
  for (int i = 0; senha.empty(); ++i) {
    const std::string candidata = "ZERO" + std::to_string(i);
    if (crypto::md5(candidata).find('\0') != std::string::npos) senha = candidata;
  }
  cadastra({20, "NULO", "Nulo", senha});
  // MD5Texto ignores the surrounding blanks and returns the full 16 raw bytes, equal to the digest
  // of the bare password.
  const std::string digest = telecmd::tTeleCmd::MD5Texto(" " + senha + " ");
  ASSERT_EQ(digest.size(), 16u);
  EXPECT_EQ(digest, crypto::md5(senha));

  const int c = amb.canal.conecta("Nao");
  amb.envia(c, login("nulo", senha));
  // a digest cut at its zero byte anywhere on the way would fail the comparison
  EXPECT_EQ(amb.canal.recebido(c), resposta("Nulo"));
}

// A second accepted log-in replaces the user on both the record and the environment state. Both
// replies reach the connection in order.
TEST_F(LoginFixture, ASecondLogInOnTheSameConnectionOverwritesTheUser) {
  const int c = amb.canal.conecta("Nao");
  amb.envia(c, login("maria", "segredo"));
  amb.envia(c, login("joao", "abc"));
  EXPECT_EQ(amb.canal.registro(c).IdUsuario, 8);
  EXPECT_EQ(amb.estado.IdUsuarioLogado, 8);
  EXPECT_EQ(amb.canal.recebido(c), resposta("Maria Souza") + resposta("João &amp; Filhos"_cp));
}

namespace {

// The log entries of the log-ins, in order.
std::vector<std::string> entradasDeLogin(const std::string& log) {
  // For each marker, the entry starts just after the previous blank line (entries are separated by
  // \r\n\r\n), or at the start of the log. It ends at the next \r\n, so only each entry's first
  // line, with its level and time prefix, is kept.
  std::vector<std::string> out;
  const std::string marca = "[tTeleCmd.EfetuaLogin] ";
  for (std::size_t p = log.find(marca); p != std::string::npos; p = log.find(marca, p + 1)) {
    const std::size_t linha = log.rfind("\r\n\r\n", p);
    const std::size_t de = linha == std::string::npos ? 0 : linha + 4;
    out.push_back(log.substr(de, log.find("\r\n", p) - de));
  }
  return out;
}

}  // namespace

// Each case sends one document and expects exactly one new entry. The entry shows the login
// upper-cased with a newline turned into a blank, the client address and port, and the outcome in
// words.
TEST_F(LoginFixture, EveryLogInWritesOneEntryWithLoginAddressPortAndOutcomeButNoPassword) {
  const int c = amb.canal.conecta("Nao");
  const std::string cliente = amb.canal.ip(c) + ":" + std::to_string(amb.canal.porta(c));
  struct Caso {
    std::string xml;
    std::string entrada;
  };
  const std::string info = "[INFO][02/01/2024 03:04:05][tTeleCmd.EfetuaLogin] Login do operador [";
  const Caso casos[] = {
      {login("maria", "segredo"), info + "MARIA] do Cliente [" + cliente + "]: aceito (StsLogin 0)"},
      // a name on two lines is written on one: it cannot forge an entry
      {login("ze\nca", "Xyzzy1"),
       info + "ZE CA] do Cliente [" + cliente + "]: recusado, usuário inexistente (StsLogin 1)"_cp},
      {login("maria", "Xyzzy2"),
       info + "MARIA] do Cliente [" + cliente + "]: recusado, senha não confere (StsLogin 2)"_cp},
      {login("pedro", "abc"),
       info + "PEDRO] do Cliente [" + cliente + "]: recusado, usuário não habilitado para o KORVATEL (StsLogin 3)"_cp},
      {login("ana", "abc"), info + "ANA] do Cliente [" + cliente + "]: recusado, usuário inativo (StsLogin 4)"_cp},
      {login("maria", ""), info + "MARIA] do Cliente [" + cliente + "]: recusado, telecomando incompleto"},
  };
  std::size_t n = 0;
  for (const Caso& k : casos) {
    amb.envia(c, k.xml);
    const auto entradas = entradasDeLogin(amb.log());
    ASSERT_EQ(entradas.size(), ++n) << k.xml;
    EXPECT_EQ(entradas.back(), k.entrada);
  }
  // valid credentials from an address and port without a client record
  amb.teleCmd->ExecutaTeleCmd(login("maria", "segredo"), "10.1.2.3", 4567);
  EXPECT_EQ(entradasDeLogin(amb.log()).back(),
            info +
                "MARIA] do Cliente [10.1.2.3:4567]: recusado, cliente não encontrado na tabela de clientes "
                "(StsLogin -1)"_cp);
  // a failure while checking quotes the document, with the password hidden
  amb.executa("ALTER TABLE tUsuario RENAME TO tUsuarioFora");
  amb.envia(c, login("maria", "Xyzzy3"));
  EXPECT_NE(
      amb.log().find("XML que gerou erro:\r\n<telecomando><codmsg>-27</codmsg><loginoperador>maria</loginoperador>"
                     "<senha>***</senha></telecomando>\r\n"),
      std::string::npos)
      << amb.log();
  // No password used in this test may appear anywhere in the log, in either case.
  for (const char* senha : {"segredo", "SEGREDO", "Xyzzy", "XYZZY"})
    EXPECT_EQ(amb.log().find(senha), std::string::npos) << senha;
}

// Timing as traced: four refusals at the start, then the clock moves 60000 ms. Those refusals are
// exactly a minute old and no longer count. Four more refusals and one success follow, then the
// fifth refusal blocks the address at that instant. The block still holds 59999 ms later and ends
// at 60000 ms.
TEST_F(LoginFixture, FiveRefusalsWithinAMinuteBlockTheAddressForAMinuteWithoutQueries) {
  const int c = amb.canal.conecta("Nao");
  // A second connection from another address shows that blocking is per address.
  const int outro = amb.canal.conecta("Nao", QHostAddress("127.0.0.2"));
  ASSERT_EQ(amb.canal.ip(outro), "127.0.0.2");
  // the clock moves: the block begins a minute after the first refusals
  const std::string bloqueio = "[ERRO][02/01/2024 03:05:05][tTeleCmd.EfetuaLogin] Cliente [" + amb.canal.ip(c) +
                               "] bloqueado por 60 s: 5 logins recusados em 60 s; os logins deste endereço são "
                               "recusados sem consulta ao banco até o fim do bloqueio"_cp;
  // Counts block entries in the whole log; a block must be logged once however many attempts it
  // refuses.
  const auto bloqueios = [&] {
    const std::string log = amb.log();
    int n = 0;
    for (std::size_t p = log.find("] bloqueado por"); p != std::string::npos; p = log.find("] bloqueado por", p + 1))
      ++n;
    return n;
  };
  const auto aceito = [&](int cliente) {
    return amb.canal.recebido(cliente).find("<NomeOperador> Maria Souza </NomeOperador>  <StsLogin> 0 </StsLogin>") !=
           std::string::npos;
  };

  // refusals older than a minute no longer count
  for (int i = 0; i < 4; ++i) amb.envia(c, login("maria", "errada"));
  amb.relogio.advance(60000);
  for (int i = 0; i < 4; ++i) amb.envia(c, login("zeca", "errada"));
  EXPECT_EQ(bloqueios(), 0);
  // nor does a log-in that succeeds clear them
  amb.envia(c, login("maria", "segredo"));
  EXPECT_TRUE(aceito(c));
  amb.envia(c, login("ana", "abc"));  // the fifth refusal within the minute
  EXPECT_EQ(bloqueios(), 1);
  EXPECT_NE(amb.log().find(bloqueio + "\r\n\r\n"), std::string::npos) << amb.log();
  ASSERT_GE(amb.status.lberro.size(), 1u);
  EXPECT_NE(amb.status.lberro.at(0).find("] bloqueado por 60 s"), std::string::npos);  // shown on screen

  // Blocked: the users table is out of reach now, so a query would fail and
  // be logged; the right password is refused as a wrong one is, silently.
  const std::size_t entradas = entradasDeLogin(amb.log()).size();
  const std::size_t linhas = amb.status.lberro.size();
  // With the table renamed, any database query would log "Erro ao processar". Its absence proves
  // that blocked attempts never query. They also add no log entry, no screen line and no reply.
  amb.executa("ALTER TABLE tUsuario RENAME TO tUsuarioFora");
  for (int i = 0; i < 3; ++i) amb.envia(c, login("maria", "segredo"));
  amb.relogio.advance(59999);
  amb.envia(c, login("maria", "segredo"));
  EXPECT_EQ(amb.canal.recebido(c), "");
  EXPECT_EQ(amb.log().find("Erro ao processar"), std::string::npos) << amb.log();
  EXPECT_EQ(entradasDeLogin(amb.log()).size(), entradas);
  EXPECT_EQ(amb.status.lberro.size(), linhas);
  EXPECT_EQ(bloqueios(), 1);  // logged once
  // The table is restored so the other address and the post-block log-in can be checked against
  // real users.
  amb.executa("ALTER TABLE tUsuarioFora RENAME TO tUsuario");

  // another address logs in meanwhile
  amb.envia(outro, login("maria", "segredo"));
  EXPECT_TRUE(aceito(outro));
  EXPECT_EQ(amb.canal.registro(outro).Comunica, "Sim");
  amb.canal.recebidos();

  // a minute after the block began the address is heard again
  amb.relogio.advance(1);
  amb.envia(c, login("maria", "segredo"));
  EXPECT_TRUE(aceito(c));
  // The two new entries are the other address's success and this one; the blocked attempts wrote
  // none.
  EXPECT_EQ(entradasDeLogin(amb.log()).size(), entradas + 2);
}
