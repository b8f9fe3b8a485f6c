/*
 * Runs the client without a window. It parses the command-line options, reads the telecommand
 * files and connects through a SessaoCliente, logging in when an operator was given. It sends all
 * files as one text and writes each received document as one UTF-8 line to standard output.
 * ModoCli only reacts to the session's signals, and inicia must run inside the event loop. Every
 * end goes through termina, which emits terminou only once: count reached, time limit, refusal,
 * lost connection or unreadable file.
 */
#include "client/modo_cli.h"

#include <QTcpSocket>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/text/cp1252.h"

namespace kvt::cliente {

using namespace text::literals;

std::string UsoCli() {
  return "uso: kvtclient --cli [--host H] [--port P] [--login USUARIO:SENHA] [--send ARQUIVO|-]...\n"
         "                      [--count N] [--timeout S] [--dir PASTA]\n"
         "                      [--tls] [--ca ARQUIVO] [--cert ARQUIVO --key ARQUIVO]\n"
         "  Conecta ao KVT, faz o login, envia os telecomandos dos arquivos (um por segundo)\n"
         "  e escreve cada documento recebido numa linha da saída padrão.\n"
         "  Termina com 0 após N documentos ou S segundos; 1 sem conexão, 2 login recusado,\n"
         "  3 arquivo ilegível, 64 argumentos errados.\n"
         "  --tls conecta com TLS e confere o certificado do KVT pelas autoridades de --ca\n"
         "  (sem --ca, as do sistema); --cert e --key apresentam um certificado de cliente.\n";
}

// Reads left to right and stops at the first error, setting erro and returning nullopt. A repeated
// option overwrites the earlier one, except --send, which accumulates in order. --ca, --cert and
// --key each turn on tls.
std::optional<OpcoesCli> LeOpcoesCli(const std::vector<std::string>& args, std::string& erro) {
  OpcoesCli o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--cli") continue;
    if (a == "--tls") {
      o.tls = true;
      continue;
    }
    // Takes the next argument whatever it looks like, even "--tls", and advances i so the loop
    // does not read it again.
    auto valor = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        erro = a + " precisa de um valor";
        return std::nullopt;
      }
      return args[++i];
    };
    std::optional<std::string> v;
    if (a == "--host" || a == "--port" || a == "--login" || a == "--send" || a == "--count" || a == "--timeout" ||
        a == "--dir" || a == "--ca" || a == "--cert" || a == "--key") {
      v = valor();
      if (!v) return std::nullopt;
    } else {
      erro = "opção desconhecida: " + a;
      return std::nullopt;
    }
    if (a == "--host") {
      o.host = *v;
    } else if (a == "--port") {
      o.porta = *v;
    } else if (a == "--dir") {
      o.dir = *v;
    } else if (a == "--ca") {
      o.ca = *v;
      o.tls = true;
    } else if (a == "--cert") {
      o.cert = *v;
      o.tls = true;
    } else if (a == "--key") {
      o.key = *v;
      o.tls = true;
    } else if (a == "--send") {
      o.envios.push_back(*v);
    } else if (a == "--login") {
      const auto dois = v->find(':');
      // Splits at the first colon, so the password may contain colons: "op:a:b" gives operator
      // "op" and password "a:b". ":x" and "op:" are refused.
      if (dois == std::string::npos || dois == 0 || dois + 1 == v->size()) {
        erro = "--login espera USUARIO:SENHA";
        return std::nullopt;
      }
      o.operador = v->substr(0, dois);
      o.senha = v->substr(dois + 1);
    } else if (a == "--count") {
      char* fim = nullptr;
      errno = 0;
      const long n = std::strtol(v->c_str(), &fim, 10);
      // strtol must consume the whole text with no range error: "10" is accepted; "", "10x" and
      // "0" are refused.
      if (v->empty() || *fim != '\0' || errno != 0 || n < 1) {
        erro = "--count espera um número inteiro positivo";
        return std::nullopt;
      }
      o.count = n;
    } else if (a == "--timeout") {
      char* fim = nullptr;
      errno = 0;
      const double s = std::strtod(v->c_str(), &fim);
      // !(s > 0) also rejects NaN. The upper bound keeps s * 1000 within an int for the timer:
      // 2000000 s is 2e9 ms, under 2147483647.
      if (v->empty() || *fim != '\0' || errno != 0 || !(s > 0) || s > 2000000) {
        erro = "--timeout espera um número positivo de segundos";
        return std::nullopt;
      }
      o.timeout = s;
    }
  }
  return o;
}

