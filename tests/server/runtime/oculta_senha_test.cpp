#include <gtest/gtest.h>

#include <string>

#include "server/runtime/oculta_senha.h"

using kvt::runtime::OcultaSenha;

TEST(OcultaSenha, HidesTheContentOfEverySenhaElementAndNothingElse) {
  struct Caso {
    const char* texto;
    const char* oculto;
  } casos[] = {
      // as the link keeps documents (lower-cased) and as clients write them
      {"<telecomando><codmsg>-27</codmsg><loginoperador>maria</loginoperador><senha>segredo</senha></telecomando>",
       "<telecomando><codmsg>-27</codmsg><loginoperador>maria</loginoperador><senha>***</senha></telecomando>"},
      {"<Senha>SeGrEdO</Senha><SENHA> x </SENHA>", "<Senha>***</Senha><SENHA>***</SENHA>"},
      // attributes, a namespace prefix, blanks inside the tags
      {"<senha tipo=\"a>b\">segredo</senha>", "<senha tipo=\"a>***</senha>"},
      {"<k:senha>segredo</k:senha>", "<k:senha>***</k:senha>"},
      {"< senha >segredo</ senha >", "< senha >***</ senha >"},
      // a closing tag inside a CDATA section or a comment ends nothing
      {"<senha><![CDATA[a</senha>b]]></senha>fim", "<senha>***</senha>fim"},
      {"<senha><!-- </senha> -->segredo</senha>", "<senha>***</senha>"},
      // two documents in one text
      {"<t><senha>um</senha></t><t><senha>dois</senha></t>", "<t><senha>***</senha></t><t><senha>***</senha></t>"},
      // cut inside the element or its opening tag: everything after it is hidden
      {"Tratando XML=<t><senha>segre", "Tratando XML=<t><senha>***"},
      {"<t><senha tipo=\"segre", "<t><senha***"},
      // not a password
      {"<senha/><loginoperador>maria</loginoperador>", "<senha/><loginoperador>maria</loginoperador>"},
      {"<senhas>x</senhas><contrasenha>y</contrasenha>", "<senhas>x</senhas><contrasenha>y</contrasenha>"},
      {"</senha>x", "</senha>x"},
      {"Ponto 1", "Ponto 1"},
      {"a < b e c > d", "a < b e c > d"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(OcultaSenha(c.texto), c.oculto) << c.texto;
}
