// The test client's pieces without the connection: KVTCLIENT.INI, the
// reception cutter, the tree, the log-in document and reply check, the
// sending cutter and KVTCLIENT.LOG.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "client/arvore_xml.h"
#include "client/config_cliente.h"
#include "client/documentos_exibidos.h"
#include "client/log_cliente.h"
#include "client/login_cliente.h"
#include "client/recepcao.h"
#include "client/taxa_recepcao.h"
#include "client/texto_envio.h"
#include "client/validacao.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::cliente;
using namespace kvt::text::literals;

namespace {

// A document that does not parse fails the current test but is still returned, so the caller goes
// on with an empty document.
xml::Document parse(const std::string& s) {
  xml::Document d;
  EXPECT_TRUE(d.parse(s)) << s;
  return d;
}

}  // namespace

// ------------------------------------------------------------- KVTCLIENT.INI

TEST(ConfiguracaoCliente, MissingFileGivesEveryDefault) {
  // The INI does not exist, so every field takes its default.
  test::TempDir dir;
  const ConfiguracaoCliente c = LeConfiguracao(ini::IniFile(dir.file("KVTCLIENT.INI")));
  EXPECT_EQ(c.IP, "127.0.0.1");
  EXPECT_EQ(c.Porta, "12000");
  EXPECT_EQ(c.Origem, "ModCom02");
  EXPECT_EQ(c.Destino, "Quillon");
  EXPECT_EQ(c.IdTerminal, "123456");
  EXPECT_FALSE(c.AutoConectar);
  EXPECT_EQ(c.EnviarLogin, "NAO");
  EXPECT_FALSE(c.exigeLogin());
  EXPECT_FALSE(c.gravaLog());
  EXPECT_EQ(c.VersaoKVT, 6);
  EXPECT_EQ(c.Tam_Max_Arq_Log, 1);
  EXPECT_EQ(c.DiretorioImportacao, "C:\\TALVERO");
  EXPECT_EQ(c.EnviarUltimoTeleventoProcessado, 1);
  EXPECT_EQ(c.ULTIMO_NUM_SEQ_PROCESSADO, 0);
  EXPECT_EQ(c.dbZenthora, "");
  EXPECT_FALSE(c.UsarTLS);
  EXPECT_FALSE(c.reconectaSozinho());  // the reconnection is asked for, never assumed
  EXPECT_EQ(c.intervaloReconexaoMs(), 5000);
}

TEST(ConfiguracaoCliente, WritesBackOnlyItsKeysAndKeepsTheRest) {
  test::TempDir dir;
  const std::string path = dir.file("KVTCLIENT.INI");
  // The values are written in mixed case ("sim", "Sim"), and IntervaloReconexao=0 is below the
  // minimum.
  test::writeFile(path,
                  "; comentário\r\n[Geral]\r\nIP=10.0.0.1\r\nEnviarLogin=sim\r\nGravarLog=Sim\r\nVersaoKVT=5\r\n"
                  "AutoConectar=1\r\nUsarTLS=1\r\nArquivoCA=ca.crt\r\nReconexaoAutomatica=sim\r\nIntervaloReconexao=0\r\n"
                  "[BANCOS]\r\ndbZenthora=sqlite:/x/zenthora.db\r\n");
  ini::IniFile ini(path);
  ConfiguracaoCliente c = LeConfiguracao(ini);
  EXPECT_EQ(c.IP, "10.0.0.1");
  // "sim" in lower case still asks for the log-in, so the comparison ignores letter case.
  EXPECT_TRUE(c.exigeLogin());
  EXPECT_TRUE(c.gravaLog());
  EXPECT_EQ(c.VersaoKVT, 5);
  EXPECT_TRUE(c.AutoConectar);
  EXPECT_EQ(c.dbZenthora, "sqlite:/x/zenthora.db");
  EXPECT_TRUE(c.UsarTLS);
  EXPECT_EQ(c.ArquivoCA, "ca.crt");
  EXPECT_EQ(c.ArquivoCertificado, "");
  EXPECT_TRUE(c.reconectaSozinho());
  EXPECT_EQ(c.intervaloReconexaoMs(), 1000);  // at least a second

  c.Porta = "12001";
  c.UsarTLS = false;
  c.ArquivoCertificado = "cliente.crt";
  c.AutoConectar = false;
  c.ULTIMO_NUM_SEQ_PROCESSADO = 77;
  c.GravarLog = "NAO";  // not written back
  // GravaConfiguracao writes through the same IniFile, and the file is then read afresh from disk.
  GravaConfiguracao(ini, c);
  ini::IniFile lido(path);
  EXPECT_EQ(lido.readString("Geral", "Porta", ""), "12001");
  EXPECT_EQ(lido.readString("Geral", "AutoConectar", ""), "0");
  EXPECT_EQ(lido.readString("Geral", "EnviarLogin", ""), "sim");
  EXPECT_EQ(lido.readString("Geral", "ULTIMO_NUM_SEQ_PROCESSADO", ""), "77");
  // GravarLog keeps the file's "Sim" although the field was changed, and Origem, absent from the
  // file, is written with its value.
  EXPECT_EQ(lido.readString("Geral", "GravarLog", ""), "Sim");
  EXPECT_EQ(lido.readString("Geral", "Origem", ""), "ModCom02");
  EXPECT_EQ(lido.readString("Geral", "UsarTLS", ""), "0");
  EXPECT_EQ(lido.readString("Geral", "ArquivoCA", ""), "ca.crt");
  EXPECT_EQ(lido.readString("Geral", "ArquivoCertificado", ""), "cliente.crt");
  EXPECT_EQ(lido.readString("BANCOS", "dbZenthora", ""), "sqlite:/x/zenthora.db");
  // The comment line ahead of the first section survives the rewrite.
  EXPECT_EQ(test::readFile(path).rfind("; comentário\r\n", 0), 0u);
}