std::string LinhaDoDocumento(const std::string& documento) {
  std::string linha = documento;
  for (char& c : linha)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return text::cp1252ToUtf8(linha);
}

ModoCli::ModoCli(OpcoesCli opcoes, ConfiguracaoCliente cfg, std::string programDir, std::FILE* saida,
                 std::FILE* erros, QObject* parent)
    : QObject(parent), opcoes_(std::move(opcoes)), saida_(saida), erros_(erros) {
  // The log-in is the command line's, not the log-in window's.
  cfg.EnviarLogin = opcoes_.operador ? "SIM" : "NAO";
  cfg.VersaoKVT = 6;
  // the command line ends with its connection: it never reconnects
  cfg.ReconexaoAutomatica = "NAO";
  if (!opcoes_.host.empty()) cfg.IP = opcoes_.host;
  if (!opcoes_.porta.empty()) cfg.Porta = opcoes_.porta;
  if (opcoes_.tls) cfg.UsarTLS = true;
  // files named on the command line are relative to where it runs
  auto arquivo = [](const std::string& nome) { return std::filesystem::absolute(nome).string(); };
  if (!opcoes_.ca.empty()) cfg.ArquivoCA = arquivo(opcoes_.ca);
  if (!opcoes_.cert.empty()) cfg.ArquivoCertificado = arquivo(opcoes_.cert);
  if (!opcoes_.key.empty()) cfg.ArquivoChave = arquivo(opcoes_.key);
  sessao_ = std::make_unique<SessaoCliente>(std::move(cfg), std::move(programDir));
  tmrLimite_.setSingleShot(true);

  connect(sessao_.get(), &SessaoCliente::estadoMudou, this, [this] {
    // Without an operator the session sends no pedeLogin, so sending starts the first time the
    // state reaches Conectado. enviosIniciados_ keeps later changes from running conectado again.
    if (sessao_->estado() == EstadoConexao::Conectado && !opcoes_.operador && !enviosIniciados_) conectado();
  });
  connect(sessao_.get(), &SessaoCliente::conexaoEncerrada, this,
          [this] { termina(kSaidaSemConexao, "o KVT encerrou a conexão"_cp); });
  connect(sessao_.get(), &SessaoCliente::pedeLogin, this, [this] {
    aguardandoLogin_ = true;
    mensagem("conectado a " + sessao_->configuracao().IP + ":" + sessao_->configuracao().Porta +
             "; login de " + *opcoes_.operador);
    sessao_->enviaLogin(*opcoes_.operador, opcoes_.senha, false);
  });
  connect(sessao_.get(), &SessaoCliente::logado, this, [this] { logado(); });
  // a refusal of this client's own log-in (another connection's -58 is
  // ignored by the session), or no reply within the session's wait
  connect(sessao_.get(), &SessaoCliente::loginRecusado, this,
          [this](const std::string& texto) { termina(kSaidaLoginRecusado, texto); });
  connect(sessao_.get(), &SessaoCliente::documentoRecebido, this,
          [this](const DocumentoRecebido& d, bool valido) { recebido(d, valido); });
  connect(sessao_.get(), &SessaoCliente::aviso, this, [this](const std::string&, const std::string& texto) {
    // The socket's own error text gives the detail of the failure, converted to the client's
    // cp1252 text.
    const QString detalhe = sessao_->csKVTPLUS().errorString();
    termina(kSaidaSemConexao, texto + " (" + sessao_->configuracao().IP + ":" + sessao_->configuracao().Porta + ": " +
                                  text::utf8ToCp1252(detalhe.toStdString()) + ")");
  });
  connect(sessao_.get(), &SessaoCliente::erro, this,
          [this](const std::string& titulo, const std::string& texto) { mensagem(titulo + ": " + texto); });
  // Firing while the log-in still awaits its reply means refusal. Otherwise the time limit is the
  // normal end of a run, with exit 0.
  connect(&tmrLimite_, &QTimer::timeout, this, [this] {
    if (aguardandoLogin_)
      termina(kSaidaLoginRecusado, "o KVT não confirmou o login de "_cp + *opcoes_.operador + " (sem resposta -58 com StsLogin 0)");
    else
      termina(kSaidaOk);
  });
}

