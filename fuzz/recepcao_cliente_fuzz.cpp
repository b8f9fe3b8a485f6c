// KVTClient's reception: the bytes the server sends, in arbitrary chunks,
// through the session's reading of the socket (framing, validation, the tree
// and the counters of the display). Beyond never failing: every document is
// cut after a closing tag and in the letter case the server sent, one
// document per closing tag; the counters count exactly the valid documents
// and their bytes; the tree never holds more nodes than its limit and counts
// the nodes it holds.
//
// Input: records of [length] followed by that many bytes, one read each.

#include <QCoreApplication>

#include <cstdint>
#include <string>
#include <string_view>

#include "client/sessao_cliente.h"
#include "fuzz/support/fuzz_apoio.h"

using kvt::fuzz::confere;

namespace {

std::size_t contaNos(const kvt::cliente::NoArvore& no) {
  std::size_t n = 1;
  for (const auto& f : no.filhos) n += contaNos(f);
  return n;
}

std::string minusculas(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::size_t ocorrencias(const std::string& texto, std::string_view padrao) {
  std::size_t n = 0;
  for (std::size_t p = texto.find(padrao); p != std::string::npos; p = texto.find(padrao, p + padrao.size())) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvt::cliente::ConfiguracaoCliente cfg;
  cfg.GravarLog = "NAO";
  kvt::cliente::SessaoCliente sessao(cfg, kvt::fuzz::pastaDoProcesso().string());
  std::int64_t validos = 0, bytesValidos = 0, documentos = 0;
  QObject::connect(&sessao, &kvt::cliente::SessaoCliente::documentoRecebido,
                   [&](const kvt::cliente::DocumentoRecebido& d, bool valido) {
                     ++documentos;
                     confere(d.texto == minusculas(d.original), "the shown text is the original lower-cased", d.texto);
                     confere(d.texto.size() >= kvt::cliente::TextoRecebido::kFechamento.size() &&
                                 d.texto.ends_with(kvt::cliente::TextoRecebido::kFechamento),
                             "a document ends with its closing tag", d.texto);
                     if (valido) {
                       ++validos;
                       bytesValidos += static_cast<std::int64_t>(d.texto.size());
                     }
                   });

  std::string recebido;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t n = std::min<std::size_t>(data[i], size - i - 1);
    const std::string_view bytes = kvt::fuzz::comoTexto(data + i + 1, n);
    i += 1 + n;
    recebido += bytes;
    sessao.RecebeBytes(bytes);
    confere(sessao.trvDadosXML().numNos() <= kvt::cliente::ArvoreXML::kMaxNos, "the tree stays within its limit");
  }
  if (sessao.esperandoDocumento()) sessao.tmrEsperaTimer();

  confere(documentos == static_cast<std::int64_t>(ocorrencias(minusculas(recebido), "</teleevento>")),
          "one document per closing tag", recebido);
  confere(sessao.NumXMLRecebidos() == validos, "the received counter counts the valid documents");
  confere(sessao.BytesRecebidos() == bytesValidos, "the byte counter counts the valid documents' bytes");
  std::size_t nos = 0;
  for (const auto& topo : sessao.trvDadosXML().topos()) nos += contaNos(topo);
  confere(nos == sessao.trvDadosXML().numNos(), "the tree counts the nodes it holds");
  return 0;
}
