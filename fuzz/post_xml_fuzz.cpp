// An event Post through Post2XML with every detail the server adds: the
// demo central's token catalogue and pre-defined messages, its custom events
// (code 68), the logistic complements with their target lookup, and the
// location index of its places. The central is built once per process and
// only read. Beyond never failing: the body, sent as a TeleEvento document,
// parses; rendering again gives the same body, also when it is appended to a
// caller's text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "central/central.h"
#include "fuzz/support/fuzz_apoio.h"
#include "platform/db/db.h"
#include "platform/text/regional.h"
#include "server/events/custom_event.h"
#include "server/events/location.h"
#include "server/events/logistic_complement.h"
#include "server/events/post_xml.h"
#include "server/link/outbound_buffer.h"

using kvt::fuzz::confere;

namespace {

struct Renderizacao {
  std::unique_ptr<kvt::db::Connection> dbZenthora;
  std::unique_ptr<kvt::events::tEvtPersonalizado> personalizados;
  std::unique_ptr<kvt::events::tComplementoEvento> complementos;
  kvt::events::tLocalizacao localizacao;
  std::unique_ptr<kvt::events::tRenderizadorPost> renderizador;

  Renderizacao() {
    kvt::text::setRegional({});
    const auto pasta = kvt::fuzz::pastaDoProcesso() / "central";
    const kvt::central::CentralFiles central =
        kvt::central::createCentral(pasta.string(), {.demo = true, .overwrite = true});
    dbZenthora = kvt::db::Connection::open(central.urlZenthora);
    const kvt::events::RegistroLog semLog = [](std::string_view, std::string_view) {};
    personalizados = std::make_unique<kvt::events::tEvtPersonalizado>(
        kvt::events::CarregaDef_Modulo_Porta(*dbZenthora), kvt::events::leituraEventoPersonalizado(*dbZenthora), semLog);
    complementos = std::make_unique<kvt::events::tComplementoEvento>(
        semLog, [](const std::string&) {}, kvt::events::pesquisaAlvo(*dbZenthora));
    localizacao.CarregaLocalizacao(*dbZenthora);
    renderizador = std::make_unique<kvt::events::tRenderizadorPost>(dbZenthora.get(), semLog);
    renderizador->CarregaTokens();
    renderizador->CarregaMensagensPre();
    renderizador->detalhes = {personalizados.get(), complementos.get(), &localizacao};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Renderizacao r;
  const std::string_view post = kvt::fuzz::comoTexto(data, size);
  const std::string corpo = r.renderizador->Post2XML(post);
  const std::string documento = kvt::link::EnvelopaTeleEvento(corpo);
  const std::string defeito = kvt::fuzz::defeitoTeleEvento(documento);
  confere(defeito.empty(), "a rendered event parses", defeito + "\n" + documento);
  std::string anexado = "<x/>";
  r.renderizador->Post2XML(post, anexado);
  confere(anexado == "<x/>" + corpo, "the body appended to a caller's text is the same body", anexado);
  return 0;
}