void ModoCli::mensagem(const std::string& texto) {
  const std::string linha = "kvtclient: " + text::cp1252ToUtf8(texto) + "\n";
  std::fputs(linha.c_str(), erros_);
  std::fflush(erros_);
}

void ModoCli::termina(int codigo, const std::string& texto) {
  // Later ends are ignored: the connection closing after the count was reached prints nothing and
  // emits no second terminou.
  if (terminado_) return;
  terminado_ = true;
  tmrLimite_.stop();
  if (!texto.empty()) mensagem(texto);
  std::fflush(saida_);
  emit terminou(codigo);
}

void ModoCli::inicia() {
  for (const std::string& nome : opcoes_.envios) {
    std::string conteudo;
    if (nome == "-") {
      // "-" reads standard input to its end. Files are read in binary so their bytes and line ends
      // go out unchanged.
      conteudo.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::ifstream f(nome, std::ios::binary);
      if (!f) {
        termina(kSaidaArquivo, "não foi possível ler "_cp + nome + ": " + std::strerror(errno));
        return;
      }
      conteudo.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Each file is followed by CRLF and all are joined into one text, sent only once the session
    // is ready.
    textoEnvio_ += conteudo + "\r\n";
  }
  // Started before connecting, so the limit also covers the connection and the log-in. Without
  // --timeout, only the count or the session can end the run.
  if (opcoes_.timeout) tmrLimite_.start(static_cast<int>(*opcoes_.timeout * 1000.0));
  sessao_->btnConnectClick(sessao_->configuracao().IP, sessao_->configuracao().Porta);
}

void ModoCli::conectado() {
  enviosIniciados_ = true;
  mensagem("conectado a " + sessao_->configuracao().IP + ":" + sessao_->configuracao().Porta);
  // Cleared after sending so that a second call sends nothing again.
  if (!textoEnvio_.empty()) sessao_->enviaTexto(textoEnvio_);
  textoEnvio_.clear();
}

void ModoCli::logado() {
  aguardandoLogin_ = false;
  enviosIniciados_ = true;
  mensagem("login aceito: " + sessao_->lb_login());
  // Sends the texts only after the log-in is accepted, the same way conectado does when no log-in
  // is needed.
  if (!textoEnvio_.empty()) sessao_->enviaTexto(textoEnvio_);
  textoEnvio_.clear();
}

void ModoCli::recebido(const DocumentoRecebido& d, bool /*valido*/) {
  // one read may carry more documents than were asked for
  if (terminado_) return;
  const std::string linha = LinhaDoDocumento(d.original) + "\n";
  std::fputs(linha.c_str(), saida_);
  std::fflush(saida_);
  ++recebidos_;
  // Without --count the run goes on until the time limit or the session ends it.
  if (opcoes_.count && recebidos_ >= *opcoes_.count) termina(kSaidaOk);
}

}  // namespace kvt::cliente
