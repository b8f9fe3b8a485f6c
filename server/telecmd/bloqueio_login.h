#pragma once

// The throttle of operator log-ins, per client address: after kMaxRecusas
// refused log-ins within kJanelaMs, the address is blocked for kBloqueioMs,
// counted from the refusal that blocked it; its log-ins are then refused
// before the users table is read. A blocked address is not blocked longer by
// what it sends meanwhile, and starts afresh when the block ends. A
// successful log-in clears nothing, so an operator who may log in cannot
// interleave his own log-ins to go on guessing another one's password.
//
// Time is the platform's tick (kvt::clk), so tests drive it.
//
//   tBloqueioLogin bloqueio;
//   if (bloqueio.Bloqueado(ip)) return;           // refused, no query
//   ... check the password ...
//   if (recusado && bloqueio.RegistraRecusa(ip))  // true once: this refusal blocked the address
//     log("... bloqueado ...");

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kvt::telecmd {

class tBloqueioLogin {
 public:
  static constexpr std::size_t kMaxRecusas = 5;
  static constexpr std::uint32_t kJanelaMs = 60000;
  static constexpr std::uint32_t kBloqueioMs = 60000;

  // True while ip is blocked.
  bool Bloqueado(const std::string& ip);
  // Counts a refused log-in from ip; true when it is the one that blocks it.
  bool RegistraRecusa(const std::string& ip);

  // Addresses with refusals or a block still in force (they are forgotten as
  // their time passes).
  std::size_t EnderecosLembrados() const { return enderecos_.size(); }

 private:
  struct Endereco {
    std::vector<std::uint32_t> recusas;  // ticks of the refusals inside the window, oldest first
    bool bloqueado = false;
    std::uint32_t inicioBloqueio = 0;
  };

  // Drops the refusals and blocks whose time has passed, and the addresses left with nothing.
  void esquece(std::uint32_t agora);

  std::unordered_map<std::string, Endereco> enderecos_;
};

}  // namespace kvt::telecmd
