#pragma once

// What the soak tests share: the korvatel program as a child process, a
// reading client on a real socket that logs in on every connection, and event
// rows that carry their own number in a free text.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "central/quillon/post_text.h"
#include "tests/support/temp_dir.h"

namespace kvt::soak {

using Relogio = std::chrono::steady_clock;

inline void dorme(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline double segundosDesde(Relogio::time_point t) {
  return std::chrono::duration<double>(Relogio::now() - t).count();
}

// The korvatel program as a child process, killed and started again at will.
class Servidor {
 public:
  Servidor(std::string pasta) : pasta_(std::move(pasta)) {}
  ~Servidor() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void inicia() {
    const std::string programa = (test::binaryDir() / "bin" / "korvatel").string();
    const std::string saida = pasta_ + "/korvatel.out";
    inicioSaida_ = saida_().size();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(pasta_.c_str()) != 0) ::_exit(127);
      const int fd = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execl(programa.c_str(), programa.c_str(), "--dir", pasta_.c_str(), "--headless", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(pid_, 0);
    ++inicios_;
  }
  // The exit status when the program ended on its own (a refused start).
  std::optional<int> terminou() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return status;
  }
  void mata() {
    ASSERT_GT(pid_, 0);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    ++mortes_;
  }
  // SIGTERM and the exit status of a clean stop.
  int para() {
    int status = -1;
    if (pid_ <= 0) return status;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  bool vivo() const { return pid_ > 0; }
  // What the program wrote to its standard output and error since its last start.
  std::string saidaDaVez() { return saida_().substr(std::min(inicioSaida_, saida_().size())); }
  int inicios() const { return inicios_; }
  int mortes() const { return mortes_; }

 private:
  std::string saida_() { return test::readFile(pasta_ + "/korvatel.out"); }

  std::string pasta_;
  std::size_t inicioSaida_ = 0;
  pid_t pid_ = -1;
  int inicios_ = 0, mortes_ = 0;
};

inline int conectaSocket(int porta, int rcvbuf = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (rcvbuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(porta));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline const std::string kLogin =
    "<telecomando><CodMsg>-27</CodMsg><LoginOperador>OPERADOR</LoginOperador><Senha>operador</Senha></telecomando>";
inline const std::string kRespostaLogin = "<CodMsg> -58 </CodMsg>";

// The reading client: connects when it can, logs in on every connection,
// reads everything it is sent, and connects again when the server goes.
struct Leitor {
  int porta;
  int fd = -1;
  int conexoes = 0;
  std::string recebido;  // everything, over every connection
  std::size_t inicioConexao = 0;

  explicit Leitor(int p) : porta(p) {}
  ~Leitor() {
    if (fd >= 0) ::close(fd);
  }
  // One turn: connect (and log in) when disconnected, else read what waits.
  void gira() {
    if (fd < 0) {
      fd = conectaSocket(porta);
      if (fd < 0) return;
      ++conexoes;
      inicioConexao = recebido.size();
      ::send(fd, kLogin.data(), kLogin.size(), MSG_NOSIGNAL);
      return;
    }
    char b[65536];
    for (;;) {
      const ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
      if (n > 0) {
        recebido.append(b, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      ::close(fd);  // the server went
      fd = -1;
      return;
    }
  }
  // A document on the current connection; false when there is none.
  bool envia(const std::string& documento) {
    return fd >= 0 && ::send(fd, documento.data(), documento.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(documento.size());
  }
  bool logado() const { return fd >= 0 && recebido.find(kRespostaLogin, inicioConexao) != std::string::npos; }
  int respostasLogin() const {
    int n = 0;
    for (std::size_t p = recebido.find(kRespostaLogin); p != std::string::npos; p = recebido.find(kRespostaLogin, p + 1)) ++n;
    return n;
  }
};

// Each event row carries its own number in a free text: "soak-NNNNNN-".
inline constexpr const char* kMarca = "soak-";

inline std::string postEvento(int id, std::size_t tamanhoTexto) {
  char numero[16];
  std::snprintf(numero, sizeof numero, "%06d", id);
  std::string texto = std::string(kMarca) + numero + "-";
  if (texto.size() < tamanhoTexto) texto.append(tamanhoTexto - texto.size(), 'x');
  std::string post = "#1,1,0";
  quillon::appendField(post, "2", "ModCom02");
  quillon::appendField(post, "3", "Quillon");
  quillon::appendField(post, "4", "0");
  quillon::appendField(post, "5", "13");  // free text
  quillon::appendField(post, "6", "11/12/2026 10:20:30");
  quillon::appendField(post, "7", "0");
  quillon::appendField(post, "21", "1000");  // the first vehicle of the demo central, which OPERADOR sees
  quillon::appendField(post, "26", quillon::encodeFreeText(texto));
  return post;
}

// How many times each event number arrived in a whole document: one cut
// short by a kill does not count.
inline std::map<int, int> eventosRecebidos(const std::string& recebido) {
  static const std::string inicio = "<?xml version=", fim = "</TeleEvento>", marca = kMarca;
  std::map<int, int> vezes;
  for (std::size_t f = recebido.find(fim); f != std::string::npos; f = recebido.find(fim, f + 1)) {
    const std::size_t i = recebido.rfind(inicio, f);
    if (i == std::string::npos) continue;
    const std::size_t p = recebido.find(marca, i);
    if (p == std::string::npos || p > f) continue;
    const std::size_t q = p + marca.size();
    if (q + 7 <= f && recebido[q + 6] == '-') ++vezes[std::atoi(recebido.substr(q, 6).c_str())];
  }
  return vezes;
}

}  // namespace kvt::soak