// ------------------------------------------------------------------ reception

TEST(TextoRecebido, CutsLowersTrimsAndKeepsTheIncompleteRest) {
  struct Caso {
    const char* nome;
    std::vector<std::string> leituras;
    std::vector<std::string> documentos;  // lower-cased, cut after the last read
    std::string resto;
  };
  // Each case lists the reads, the documents expected after one cut (lower-cased and trimmed), and
  // the incomplete text left over. Blanks and control bytes around a document are dropped. An
  // opening tag with no closing tag yet stays as the rest. Only ASCII letters are lowered, so 0xC3
  // keeps its case.
  const std::vector<Caso> casos = {
      {"two in one read",
       {"<?xml version=\"1.0\" ?>  <TeleEvento> <CodMsg> 1 </CodMsg> </TeleEvento>"
        "<TeleEvento> <A>X</A> </TeleEvento>"},
       {"<?xml version=\"1.0\" ?>  <teleevento> <codmsg> 1 </codmsg> </teleevento>",
        "<teleevento> <a>x</a> </teleevento>"},
       ""},
      {"split across reads, closing tag split too",
       {"\r\n  <TeleEvento> <B>1</B> </TeleEv", "ento>\r\n <TeleEvento> <C>"},
       {"<teleevento> <b>1</b> </teleevento>"},
       "<teleevento> <c>"},
      {"blanks and controls at both ends go",
       {"\x01\t <TeleEvento/> x </TELEEVENTO> \x02 \r\n"},
       {"<teleevento/> x </teleevento>"},
       ""},
      {"no closing tag yet", {"<TeleEvento> <D>"}, {}, "<teleevento> <d>"},
      {"accented letters keep their case", {"<TeleEvento>\xC3O</TeleEvento>"}, {"<teleevento>\xC3o</teleevento>"}, ""},
  };
  // A fresh cutter per case; all reads are appended before a single cut.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TextoRecebido t;
    for (const std::string& l : c.leituras) t.acrescenta(l);
    const auto docs = t.cortaDocumentos();
    ASSERT_EQ(docs.size(), c.documentos.size());
    for (std::size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(docs[i].texto, c.documentos[i]);
    EXPECT_EQ(t.texto(), c.resto);
  }
}

