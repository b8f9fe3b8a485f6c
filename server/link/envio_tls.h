#pragma once

// What a flush offers a TLS connection, counted as a plain send counts it.
//
// A plain send is taken when the system's send queue holds it. Qt's TLS socket
// takes every byte it is given into buffers of its own, encrypted, so being
// given is not being sent: a connection that stalls would hold the rest of a
// flush in the process, counted as sent, and a crash would lose it. So bytes
// count as taken only once the TLS socket has nothing left to hand to the
// system; until then they are in flight, and what is offered next waits
// (WouldBlock), exactly as a plain send waits for room.
//
//   EnvioTls envio(*sslSocket);
//   auto r = envio.send(resto, tamanho);   // r.taken: bytes that left the process, or -1

#include <QSslSocket>

#include <cstddef>

#include "platform/net/held_connection.h"

namespace kvt::link {

class EnvioTls {
 public:
  explicit EnvioTls(QSslSocket& socket) : socket_(socket) {}

  // Offers size bytes; the socket is handed all of them at once, so a direct
  // write to the same socket lands after the offer, never inside it. What an
  // earlier call handed over is taken once it left, provided this call offers
  // from where those bytes began.
  net::SendResult send(const char* data, std::size_t size);
  // A new offer begins (another flush, or the same flush from its start):
  // whatever was in flight belongs to an offer that has ended.
  void NovaOferta() { emTransito_ = 0; }
  // Bytes handed to the socket that have not left the process yet.
  std::size_t EmTransito() const { return emTransito_; }
  // Nothing waits in the socket's own buffers, plain or encrypted.
  bool Vazio() const { return socket_.bytesToWrite() == 0 && socket_.encryptedBytesToWrite() == 0; }

 private:
  QSslSocket& socket_;
  const char* inicio_ = nullptr;  // where the bytes in flight begin in the offer
  std::size_t emTransito_ = 0;
};

}  // namespace kvt::link
