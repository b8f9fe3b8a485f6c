/*
 * Counts bytes handed to a TLS socket as sent only once its plain and encrypted buffers have
 * drained, answering WouldBlock until then.
 */
#include "server/link/envio_tls.h"

namespace kvt::link {

namespace {

net::SendResult falhaConexao() { return {-1, net::SendFailure::Connection, 0}; }
net::SendResult semEspaco() { return {-1, net::SendFailure::WouldBlock, 0}; }

}  // namespace

net::SendResult EnvioTls::send(const char* data, std::size_t size) {
  // Bytes in flight belong to this offer only when it starts where they began; otherwise they are
  // forgotten.
  if (emTransito_ > 0 && data != inicio_) emTransito_ = 0;
  if (socket_.state() != QAbstractSocket::ConnectedState) return falhaConexao();
  socket_.flush();
  if (socket_.state() != QAbstractSocket::ConnectedState) return falhaConexao();
  if (!Vazio()) return semEspaco();

  // Example: 100 bytes written but still buffered give WouldBlock; the next call from the same
  // start, once the socket is empty, returns 100.
  std::size_t aceitos = emTransito_;  // they have left now
  emTransito_ = 0;
  if (aceitos < size) {
    const qint64 escritos = socket_.write(data + aceitos, static_cast<qint64>(size - aceitos));
    if (escritos < 0) return falhaConexao();
    socket_.flush();
    if (socket_.state() != QAbstractSocket::ConnectedState) return falhaConexao();
    if (Vazio()) {
      aceitos += static_cast<std::size_t>(escritos);
    } else {
      inicio_ = data + aceitos;
      emTransito_ = static_cast<std::size_t>(escritos);
    }
  }
  if (aceitos == 0) return semEspaco();
  return {static_cast<long>(aceitos), net::SendFailure::None, 0};
}

}  // namespace kvt::link