// A read that ends right after a blank (found by fuzzing): the blank stays
// with the incomplete rest, so the text is not glued to the next read and no
// closing tag forms across bytes the server never sent together.
TEST(TextoRecebido, ARestEndingInABlankKeepsIt) {
  TextoRecebido t;
  // The first read ends on a blank, which must stay with the rest rather than be trimmed away.
  t.acrescenta("<TeleEvento> <L>Sao ");
  EXPECT_TRUE(t.cortaDocumentos().empty());
  t.acrescenta("Paulo</L> </TeleEv");
  EXPECT_TRUE(t.cortaDocumentos().empty());
  // A lone zero byte lands inside the closing tag, so "</TeleEv\0ento>" is not a closing tag.
  t.acrescenta(std::string("\0", 1));
  EXPECT_TRUE(t.cortaDocumentos().empty());
  t.acrescenta("ento> </TeleEvento>  ");
  const auto docs = t.cortaDocumentos();
  ASSERT_EQ(docs.size(), 1u);
  // The document ends only at the next real closing tag, and the zero byte stays in the original.
  // That makes 58 bytes.
  EXPECT_EQ(docs[0].original, std::string("<TeleEvento> <L>Sao Paulo</L> </TeleEv\0ento> </TeleEvento>", 58));
  // The blanks after the closing tag leave no rest.
  EXPECT_TRUE(t.vazio());
}

TEST(TextoRecebido, OriginalKeepsTheServersLetterCase) {
  TextoRecebido t;
  t.acrescenta("  <TeleEvento> <Localizacao>12 Km NE de São Paulo</Localizacao> </TeleEvento>");
  const auto docs = t.cortaDocumentos();
  ASSERT_EQ(docs.size(), 1u);
  // The original keeps the server's letter case and accented text. Only the leading blanks are
  // trimmed, in both forms.
  EXPECT_EQ(docs[0].original, "<TeleEvento> <Localizacao>12 Km NE de São Paulo</Localizacao> </TeleEvento>");
  EXPECT_EQ(docs[0].texto, "<teleevento> <localizacao>12 km ne de são paulo</localizacao> </teleevento>");
}

// Randomized: documents with noise between them, fed in random slices, come
// out whole and in order whatever the slicing; random bytes never break it.
TEST(TextoRecebido, FuzzedSlicesAndBytes) {
  // A fixed seed makes every run feed the same slices.
  std::mt19937 rng(20);
  for (int rodada = 0; rodada < 300; ++rodada) {
    std::vector<std::string> esperados;
    std::string fluxo;
    // Up to five documents are built, each preceded by 0 to 3 blanks and a CRLF as noise.
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      std::string ruido(rng() % 4, ' ');
      std::string corpo;
      // Body characters run from 'A' (65) to '|' (124), a range without '<' or '/', so no body can
      // form a tag.
      for (std::size_t k = rng() % 40; k > 0; --k) corpo += static_cast<char>('A' + rng() % 60);
      const std::string doc = "<TeleEvento>" + corpo + "</TeleEvento>";
      fluxo += ruido + "\r\n" + doc;
      esperados.push_back(doc);
    }
    TextoRecebido t;
    std::vector<DocumentoRecebido> saidos;
    for (std::size_t p = 0; p < fluxo.size();) {
      // The stream is fed in slices of 1 to 30 bytes, which can split a tag anywhere.
      const std::size_t tam = 1 + rng() % 30;
      t.acrescenta(std::string_view(fluxo).substr(p, tam));
      p += tam;
      // Cutting happens at random moments, so documents are taken both while complete ones wait
      // and after more text has arrived.
      if (rng() % 2)
        for (auto& d : t.cortaDocumentos()) saidos.push_back(d);
    }
    for (auto& d : t.cortaDocumentos()) saidos.push_back(d);
    ASSERT_EQ(saidos.size(), esperados.size());
    for (std::size_t i = 0; i < saidos.size(); ++i) {
      EXPECT_EQ(saidos[i].original, esperados[i]);
      // Lower-casing never changes the length, so texto and original stay the same size.
      EXPECT_EQ(saidos[i].texto.size(), saidos[i].original.size());
    }
    EXPECT_TRUE(t.vazio());
  }
  for (int rodada = 0; rodada < 2000; ++rodada) {
    TextoRecebido t;
    std::string bytes(rng() % 200, '\0');
    // A quarter of the random bytes are letters of the closing tag, which makes partial and whole
    // closing tags likely.
    for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? "</teleEVNO>"[rng() % 11] : rng() % 256);
    t.acrescenta(bytes);
    for (const auto& d : t.cortaDocumentos()) {
      EXPECT_GE(d.texto.size(), TextoRecebido::kFechamento.size());
      // Whatever the bytes, every document that is cut ends in the lower-cased closing tag of 13
      // characters.
      EXPECT_EQ(d.texto.substr(d.texto.size() - 13), "</teleevento>");
    }
    // After a cut, no complete document is left waiting.
    EXPECT_FALSE(t.temDocumentoCompleto());
  }
}

