// The outbound buffer's disk mirror (BufferEnvio.txt) read back at start-up,
// whatever a crash, a full disk or another program left in it. Beyond never
// failing: the buffer holds the file's bytes up to the end-of-file mark,
// counts one document per closing tag plus a last one cut short, knows no
// row of any of them; a document queued after the restore and a second
// restart find the buffer as it was; a delivery of any prefix keeps the
// count of what follows.
//
// Input: the first two bytes choose a prefix to deliver; the rest is the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_apoio.h"
#include "server/link/outbound_buffer.h"
#include "server/runtime/history_list.h"
#include "server/runtime/log_files.h"

using kvt::fuzz::confere;
using kvt::link::BufferEnvio;
using kvt::link::OrigemDocumento;

namespace {

struct Ambiente {
  kvt::runtime::LogSettings settings;
  kvt::runtime::HistoryList historico;
  std::filesystem::path pasta = kvt::fuzz::pastaDoProcesso() / "buffer";
  std::unique_ptr<kvt::runtime::LogFiles> logs;
  Ambiente() {
    std::filesystem::create_directories(pasta);
    settings.Tam_Max_Arq_Log = 1 << 20;
    logs = std::make_unique<kvt::runtime::LogFiles>(settings, (pasta / "KORVATEL.INI").string(), historico,
                                                    pasta.string());
  }
};

std::int32_t documentosEsperados(std::string_view bytes) {
  static constexpr std::string_view kFim = "</TeleEvento>";
  std::int32_t n = 0;
  std::size_t fim = 0;
  for (std::size_t p = bytes.find(kFim); p != std::string_view::npos; p = bytes.find(kFim, fim)) {
    fim = p + kFim.size();
    ++n;
  }
  return n + (fim < bytes.size() ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static Ambiente amb;
  if (amb.historico.size() > 1000) amb.historico.clear();
  const std::size_t corte = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
  const std::string_view arquivo = kvt::fuzz::comoTexto(data + 2, size - 2);
  const std::filesystem::path espelho = amb.pasta / BufferEnvio::kArquivo;
  kvt::fuzz::gravaArquivo(espelho, arquivo);

  std::string restaurado;
  {
    BufferEnvio b(amb.pasta.string(), *amb.logs);
    b.LeBufferEnvio();
    const std::string_view esperado = arquivo.substr(0, arquivo.find('\x1A'));
    confere(b.Conteudo() == esperado, "the buffer holds the file up to the end-of-file mark");
    confere(b.Documentos() == documentosEsperados(esperado), "one document per closing tag, plus one cut short");
    confere(b.DocumentosAte(b.Conteudo().size()) == b.Documentos(), "every document ends within the buffer");
    confere(b.TemPendencias() == (b.Documentos() > 0), "something waits exactly when a document was restored");
    const kvt::link::PosicoesEntregues p = b.PosicoesAte(b.Conteudo().size());
    confere(!p.eventos && !p.controle, "a restored document names no row");

    // the next start-up runs on: a reply and an event are queued, then the
    // process stops before the flush
    b.Incrementa_Buffer_Char_Envio(kvt::link::EnvelopaTeleEvento(" <CodMsg> -58 </CodMsg> "));
    b.Incrementa_Buffer_Char_Envio(kvt::link::EnvelopaTeleEvento(" <CodMsg> 20 </CodMsg> "), OrigemDocumento::Evento(7));
    restaurado = b.Conteudo();
  }
  BufferEnvio b(amb.pasta.string(), *amb.logs);
  b.LeBufferEnvio();
  confere(b.Conteudo() == restaurado, "a second restart finds the buffer as the first run left it",
          b.Conteudo() + "\n--\n" + restaurado);

  // a flush delivers a prefix
  const std::int32_t antes = b.Documentos();
  const std::size_t n = b.Conteudo().empty() ? 0 : corte % (b.Conteudo().size() + 1);
  const std::int32_t entregues = b.DocumentosAte(n);
  const std::string resto = b.Conteudo().substr(n);
  b.DescartaInicio(n);
  confere(b.Conteudo() == resto, "a delivery keeps what follows it");
  confere(b.Documentos() == antes - entregues || (resto.empty() && b.Documentos() == 0),
          "a delivery counts off exactly the documents it ended");
  b.MantemDocumentosSemLinha();
  confere(b.Conteudo() == resto, "restored documents are kept when the rows are read again");
  b.LimpaBufferEnvio();
  confere(!std::filesystem::exists(espelho), "the mirror is gone once cleared");
  return 0;
}
