/*
 * Watches a heartbeat. The monitored code calls SinalDeVida::marca with its tick. The thread of
 * tThr_WatchDog wakes every intervaloMs and measures the ticks since the last mark. Once that
 * silence passes limiteMs, it appends a dated note to a per-day WatchDog file and calls finaliza_.
 * The mark is shared between threads under its own mutex. The thread's stop flag is shared under
 * mutex_, and stop() sets it and wakes the thread before joining it.
 */
#include "server/runtime/watchdog.h"

#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/file/append_file.h"
#include "platform/text/cp1252.h"
#include "platform/text/date_time.h"

namespace kvt::runtime {

using namespace text::literals;

void SinalDeVida::marca(std::uint32_t tick) {
  std::lock_guard lock(mutex_);
  tick_ = tick;
}

std::uint32_t SinalDeVida::ultimo() const {
  std::lock_guard lock(mutex_);
  return tick_;
}

std::string NomeArquivoWatchDog(int year, int month, int day) {
  return "WatchDog_" + std::to_string(year) + "_" + std::to_string(month) + "_" + std::to_string(day) + ".log";
}

tThr_WatchDog::tThr_WatchDog(SinalDeVida& sinal, std::string folder, Limites limites, std::function<void()> finaliza)
    : sinal_(sinal),
      folder_(std::move(folder)),
      limites_(limites),
      finaliza_(finaliza ? std::move(finaliza) : [] { std::_Exit(1); }),
      tickInicio_(clk::tickCount()) {}

tThr_WatchDog::~tThr_WatchDog() { stop(); }

void tThr_WatchDog::start() {
  // A second start while the thread exists does nothing.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { run(); });
}

void tThr_WatchDog::stop() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void tThr_WatchDog::run() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    // The predicate makes a stop during the wait end it at once instead of after the interval, and
    // it also absorbs spurious wakeups.
    wake_.wait_for(lock, std::chrono::milliseconds(limites_.intervaloMs), [this] { return ending_; });
    if (ending_) break;
    // mutex_ is released during the check, so stop() can set ending_ meanwhile.
    lock.unlock();
    const bool fired = verifica();
    lock.lock();
    // After firing, the loop ends, so the note is written and finaliza_ called only once.
    if (fired) break;
  }
}

bool tThr_WatchDog::verifica() {
  const std::uint32_t silencio = clk::ticksBetween(sinal_.ultimo(), clk::tickCount());
  // A silence exactly equal to the limit does not fire.
  if (silencio <= limites_.limiteMs) return false;
  // The silence is reported in whole seconds, truncated: 65432 ms gives "65".
  texto_ += "O KVT não responde à "_cp + std::to_string(silencio / 1000) + " segundos.\r\n";
  texto_ += "A aplicação será finalizada."_cp + "\r\n";
  const text::DateTime agora = clk::now();
  std::string registro = "(";
  registro.append(text::dateTimeToStr(agora)).append(") ").append(texto_).append("\r\n");
  const std::string name = NomeArquivoWatchDog(agora.year, agora.month, agora.day);
  const std::string path = folder_.empty() || folder_ == "." ? name : folder_ + "/" + name;
  file::AppendFile arquivo;  // created readable by owner and group only, like the log files
  // If the file cannot be opened the note is lost, but finaliza_ still runs.
  if (arquivo.follow(path)) arquivo.append(registro);
  finaliza_();
  return true;
}

}  // namespace kvt::runtime