// Randomized: whatever bytes arrive, the validation, the tree, the log-in
// check and the sending cutter neither crash nor lose their invariants.
TEST(LeitoresCliente, FuzzedDocumentsAndSendingText) {
  std::mt19937 rng(21);
  // The fragments mix tags, log-in values, entities, an XML declaration and a byte above 127, so
  // parsing sometimes succeeds.
  const std::vector<std::string> pedacos = {"<teleevento>", "</teleevento>", "<codmsg>", "</codmsg>", "-58",
                                            "<idterminal>", "</idterminal>", "<stslogin>", "</stslogin>", "0",
                                            "1e240", "<a>", "</a>", "<b/>", "&amp;", "&#", ";", " ", "\r\n",
                                            "<telecomando>", "</telecomando>", "<?xml version=\"1.0\"?>", "\xE3"};
  for (int rodada = 0; rodada < 3000; ++rodada) {
    std::string doc;
    for (std::size_t k = rng() % 24; k > 0; --k)
      doc += rng() % 5 == 0 ? std::string(1, static_cast<char>(rng() % 256)) : pedacos[rng() % pedacos.size()];
    // The address alternates between a remote one and "Localhost" so that both families of list
    // texts are produced.
    Validacao v = ValidaXML(doc, rodada % 2 ? "10.0.0.1" : "Localhost");
    // Validation always yields at least one list text, valid or not.
    ASSERT_FALSE(v.mensagens.empty());
    if (v.valido) {
      ArvoreXML arvore;
      arvore.adiciona(v.documento.root());
      EXPECT_GE(arvore.numNos(), 1u);
      // Only the absence of a crash is checked here; the result is ignored.
      VerificaRespostaLogin(v.documento.root());
    }
    TextoEnvio envio;
    envio.acrescenta(doc);
    // At most 64 pieces are taken, which bounds the loop if the cutter never reaches Fim.
    for (int passos = 0; passos < 64; ++passos) {
      const PedacoEnvio p = envio.proximo();
      if (p.tipo == PedacoEnvio::Tipo::Fim) break;
      EXPECT_EQ(p.texto.rfind("<telecomando>", 0), 0u);
      // Every piece starts at the opening tag, and the text kept after an incomplete one is at
      // most 400 bytes.
      EXPECT_LE(p.restante.size(), 400u);
      if (p.tipo == PedacoEnvio::Tipo::Documento)
        EXPECT_EQ(p.texto.substr(p.texto.size() - 14), "</telecomando>");
      else
        EXPECT_FALSE(envio.temDocumento());
    }
    EXPECT_FALSE(envio.temDocumento());
  }
}

// ----------------------------------------------------------------------- tree

TEST(ArvoreXML, HexadecimalReadFromTheRight) {
  const std::vector<std::pair<std::string, std::uint32_t>> casos = {
      {"1e240", 123456}, {"1E240", 123456}, {"ff", 255}, {"G1", 1}, {"-1", 1}, {"", 0}, {"10", 16}};
  for (const auto& [texto, valor] : casos) EXPECT_EQ(DecimalDoHexadecimal(texto), valor) << texto;
}

