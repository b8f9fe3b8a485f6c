/*
 * Tests Document parsing and navigation: root, child looked up by an upper-case name, and
 * firstChildElement with nextSiblingElement walk the elements, while value() trims text and
 * resolves CDATA and character entities. Malformed input makes parse return false, leaves no root
 * and fills errors() with Portuguese texts in Windows-1252. A Document that failed once can parse
 * again, and the new success leaves errors() empty.
 */
#include <gtest/gtest.h>

#include "platform/text/cp1252.h"
#include "platform/xml/xml_document.h"

using kvt::xml::Document;
using namespace kvt::text::literals;

TEST(XmlDocument, WalksElementsWithUpperCaseNamesAndTrimmedValues) {
  Document doc;
  // Numeric entities become single bytes (E9, E7), the unknown &foo; is kept as text, and the
  // CDATA keeps its '<' while value() trims its blanks.
  ASSERT_TRUE(doc.parse("<?xml version=\"1.0\" ?> <telecomando> <codmsg> -27 </codmsg>"
                        "<usuario>Jo\xE3o</usuario><vazio> </vazio><x><![CDATA[ a<b ]]></x>"
                        "<ent>&lt;&#233;&#xE7;&amp;&foo;</ent></telecomando>\r\n"))
      << doc.errors().front();
  auto root = doc.root();
  EXPECT_TRUE(root.is("TELECOMANDO"));
  EXPECT_EQ(root.upperName(), "TELECOMANDO");
  auto first = root.firstChildElement();
  EXPECT_EQ(first.name(), "codmsg");
  EXPECT_EQ(first.value(), "-27");
  EXPECT_EQ(first.rawValue(), " -27 ");
  EXPECT_EQ(root.child("USUARIO").value(), "Jo\xE3o");  // bytes above 0x7F pass unchanged
  EXPECT_FALSE(root.child("VAZIO").hasTextChild());
  EXPECT_EQ(root.child("VAZIO").value(), "");
  EXPECT_EQ(root.child("VAZIO").rawValue(), "");
  EXPECT_EQ(root.child("X").value(), "a<b");
  EXPECT_EQ(root.child("ENT").value(), "<\xE9\xE7&&foo;");
  // A missing child tests false, and navigation from it keeps giving false instead of failing.
  EXPECT_FALSE(root.child("NADA"));
  EXPECT_FALSE(root.child("NADA").firstChildElement().nextSiblingElement());
  int count = 0;
  for (auto e = root.firstChildElement(); e; e = e.nextSiblingElement()) ++count;
  // The five are codmsg, usuario, vazio, x and ent.
  EXPECT_EQ(count, 5);
}

TEST(XmlDocument, RejectsWhatAConformingParserRejects) {
  const char* bad[] = {
      "",
      "   ",
      "<a>",
      "<a></b>",
      "<a></a><b></b>",
      "<a></a> trailing",
      "text <a></a>",
      "<a x=1></a>",
      "<a><b></a></b>",
  };
  for (const char* text : bad) {
    Document doc;
    EXPECT_FALSE(doc.parse(text)) << text;
    EXPECT_FALSE(doc.errors().empty()) << text;
    EXPECT_FALSE(doc.root()) << text;
  }
  Document reused;
  EXPECT_FALSE(reused.parse("<a>"));
  // The second parse on the same object succeeds, and the errors of the failed one are gone.
  EXPECT_TRUE(reused.parse("<a/>"));
  EXPECT_TRUE(reused.errors().empty());
}

// A text of blanks is kept when it is the element's only child, so a reader can
// tell it from an element without text; the readers of text still skip it.
TEST(XmlDocument, BlankTextIsKeptOnlyWhereItIsTheWholeContent) {
  Document doc;
  ASSERT_TRUE(doc.parse("<r><branco>  \t </branco><vazio></vazio><auto/><misto> <a/> </misto>"
                        "<texto> x </texto></r>"));
  const auto r = doc.root();
  const struct {
    const char* nome;
    bool no, texto;
  } casos[] = {{"BRANCO", true, false}, {"VAZIO", false, false}, {"AUTO", false, false},
               {"MISTO", false, false}, {"TEXTO", true, true}};
  for (const auto& c : casos) {
    // hasTextNode is true for a blank-only text that is the whole content, while hasTextChild
    // needs text that is not blank; blanks around an element, as in MISTO, give neither.
    EXPECT_EQ(r.child(c.nome).hasTextNode(), c.no) << c.nome;
    EXPECT_EQ(r.child(c.nome).hasTextChild(), c.texto) << c.nome;
  }
  EXPECT_EQ(r.child("BRANCO").value(), "");
  // The blanks after <a/> in MISTO are no element, so A has no next sibling element.
  EXPECT_EQ(r.child("MISTO").child("A").nextSiblingElement().valid(), false);
}

// The errors reach the windows and the log: Portuguese, in Windows-1252.
TEST(XmlDocument, ErrorTextsArePortugueseInWindows1252) {
  const struct {
    const char* texto;
    std::string erro;
  } casos[] = {
      {"<a></b>", "Erro na posição 5: marca de abertura sem a marca de fechamento correspondente"_cp},
      {"<a>", "Erro na posição 2: marca de abertura sem a marca de fechamento correspondente"_cp},
      {"<a></a", "Erro na posição 5: marca de fechamento inválida"_cp},
      {"<a x=1></a>", "Erro na posição 5: atributo inválido"_cp},
      {"<a></a> resto", "Texto após o elemento raiz"_cp},
      {"antes <a/>", "Texto antes do elemento raiz"_cp},
      {"<a/><b/>", "Mais de um elemento raiz"_cp},
      {"   ", "Documento sem elemento raiz"_cp},
      {"<a/><?xml version=\"1.0\"?>", "Declaração XML fora do início do documento"_cp},
  };
  // The error texts include positions such as 5 for "<a></b>", the index of the b in the closing
  // tag.
  for (const auto& c : casos) {
    Document doc;
    EXPECT_FALSE(doc.parse(c.texto)) << c.texto;
    ASSERT_FALSE(doc.errors().empty()) << c.texto;
    EXPECT_EQ(doc.errors().front(), c.erro) << c.texto;
  }
}