TEST(ArvoreXML, TopNodeSumsUpTheLeavesAndNestedElementsBecomeBranches) {
  const auto doc = parse(
      "<teleevento> <datahoraem> 1 </datahoraem> <codmsg> 5 </codmsg> <evento> 0a </evento>"
      "<datahoraevento> 02/01/2024 </datahoraevento> <idterminal> 1e240 </idterminal>"
      "<complemento> <idterminal>ff</idterminal> <vazio/> </complemento> </teleevento>");
  ArvoreXML arvore;
  const NoArvore& topo = arvore.adiciona(doc.root());
  // The top node sums up CodMsg, Evento, DataHoraEvento and IdTerminal; DataHoraEm is left out. A
  // hexadecimal terminal id gets its decimal value in parentheses: 1e240 becomes 123456.
  EXPECT_EQ(topo.texto, "CodMsg: 5, Evento: 0a, DataHoraEvento: 02/01/2024, IdTerminal: 1e240 (123456)");
  // There is one child per element, in document order.
  ASSERT_EQ(topo.filhos.size(), 6u);
  EXPECT_EQ(topo.filhos[0].texto, "<datahoraem> 1 </datahoraem>");
  const NoArvore& ramo = topo.filhos[5];
  // A nested element's text begins with its opening tag, followed by the summary of its own
  // leaves.
  EXPECT_EQ(ramo.texto, "<complemento>, IdTerminal: ff (255)");
  ASSERT_EQ(ramo.filhos.size(), 2u);
  // An empty element is shown with an opening tag, two blanks and a closing tag.
  EXPECT_EQ(ramo.filhos[1].texto, "<vazio>  </vazio>");
  // The count is nine nodes: the top node, its six children and the branch's two children.
  EXPECT_EQ(arvore.numNos(), 9u);
  arvore.limpa();
  EXPECT_EQ(arvore.numNos(), 0u);
}

// --------------------------------------------------------------- validation

TEST(ValidaXML, FourListTexts) {
  // There are four texts. Valid from a remote address is "received", and invalid from one is
  // "received with errors", followed by the parser's errors. From localhost, in any letter case,
  // they become "sent" and "generated in the client".
  EXPECT_EQ(ValidaXML("<a/>", "10.1.1.1").mensagens, std::vector<std::string>{"Recebido XML válido do KVT:[10.1.1.1]"_cp});
  const auto ruim = ValidaXML("<a><b></a>", "10.1.1.1");
  EXPECT_FALSE(ruim.valido);
  ASSERT_GE(ruim.mensagens.size(), 2u);
  EXPECT_EQ(ruim.mensagens[0], "Recebido XML com erros do KVT:[10.1.1.1]");
  EXPECT_EQ(ValidaXML("<a/>", "localhost").mensagens, std::vector<std::string>{"Enviado XML válido para KVT"_cp});
  EXPECT_EQ(ValidaXML("<a>", "Localhost").mensagens, std::vector<std::string>{"Gerado XML com erros no Cliente"});
}

// ------------------------------------------------------------------- log-in

TEST(LoginCliente, DocumentAsSent) {
  // With the flag set, the last processed event (42) is added; without it, the element is left
  // out. A blank always follows the closing tag.
  EXPECT_EQ(DocumentoLogin("ADMIN", "SENHA", true, 42, "02/01/2024 03:04:05"),
            "<Telecomando> <CodMsg>-27</CodMsg><DataHoraEmissao>02/01/2024 03:04:05</DataHoraEmissao>"
            "<LoginOperador>ADMIN</LoginOperador><Senha>SENHA</Senha> <UltimoTeleEventoProcessado> 42 "
            "</UltimoTeleEventoProcessado></Telecomando> ");
  EXPECT_EQ(DocumentoLogin("A", "B", false, 42, "x"),
            "<Telecomando> <CodMsg>-27</CodMsg><DataHoraEmissao>x</DataHoraEmissao>"
            "<LoginOperador>A</LoginOperador><Senha>B</Senha></Telecomando> ");
}

TEST(LoginCliente, ReplyCheck) {
  struct Caso {
    const char* corpo;
    bool logado;
    std::optional<int> ultimo;
    const char* nome;
  };
  // Only CodMsg -58 with StsLogin 0 logs in. A missing status counts as -1, and non-numeric text
  // in either field fails. The last event is read from any document, but a non-numeric one makes
  // even a good log-in reply fail.
  const std::vector<Caso> casos = {
      {"<codmsg> -58 </codmsg> <nomeoperador> Ana </nomeoperador> <stslogin> 0 </stslogin>", true, {}, "Ana"},
      {"<codmsg> -58 </codmsg> <nomeoperador> Ana </nomeoperador> <stslogin> 1 </stslogin>", false, {}, "Ana"},
      {"<codmsg> -58 </codmsg> <nomeoperador>Ana</nomeoperador>", false, {}, "Ana"},  // no status: -1
      {"<codmsg> -40 </codmsg> <stslogin> 0 </stslogin>", false, {}, ""},
      {"<codmsg> x </codmsg> <stslogin> 0 </stslogin>", false, {}, ""},
      {"<codmsg> -58 </codmsg> <stslogin> zero </stslogin>", false, {}, ""},
      // the last event is taken even when the document is no log-in reply
      {"<ultimoteleeventoprocessado> 812 </ultimoteleeventoprocessado> <codmsg> 1 </codmsg>", false, 812, ""},
      {"<ultimoteleeventoprocessado> x </ultimoteleeventoprocessado> <codmsg> -58 </codmsg> <stslogin>0</stslogin>",
       false, {}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.corpo);
    const auto doc = parse(std::string("<teleevento>") + c.corpo + "</teleevento>");
    const VerificacaoLogin v = VerificaRespostaLogin(doc.root());
    EXPECT_EQ(v.logado, c.logado);
    EXPECT_EQ(v.ultimoTeleEvento, c.ultimo);
    EXPECT_EQ(v.nomeOperador, c.nome);
  }
}

// Only the reply to this client's own log-in logs it in: one must be in
// wait, and a reply that names a log-in must name that one.
TEST(LoginCliente, OwnReplyIsRecognisedByTheLogInInWait) {
  struct Caso {
    const char* corpo;
    std::optional<std::string> aguardado;
    bool proprio;
  };
  // Without a log-in in wait, nothing is the client's own reply. A login name in the reply must
  // match the one in wait, ignoring case. A reply without a name is accepted, and a refusal
  // (status 2) is still the client's own. CodMsg -40 never is.
  const std::vector<Caso> casos = {
      {"<codmsg> -58 </codmsg> <nomeoperador> Ana </nomeoperador> <stslogin> 0 </stslogin>", "ADMIN", true},
      {"<codmsg> -58 </codmsg> <nomeoperador> Ana </nomeoperador> <stslogin> 0 </stslogin>", std::nullopt, false},
      {"<codmsg> -58 </codmsg> <loginoperador> admin </loginoperador> <stslogin> 0 </stslogin>", "ADMIN", true},
      {"<codmsg> -58 </codmsg> <loginoperador> supervisor </loginoperador> <stslogin> 0 </stslogin>", "ADMIN", false},
      {"<codmsg> -58 </codmsg> <loginoperador> admin </loginoperador> <stslogin> 2 </stslogin>", "ADMIN", true},
      {"<codmsg> -40 </codmsg> <loginoperador> admin </loginoperador>", "ADMIN", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.corpo);
    const auto doc = parse(std::string("<teleevento>") + c.corpo + "</teleevento>");
    EXPECT_EQ(RespostaDoProprioLogin(VerificaRespostaLogin(doc.root()), c.aguardado), c.proprio);
  }
  // A known status has its meaning in the text; an unknown one shows only its number.
  EXPECT_EQ(TextoLoginRecusado("ADMIN", 2), "Login de ADMIN recusado pelo KVT (StsLogin 2: senha não confere)"_cp);
  EXPECT_EQ(TextoLoginRecusado("ADMIN", 9), "Login de ADMIN recusado pelo KVT (StsLogin 9)");
}

// ---------------------------------------------------- the documents shown

TEST(FiltroDocumentos, ByCodMsgIdTerminalAndAnyText) {
  DocumentoExibido evento;
  evento.recebido = true;
  evento.codMsg = "5c";
  evento.idTerminal = "1e240";
  // This document carries a lower-case hexadecimal CodMsg and terminal id, plus an accented word
  // stored as Windows-1252.
  evento.texto = "<TeleEvento> <CodMsg> 5C </CodMsg> <Texto> Baú Lacrado </Texto> </TeleEvento>"_cp;
  DocumentoExibido semTerminal;
  semTerminal.codMsg = "-1";
  semTerminal.texto = "<telecomando><codmsg>-1</codmsg></telecomando>";
  struct Caso {
    FiltroDocumentos filtro;
    bool evento, semTerminal;
  };
  // CodMsg is compared whole after trimming and ignores case. The terminal id matches its
  // hexadecimal text or its decimal value. The text search ignores case, accented letters
  // included. Every non-empty field must match.
  const std::vector<Caso> casos = {
      {{}, true, true},
      {{" 5C ", "", ""}, true, false},
      {{"5", "", ""}, false, false},  // equal, not a prefix
      {{"", "1E240", ""}, true, false},
      {{"", "123456", ""}, true, false},  // the decimal value
      {{"", "123", ""}, false, false},
      {{"", "", "BAÚ LACRADO"_cp}, true, false},
      {{"", "", "codmsg"}, true, true},
      {{"5c", "123456", "baú"_cp}, true, false},
      {{"5c", "123456", "aberto"}, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.filtro.codMsg + "|" + c.filtro.idTerminal + "|" + c.filtro.texto);
    EXPECT_EQ(c.filtro.aceita(evento), c.evento);
    EXPECT_EQ(c.filtro.aceita(semTerminal), c.semTerminal);
    // Given a document, a line is judged by that document's fields, whatever the line says.
    EXPECT_EQ(c.filtro.aceitaLinha("linha", &evento), c.evento);
  }
  // a line about no document: only a filter of text it contains keeps it
  EXPECT_TRUE(FiltroDocumentos{}.aceitaLinha("Conexão perdida"_cp, nullptr));
  EXPECT_TRUE((FiltroDocumentos{"", "", "PERDIDA"}).aceitaLinha("Conexão perdida"_cp, nullptr));
  // A line with no document cannot pass a CodMsg filter.
  EXPECT_FALSE((FiltroDocumentos{"-40", "", ""}).aceitaLinha("Conexão perdida"_cp, nullptr));
}

TEST(DocumentosExibidos, KeepsTheLastOnesAndGivesTheReceivedOnesForAFile) {
  DocumentosExibidos docs;
  DocumentoExibido d;
  // Two more documents than are kept are added, and ids count from 0.
  for (std::size_t i = 0; i < DocumentosExibidos::kMaxDocumentos + 2; ++i) {
    d.recebido = i % 2 == 0;
    d.codMsg = std::to_string(i % 3);
    d.texto = "doc" + std::to_string(i);
    EXPECT_EQ(docs.adiciona(d), static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(docs.todos().size(), DocumentosExibidos::kMaxDocumentos);
  EXPECT_EQ(docs.documento(0), nullptr);  // forgotten
  EXPECT_EQ(docs.documento(1), nullptr);
  ASSERT_NE(docs.documento(2), nullptr);
  EXPECT_EQ(docs.documento(2)->texto, "doc2");
  // The last id added, kMaxDocumentos + 1, is still kept; the next id was never given.
  EXPECT_EQ(docs.documento(5001)->texto, "doc5001");
  EXPECT_EQ(docs.documento(5002), nullptr);
  const std::string recebidos = docs.TextoRecebidos(FiltroDocumentos{"0", "", ""});
  // Of the kept ids, received means even and CodMsg "0" means a multiple of 3, so multiples of 6.
  // Id 0 is forgotten, so the list starts with 6 and 12.
  EXPECT_EQ(recebidos.substr(0, 13), "doc6\r\ndoc12\r\n");  // received (even) with CodMsg 0 (multiple of 3)
  // The multiples of 6 from 6 to 4998 number 833.
  EXPECT_EQ(docs.contaRecebidos(FiltroDocumentos{"0", "", ""}), 833u);
}

TEST(TaxaRecepcao, CountsPerSecondOverTheLastMinute) {
  TaxaRecepcao t;
  const std::uint32_t inicio = 0xFFFFF000u;  // across the tick's wrap
  t.registra(inicio);
  t.registra(inicio + 999);
  t.registra(inicio + 1000);
  t.registra(inicio + 3500);
  const auto s = t.serie(inicio + 3999);
  ASSERT_EQ(s.size(), TaxaRecepcao::kSegundos);
  // With the clock at +3999, the ticks at +0 and +999 fall in one slot, +1000 in the next and
  // +3500 in the last, with an empty slot between.
  EXPECT_EQ((std::vector<std::uint32_t>(s.end() - 4, s.end())), (std::vector<std::uint32_t>{2, 1, 0, 1}));
  // At +4000 the newest slot is empty although the last tick came 500 ms earlier, so slots are
  // whole seconds, not a sliding age.
  EXPECT_EQ(t.serie(inicio + 4000).back(), 0u);
  // a minute of silence empties it
  const auto vazia = t.serie(inicio + 70000);
  // Seventy seconds later than the start is past the whole series, so every slot is zero.
  EXPECT_EQ(std::count(vazia.begin(), vazia.end(), 0u), static_cast<long>(TaxaRecepcao::kSegundos));
}

// ------------------------------------------------------------------ sending

TEST(TextoEnvio, CutsEveryDocumentInLowerCase) {
  TextoEnvio t;
  // The text opens with an XML declaration and CRLFs, and two documents follow each other with no
  // separator.
  t.acrescenta(
      "<?xml version=\"1.0\"?>\r\n<Telecomando>\r\n  <CodMsg>-1</CodMsg>\r\n</Telecomando>\r\n"
      "<Telecomando><CodMsg>-2</CodMsg></Telecomando><Telecomando><CodMsg>-4</CodMsg></Telecomando>\r\n");
  std::vector<std::string> docs;
  while (t.temDocumento()) {
    const PedacoEnvio p = t.proximo();
    ASSERT_EQ(p.tipo, PedacoEnvio::Tipo::Documento);
    docs.push_back(p.texto);
  }
  // a document that follows another without a separator is not lost
  EXPECT_EQ(docs, (std::vector<std::string>{"<telecomando>\r\n  <codmsg>-1</codmsg>\r\n</telecomando>",
                                            "<telecomando><codmsg>-2</codmsg></telecomando>",
                                            "<telecomando><codmsg>-4</codmsg></telecomando>"}));
  // The declaration and line breaks left after the last document give Fim, not a piece.
  EXPECT_EQ(t.proximo().tipo, PedacoEnvio::Tipo::Fim);
}

TEST(TextoEnvio, OpeningWithoutClosingEndsTheText) {
  TextoEnvio t;
  // One complete document is followed by an opening tag and 500 bytes with no closing tag.
  t.acrescenta("<telecomando><a>1</a></telecomando> <telecomando><b>" + std::string(500, 'x'));
  EXPECT_EQ(t.proximo().tipo, PedacoEnvio::Tipo::Documento);
  const PedacoEnvio p = t.proximo();
  EXPECT_EQ(p.tipo, PedacoEnvio::Tipo::Incompleto);
  // The rest is capped at 400 bytes and begins at the opening tag that was never closed.
  EXPECT_EQ(p.restante.size(), 400u);
  EXPECT_EQ(p.restante.rfind("<telecomando><b>", 0), 0u);
  EXPECT_FALSE(t.temDocumento());
}

// ------------------------------------------------------------ KVTCLIENT.LOG

TEST(LogCliente, AppendsStopsAtZeroAndStartsAfreshAboveTheSize) {
  test::TempDir dir;
  const std::string log = dir.file("KVTCLIENT.LOG");
  // The limit is given as 1, and the 1048576-byte file below sits exactly at it.
  ASSERT_TRUE(GravaLogCliente(log, 1, "um"));
  ASSERT_TRUE(GravaLogCliente(log, 1, std::string("dois\0tres", 9)));
  // Text is written only up to an embedded zero byte, so "tres" is lost.
  EXPECT_EQ(test::readFile(log), "umdois");
  // exactly the limit is kept; one byte more starts the file afresh
  test::writeFile(log, std::string(1048576, 'a'));
  ASSERT_TRUE(GravaLogCliente(log, 1, "b"));
  // A file exactly at the limit is still appended to.
  EXPECT_EQ(test::readFile(log).size(), 1048577u);
  ASSERT_TRUE(GravaLogCliente(log, 1, "novo"));
  // Once the file is above the limit, it restarts with only the new text.
  EXPECT_EQ(test::readFile(log), "novo");
  // A folder that does not exist makes the write fail instead of creating it.
  EXPECT_FALSE(GravaLogCliente(dir.file("nao/existe/KVTCLIENT.LOG"), 1, "x"));
}
