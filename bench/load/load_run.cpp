/*
 * Runs one load measurement against a freshly created demo central: it builds the central's
 * folder, writes the run's settings into its INI, starts the server as a child process and waits
 * for its log to report a good start. A Feeder thread inserts Posts into the base at the run's
 * rate and stamps each event's commit time by its number. Client threads read the server's socket
 * and stamp the first arrival of each number, parsed back from the odometer field. After warm-up,
 * two steady-clock readings bound the measured window, with processor ticks, the flush counter
 * from /metrics and an optional perf recording taken across it. The feeder then stops, a drain
 * waits for every client to hold every window event, and runIn turns the two timestamp tables into
 * rates, latency percentiles and telecommand timings.
 */
#include "bench/load/load_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "bench/load/proc_stats.h"
#include "central/central.h"
#include "central/quillon/post_text.h"
#include "platform/clock/clock.h"
#include "platform/ini/ini_file.h"

namespace kvt::load {

namespace {

using Clock = std::chrono::steady_clock;

// Steady-clock nanoseconds are the common timebase of commits, arrivals and telecommand sends;
// only differences between two readings carry meaning.
std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Binds a loopback socket to port 0 so the kernel picks a free port, reads the assigned number
// back, then closes the socket; nothing reserves the port between this close and its later use by
// the server.
int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  const int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// ------------------------------------------------------------------ sqlite

class Sqlite {
 public:
  // Opens an existing database read-write without the create flag, so a wrong path fails here
  // instead of making an empty file; the 10 s busy timeout lets statements wait while another
  // connection holds the lock.
  explicit Sqlite(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
    sqlite3_busy_timeout(db_, 10000);
  }
  ~Sqlite() { sqlite3_close_v2(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  // Runs statements that return no rows; sqlite's message is copied before it is freed and thrown
  // together with the SQL text.
  void exec(const std::string& sql) {
    char* erro = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &erro) != SQLITE_OK) {
      const std::string texto = erro ? erro : "?";
      sqlite3_free(erro);
      throw std::runtime_error(sql + ": " + texto);
    }
  }
  // Collects the first column of each row as an integer; stepping stops at the first result that
  // is not a row, so an error during stepping gives a shorter list rather than an exception.
  std::vector<std::int64_t> integers(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
    std::vector<std::int64_t> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return out;
  }
  // Raw handle, used by the Feeder for its own prepared statement.
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// ------------------------------------------------------------------ feeder

// Inserts position Posts at a fixed rate, a small transaction every 10 ms,
// and remembers when each one's row became visible.
class Feeder {
 public:
  // capacity sizes the commit table and so bounds how many events can be inserted; slot 0 stays
  // unused because events are numbered from 1.
  Feeder(const std::string& basePath, std::vector<std::int64_t> terminals, int rate, std::size_t capacity)
      : db_(basePath), terminals_(std::move(terminals)), rate_(rate), committedNs_(capacity, 0) {
    if (terminals_.empty()) throw std::runtime_error("the central has no vehicles");
  }
  ~Feeder() { stop(); }

  // The insert loop runs on its own thread; stop() clears the flag and joins, and the destructor
  // calls stop(), so the thread cannot outlive the object.
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  // Commit time of event k (1-based), 0 when not inserted. Read after stop().
  std::int64_t committedNs(std::size_t k) const { return k < committedNs_.size() ? committedNs_[k] : 0; }
  std::size_t capacity() const { return committedNs_.size(); }
  std::string error() const { return error_; }

 private:
  // Builds event k's Post: the terminal cycles through the operator's vehicles by k, and speed,
  // heading and position vary with k. Example with 3 terminals and k = 7: terminals_[1], speed 47,
  // heading 7.
  std::string post(std::int64_t k, const std::string& when) {
    using quillon::appendField;
    const std::int64_t terminal = terminals_[static_cast<std::size_t>(k) % terminals_.size()];
    std::string p = "#1,1,0";
    appendField(p, "2", "ModCom02");
    appendField(p, "3", "Quillon");
    appendField(p, "4", "1");
    appendField(p, "5", "2");
    appendField(p, "6", when);
    appendField(p, "7", "0");
    appendField(p, "21", quillon::hexText(terminal));
    appendField(p, "2A", std::to_string(40 + k % 60));
    appendField(p, "2B", std::to_string(k % 360));
    // Field 2C carries k itself, which is the only link between a received document and its commit
    // time.
    appendField(p, "2C", std::to_string(k));  // the event's number, back in <Hodometro>
    appendField(p, "2D", "1");
    // Around the demo's towns of the South-East, so the location element is looked up.
    appendField(p, "2E", quillon::coordinateText(-20.0 - static_cast<double>(k % 500) / 100.0, true));
    appendField(p, "2F", quillon::coordinateText(-44.0 - static_cast<double>(k % 700) / 100.0, false));
    appendField(p, "30", "0");
    appendField(p, "31", "9");
    return p;
  }

  // Paces by elapsed time rather than by counting ticks: each 10 ms tick inserts, in one
  // transaction, the events due so far (elapsed × rate minus already inserted), then stamps them
  // all with the time COMMIT returned.
  void run() {
    try {
      sqlite3_stmt* ins = nullptr;
      if (sqlite3_prepare_v2(db_.handle(), "INSERT INTO tEvtPost02 (Post) VALUES (?)", -1, &ins, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_.handle()));
      const std::int64_t inicio = nowNs();
      std::int64_t inseridos = 0;
      auto proximo = Clock::now();
      while (running_) {
        const double decorrido = static_cast<double>(nowNs() - inicio) / 1e9;
        // Example: rate 5000, 0.503 s elapsed and 2400 inserted gives 2515 − 2400 = 115 due.
        std::int64_t devidos = static_cast<std::int64_t>(decorrido * rate_) - inseridos;
        // The cap is max(1, rate/10), 500 at rate 5000, so a late loop catches up over several
        // ticks rather than in one huge transaction; at rate 5 the cap is 1.
        devidos = std::min<std::int64_t>(devidos, std::max(1, rate_ / 10));  // small transactions even when late
        // Ends the loop before a batch could write past the table; the highest slot written,
        // inseridos + devidos, stays below the last one.
        if (inseridos + devidos + 1 >= static_cast<std::int64_t>(committedNs_.size())) break;
        if (devidos > 0) {
          // Every Post of a batch carries the same date and time, taken before the transaction.
          const std::string when = quillon::postDateTime(clk::now());
          // BEGIN IMMEDIATE takes the write lock up front, so any waiting under the busy timeout
          // happens here rather than on the first insert.
          db_.exec("BEGIN IMMEDIATE");
          for (std::int64_t i = 1; i <= devidos; ++i) {
            const std::string texto = post(inseridos + i, when);
            // SQLITE_TRANSIENT makes sqlite copy the text, because texto is destroyed at the end
            // of each iteration.
            sqlite3_bind_text(ins, 1, texto.data(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(ins) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_.handle()));
            // Reset lets the one prepared statement be stepped again for the next Post.
            sqlite3_reset(ins);
          }
          db_.exec("COMMIT");
          // Stamped after COMMIT returns, so latencies count from when the rows became visible,
          // not from when they were built.
          const std::int64_t visivel = nowNs();
          for (std::int64_t i = 1; i <= devidos; ++i) committedNs_[static_cast<std::size_t>(inseridos + i)] = visivel;
          inseridos += devidos;
        }
        // Each wake-up advances 10 ms from the previous one, not from now, so slow batches do not
        // stretch the schedule; after an overrun sleep_until returns at once.
        proximo += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(proximo);
      }
      sqlite3_finalize(ins);
    } catch (const std::exception& e) {
      // Any failure ends the thread and is kept for runIn, which checks it after stop(); stamps
      // written before the failure remain.
      error_ = e.what();
    }
  }

  Sqlite db_;
  std::vector<std::int64_t> terminals_;
  int rate_;
  // Indexed by event number; 0 means not committed, which lets the window scan find the last
  // inserted event.
  std::vector<std::int64_t> committedNs_;
  std::atomic<bool> running_{true};
  std::thread thread_;
  std::string error_;
};

// ------------------------------------------------------------ telecommands

// Sends telecommands through one client, one at a time, and times each until
// its reply reaches that client: alternately a list of definition profiles
// (-6, answered with -45 through the outbound buffer) and a position request
// for a vehicle (answered with its send status, -40 with the IdSeqMsg as
// IdStatus). A pause with some jitter between a reply and the next request
// keeps the requests from falling into step with the polling timer.
class Telecomandos {
 public:
  struct Medida {
    std::int64_t enviadoNs;
    double ms;  // -1: no reply within kEsperaMaxNs
  };
  // A request without a reply after 10 s is recorded with ms = -1.
  static constexpr std::int64_t kEsperaMaxNs = 10'000'000'000;

  // A pause of 0 or less makes start() create no thread, so no telecommands are sent and medidas()
  // stays empty.
  Telecomandos(std::int64_t terminal, double pausaSegundos) : terminal_(terminal), pausa_(pausaSegundos) {}
  ~Telecomandos() { stop(); }

  void start(int fd) {
    if (pausa_ <= 0) return;
    fd_ = fd;
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    {
      // running_ is cleared under the mutex so run() cannot miss it between its check and its
      // wait; the notify wakes either of run()'s waits.
      std::lock_guard lk(m_);
      running_ = false;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Called by the reading thread with each whole document and its arrival.
  void documento(std::string_view doc, std::int64_t agora) {
    // The atomic test lets the reading thread skip the mutex for every document that arrives while
    // nothing is pending; it is tested again under the lock because run() may change it in
    // between.
    if (!pendente_.load(std::memory_order_acquire)) return;
    std::lock_guard lk(m_);
    // A reply is found by substring: any -45 answers the list request, and the position request
    // needs its own IdSeqMsg as IdStatus, which differs for every request.
    if (!pendente_ || doc.find(esperado_) == std::string_view::npos) return;
    respostaNs_ = agora;
    pendente_ = false;
    cv_.notify_all();
  }
  // Read after stop().
  const std::vector<Medida>& medidas() const { return medidas_; }

 private:
  void run() {
    // Fixed seed, so each run sees the same sequence of pauses. Odd n sends the list request, even
    // n a position request with IdSeqMsg 700000 + n, e.g. 700002 for n = 2.
    std::mt19937 g(12345);
    std::uniform_real_distribution<double> jitter(0.5, 1.5);
    for (std::int64_t n = 1;; ++n) {
      const bool lista = n % 2 == 1;
      const std::string idSeq = std::to_string(700000 + n);
      const std::string pedido =
          lista ? "<telecomando><CodMsg>-6</CodMsg></telecomando>"
                : "<telecomando><CodMsg>01</CodMsg><IdSeqMsg>" + idSeq + "</IdSeqMsg><IdTerminal>" +
                      std::to_string(terminal_) + "</IdTerminal></telecomando>";
      // The lock is held from setting the expectation through the send until wait_for releases it,
      // so a reply read meanwhile blocks in documento until then and still finds pendente_ set,
      // keeping its own arrival time.
      std::unique_lock lk(m_);
      if (!running_) return;
      esperado_ = lista ? "<CodMsg> -45 </CodMsg>" : "<IdStatus> " + idSeq + " </IdStatus>";
      pendente_ = true;
      const std::int64_t enviado = nowNs();
      // A failed or short send ends the thread without a measure.
      if (::send(fd_, pedido.data(), pedido.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(pedido.size())) return;
      cv_.wait_for(lk, std::chrono::nanoseconds(kEsperaMaxNs), [&] { return !pendente_ || !running_; });
      // A stop during the wait leaves the request out of the measures instead of counting it as
      // unanswered.
      if (!running_ && pendente_) return;  // stopped while waiting: not a measure
      // Example: a reply 3.2e6 ns after sending gives 3.2 ms.
      medidas_.push_back({enviado, pendente_ ? -1.0 : static_cast<double>(respostaNs_ - enviado) / 1e6});
      pendente_ = false;
      // The pause is pausa × a value in [0.5, 1.5): with 0.3 s, between 0.15 and 0.45 s; stop()
      // cuts it short.
      cv_.wait_for(lk, std::chrono::duration<double>(pausa_ * jitter(g)), [&] { return !running_; });
    }
  }

  std::int64_t terminal_;
  double pausa_;
  int fd_ = -1;
  std::mutex m_;
  std::condition_variable cv_;
  bool running_ = true;
  // Atomic so documento can test it without the mutex; each write to it is made under m_.
  std::atomic<bool> pendente_{false};
  std::string esperado_;
  std::int64_t respostaNs_ = 0;
  std::vector<Medida> medidas_;
  std::thread thread_;
};

// ------------------------------------------------------------------ client

// One client: connects, logs in as the demo's OPERADOR and records when each
// event number first arrives.
class Client {
 public:
  // telecomandos: times the replies of the telecommands sent through this client.
  Client(int port, std::size_t capacity, Telecomandos* telecomandos = nullptr)
      : arrivalNs_(capacity), telecomandos_(telecomandos) {
    // Connecting and logging in happen in the constructor, so any existing Client has sent its
    // log-in; the reading thread starts last, once fd_ is set.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("cannot connect to the server");
    // The 200 ms receive timeout makes recv return regularly so the loop sees running_ cleared by
    // stop().
    timeval t{0, 200000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    const std::string login =
        "<telecomando><CodMsg>-27</CodMsg><LoginOperador>OPERADOR</LoginOperador><Senha>operador</Senha></telecomando>";
    if (::send(fd_, login.data(), login.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(login.size()))
      throw std::runtime_error("cannot send the log-in");
    thread_ = std::thread([this] { run(); });
  }
  ~Client() { stop(); }

  // The thread is joined before the socket is closed, so recv never runs on a closed descriptor.
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Becomes true at the first document carrying CodMsg -58.
  bool loggedIn() const { return loggedIn_; }
  int fd() const { return fd_; }
  bool closed() const { return closed_; }
  // Relaxed order is enough: each slot is written once, from 0 to a time, and the drain only tests
  // it against 0.
  std::int64_t arrivalNs(std::size_t k) const { return arrivalNs_[k].load(std::memory_order_relaxed); }
  std::int64_t duplicates() const { return duplicates_; }
  // Events 1..k all arrived (the drain's test); the scan resumes where it stopped.
  bool hasAllUpTo(std::size_t from, std::size_t to) {
    // scanned_ keeps the first event not yet found and only moves forward. Example: window
    // 100..200, a first call finds 100..150 and stops at 151; the next call starts at 151.
    for (std::size_t k = std::max(from, scanned_); k <= to; ++k) {
      if (arrivalNs(k) == 0) return false;
      scanned_ = k + 1;
    }
    return true;
  }

 private:
  // Reads up to 256 KiB at a time into a carry-over buffer and cuts it at each "</TeleEvento>";
  // the text after the last tag waits for the next read. Every document cut from one read gets
  // that read's time.
  void run() {
    std::string pendente;
    std::vector<char> bloco(1 << 18);
    while (running_) {
      const ssize_t n = ::recv(fd_, bloco.data(), bloco.size(), 0);
      // recv returning 0 means the server closed the connection.
      if (n == 0) {
        closed_ = true;
        break;
      }
      if (n < 0) {
        // Timeouts and interrupts are retried; the loop condition then sees whether stop() was
        // called.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        closed_ = true;
        break;
      }
      const std::int64_t agora = nowNs();
      pendente.append(bloco.data(), static_cast<std::size_t>(n));
      std::size_t inicio = 0;
      static constexpr std::string_view kFim = "</TeleEvento>";
      // Each document is passed without its closing tag; inicio moves past each tag so the erase
      // below drops only whole documents.
      for (std::size_t fim = pendente.find(kFim); fim != std::string::npos; fim = pendente.find(kFim, inicio)) {
        documento(std::string_view(pendente).substr(inicio, fim - inicio), agora);
        inicio = fim + kFim.size();
      }
      pendente.erase(0, inicio);
    }
  }

  // Takes the first "<Hodometro>", skips spaces and reads decimal digits: "<Hodometro> 4211
  // </Hodometro>" gives event 4211.
  void documento(std::string_view doc, std::int64_t agora) {
    if (!loggedIn_ && doc.find("<CodMsg> -58 </CodMsg>") != std::string_view::npos) loggedIn_ = true;
    if (telecomandos_) telecomandos_->documento(doc, agora);
    static constexpr std::string_view kHodometro = "<Hodometro>";
    const std::size_t p = doc.find(kHodometro);
    if (p == std::string_view::npos) return;
    std::size_t i = p + kHodometro.size();
    while (i < doc.size() && doc[i] == ' ') ++i;
    std::size_t k = 0;
    bool algum = false;
    for (; i < doc.size() && doc[i] >= '0' && doc[i] <= '9'; ++i) {
      k = k * 10 + static_cast<std::size_t>(doc[i] - '0');
      algum = true;
    }
    // No digits, 0 or a number beyond the table are ignored, so no other value can index outside
    // arrivalNs_.
    if (!algum || k == 0 || k >= arrivalNs_.size()) return;
    // Only the first arrival counts; later copies add to duplicates. The reading thread is the
    // only writer, so testing then storing needs no compare-exchange.
    if (arrivalNs(k) == 0)
      arrivalNs_[k].store(agora, std::memory_order_relaxed);
    else
      ++duplicates_;
  }

  int fd_ = -1;
  std::vector<std::atomic<std::int64_t>> arrivalNs_;  // written by the reading thread, read by the drain
  std::atomic<bool> running_{true};
  std::atomic<bool> loggedIn_{false};
  std::atomic<bool> closed_{false};
  std::atomic<std::int64_t> duplicates_{0};
  // Not owned: in runIn the Telecomandos object is declared before the clients and so is destroyed
  // after their reading threads stop.
  Telecomandos* telecomandos_;
  // Touched only by hasAllUpTo, on the drain's thread.
  std::size_t scanned_ = 0;
  std::thread thread_;
};

// The counter of the server's monitoring endpoint (GET /metrics); -1 when it
// cannot be read.
std::int64_t metric(int port, const std::string& name) {
  // Sends a plain HTTP/1.0 GET and reads until the server closes or 5 s pass without data; a
  // refused connection leaves the response empty and gives -1.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval t{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  std::string resposta;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string pedido = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL);
    char bloco[8192];
    for (ssize_t n; (n = ::recv(fd, bloco, sizeof bloco, 0)) > 0;) resposta.append(bloco, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // The newline before the name and the space after it make the match start a line and stop a
  // longer name with the same prefix from matching; "korvatel_descargas_total 42" gives 42.
  const std::string linha = "\n" + name + " ";
  const std::size_t p = resposta.find(linha);
  if (p == std::string::npos) return -1;
  // stoll reads the leading integer and stops at the line end; a value that is not a number
  // throws.
  return std::stoll(resposta.substr(p + linha.size()));
}

// ------------------------------------------------------------------ server

class ServerProcess {
 public:
  // The child moves into the folder, sends its stdout and stderr to korvatel.out and replaces
  // itself with the server; exit code 127 marks a failed chdir or exec. The parent only keeps the
  // pid.
  ServerProcess(const std::string& program, const std::string& folder) : folder_(folder) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      const int out = ::open("korvatel.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      ::execl(program.c_str(), program.c_str(), "--dir", folder.c_str(), "--headless", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~ServerProcess() { stop(); }

  pid_t pid() const { return pid_; }
  // Reaps the child if it has ended; pid_ then becomes -1, which makes stop() do nothing.
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  // Polls the log every 50 ms for up to 60 s, rereading the whole file each time; if the server
  // exits meanwhile it fails at once, pointing at its output file.
  void waitReady() {
    const std::string log = folder_ + "/KORVATEL01.log";
    for (int ms = 0; ms < 60000; ms += 50) {
      std::ifstream in(log, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("Korvatel inicializado corretamente") != std::string::npos) return;
      if (!running()) throw std::runtime_error("the server ended during its start; see " + folder_ + "/korvatel.out");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the server did not start within 60 s");
  }
  // SIGTERM first with up to 30 s for an orderly exit, then SIGKILL and a blocking wait, so the
  // child is reaped on either path.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int ms = 0; ms < 30000; ms += 50) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

std::filesystem::path newFolder() {
  // A random name under the system temporary directory, with its generator seeded from
  // random_device.
  std::mt19937 g(std::random_device{}());
  auto p = std::filesystem::temp_directory_path() / ("kvt-load-" + std::to_string(g()));
  std::filesystem::create_directories(p);
  return p;
}

// A key with a dot is split at the first dot into section and key, so "A.B=1" writes B in section
// A; a key without a dot goes to KORVATEL.
void writeSettings(const std::string& iniPath, const LoadSettings& settings) {
  ini::IniFile ini(iniPath);
  for (const auto& [chave, valor] : settings.ini) {
    const std::size_t ponto = chave.find('.');
    if (ponto == std::string::npos)
      ini.writeString("KORVATEL", chave, valor);
    else
      ini.writeString(chave.substr(0, ponto), chave.substr(ponto + 1), valor);
  }
}

// Nearest rank over total, the number of expected values, not over those present: total 1000 and p
// 0.99 give round(999 × 0.99) = 989, so with only 950 present the result is -1, shown as not
// arrived.
double percentile(const std::vector<double>& sorted, std::size_t total, double p) {
  // Missing arrivals count as later than any: beyond the arrived ones there is no figure.
  const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(total - 1) + 0.5);
  return i < sorted.size() ? sorted[i] : -1;
}

LoadResult runIn(const std::filesystem::path& pasta, const LoadSettings& settings, const LoadOptions& options);

}  // namespace

// Each run gets its own folder; on success it is removed unless keepFolder asks to keep it, and on
// failure the error is rethrown naming the folder, which stays.
LoadResult runLoad(const LoadSettings& settings, const LoadOptions& options) {
  const std::filesystem::path pasta = newFolder();
  try {
    LoadResult r = runIn(pasta, settings, options);
    if (options.keepFolder)
      r.folder = pasta.string();
    else
      std::filesystem::remove_all(pasta);
    return r;
  } catch (const std::exception& e) {
    // The server's log and output stay for the diagnosis.
    throw std::runtime_error(std::string(e.what()) + " (folder kept: " + pasta.string() + ")");
  }
}

namespace {

// Everything runs inside an inner block, so if anything throws the destructors stop the clients,
// the telecommand and feeder threads and then the server, in that order.
LoadResult runIn(const std::filesystem::path& pasta, const LoadSettings& settings, const LoadOptions& options) {
  LoadResult r;
  {
    central::CentralOptions op;
    op.demo = true;
    // Clients connect to this port; the monitoring endpoint gets a separate port below.
    op.port = freePort();
    const central::CentralFiles files = central::createCentral(pasta.string(), op);
    const int portaHttp = freePort();
    ini::IniFile(files.ini).writeInteger("KORVATEL", "PORTA_HTTP", portaHttp);
    writeSettings(files.ini, settings);
    std::vector<std::int64_t> terminais;
    {
      // The connection lives in its own block, so it is closed before the server starts.
      Sqlite z(files.zenthora);
      // a short heartbeat keeps the single-instance check of the start at one second
      z.exec("INSERT OR REPLACE INTO tDiagnostico(CodigoPrograma, NomePrograma, IntervaloAtualizacao) "
             "VALUES (12, 'KORVATEL2', 1)");
      // the vehicles the clients' operator may see
      terminais = z.integers(
          "SELECT V.IdTerminal FROM tUsuarioveiculo V JOIN tUsuario U ON U.idUsuario = V.idUsuario "
          "WHERE U.Login = 'OPERADOR' ORDER BY V.IdTerminal");
    }

    ServerProcess servidor(options.korvatel, pasta.string());
    servidor.waitReady();

    // Slots = rate × (warm-up + seconds + 120) + 1000; with the defaults 8 and 20 at rate 5000
    // that is 5000 × 148 + 1000 = 741000. The feeder already runs during the log-ins, which may
    // take up to 90 s.
    const std::size_t capacidade =
        static_cast<std::size_t>(settings.rate * (options.warmupSeconds + options.seconds + 120)) + 1000;
    Feeder feeder(files.base, terminais, settings.rate, capacidade);
    // The Feeder constructor above throws on an empty vehicle list, so front() is reached only
    // with at least one terminal.
    Telecomandos telecomandos(terminais.front(), options.commandPauseSeconds);
    std::vector<std::unique_ptr<Client>> clientes;
    for (int i = 0; i < options.clients; ++i)
      clientes.push_back(std::make_unique<Client>(op.port, capacidade, i == 0 ? &telecomandos : nullptr));
    // Events flow during the log-ins: the passes take a queued command before
    // every sixth row, so the ten log-ins do not wait for the third tick each.
    feeder.start();
    // Waits up to about 90 s for every client's log-in reply and fails early if the server exits.
    for (int ms = 0;; ms += 50) {
      if (std::all_of(clientes.begin(), clientes.end(), [](const auto& c) { return c->loggedIn(); })) break;
      if (ms > 90000 || !servidor.running()) throw std::runtime_error("the clients did not log in");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Telecommands go out on the first client's socket, the only client that hands its documents
    // to Telecomandos.
    telecomandos.start(clientes.front()->fd());
    sleepSeconds(options.warmupSeconds);

    r.loadBefore = loadAverage();
    const std::int64_t t0 = nowNs();
    const std::int64_t cpu0 = cpuTicks(servidor.pid());
    const std::int64_t descargas0 = metric(portaHttp, "korvatel_descargas_total");
    pid_t perf = -1;
    // perf attaches to the server's pid, sampling at 499 Hz with call graphs; SIGINT below lets it
    // finish writing its file before it is reaped.
    if (!options.perfData.empty()) {
      const std::string alvo = std::to_string(servidor.pid());
      perf = ::fork();
      if (perf == 0) {
        ::execlp("perf", "perf", "record", "-q", "-g", "-F", "499", "-p", alvo.c_str(), "-o", options.perfData.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
      }
    }
    sleepSeconds(options.seconds);
    const std::int64_t t1 = nowNs();
    const std::int64_t cpu1 = cpuTicks(servidor.pid());
    const std::int64_t descargas1 = metric(portaHttp, "korvatel_descargas_total");
    if (perf > 0) {
      ::kill(perf, SIGINT);
      ::waitpid(perf, nullptr, 0);
    }
    telecomandos.stop();
    // Inserts end here so the drain faces a fixed set of events; the clients keep reading.
    feeder.stop();
    r.loadAfter = loadAverage();
    if (!feeder.error().empty()) throw std::runtime_error("feeder: " + feeder.error());

    // The window's events: committed in [t0, t1).
    std::size_t primeiro = 0, ultimo = 0;
    // Event numbers follow commit order and their stamps never decrease, so the events committed
    // in [t0, t1) form one run primeiro..ultimo; the scan ends at the first unstamped slot.
    for (std::size_t k = 1; k < feeder.capacity() && feeder.committedNs(k) != 0; ++k) {
      if (feeder.committedNs(k) < t0) continue;
      if (feeder.committedNs(k) >= t1) break;
      if (primeiro == 0) primeiro = k;
      ultimo = k;
    }
    // Example: 100000 events in a 20 s window give 5000 inserted per second.
    r.insertedPerSecond =
        primeiro == 0 ? 0 : static_cast<double>(ultimo - primeiro + 1) / (static_cast<double>(t1 - t0) / 1e9);

    // Drain: until every client holds every event of the window.
    const std::int64_t limiteDreno = nowNs() + static_cast<std::int64_t>(options.drainSeconds * 1e9);
    // Checks every 100 ms, for up to drainSeconds, whether each client holds the whole window.
    while (primeiro != 0 && nowNs() < limiteDreno) {
      if (std::all_of(clientes.begin(), clientes.end(), [&](const auto& c) { return c->hasAllUpTo(primeiro, ultimo); }))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Read before the clients stop and while the server still runs.
    r.peakRssKib = peakRssKib(servidor.pid());
    for (auto& c : clientes) c->stop();

    if (descargas0 >= 0 && descargas1 >= 0)
      r.flushesPerSecond = static_cast<double>(descargas1 - descargas0) / (static_cast<double>(t1 - t0) / 1e9);
    // Processor ticks over the window ÷ ticks per second ÷ window seconds: 3000 ticks at 100 per
    // second over 20 s give 1.5 cores.
    r.serverCores = static_cast<double>(cpu1 - cpu0) / static_cast<double>(ticksPerSecond()) /
                    (static_cast<double>(t1 - t0) / 1e9);
    std::vector<double> latencias;
    std::size_t entreguesATodos = 0;
    for (auto& c : clientes) r.duplicates += c->duplicates();
    if (primeiro != 0) {
      // One latency per event and client that arrived; an event counts as complete only when every
      // client has it.
      for (std::size_t k = primeiro; k <= ultimo; ++k) {
        bool todos = true;
        for (auto& c : clientes) {
          const std::int64_t chegada = c->arrivalNs(k);
          if (chegada == 0) {
            todos = false;
            continue;
          }
          latencias.push_back(static_cast<double>(chegada - feeder.committedNs(k)) / 1e6);
        }
        if (todos) ++entreguesATodos;
      }
      // Sustained: the window's events that reached the slowest client by the
      // end of the drain, over the window's length.
      std::size_t menor = ultimo - primeiro + 1;
      for (auto& c : clientes) {
        std::size_t n = 0;
        for (std::size_t k = primeiro; k <= ultimo; ++k) n += c->arrivalNs(k) != 0;
        menor = std::min(menor, n);
      }
      // Example: the slowest client holding 95000 of the window's events over 20 s gives 4750 per
      // second.
      r.deliveredPerSecond = static_cast<double>(menor) / (static_cast<double>(t1 - t0) / 1e9);
      std::sort(latencias.begin(), latencias.end());
      // total counts every expected arrival, so missing ones push the percentiles toward -1 rather
      // than being left out.
      const std::size_t total = (ultimo - primeiro + 1) * clientes.size();
      r.completeFraction = static_cast<double>(entreguesATodos) / static_cast<double>(ultimo - primeiro + 1);
      r.p50Ms = percentile(latencias, total, 0.50);
      r.p99Ms = percentile(latencias, total, 0.99);
      // The maximum is reported only when every expected arrival is present, and -1 otherwise.
      r.maxMs = latencias.size() == total && !latencias.empty() ? latencias.back() : -1;
    }
    std::vector<double> comandos;
    for (const auto& m : telecomandos.medidas()) {
      // Only requests sent inside the window count; unanswered ones add to commandsSent but not to
      // the list, so a percentile falling on their ranks reports -1.
      if (m.enviadoNs < t0 || m.enviadoNs >= t1) continue;
      ++r.commandsSent;
      if (m.ms >= 0) comandos.push_back(m.ms);
    }
    r.commandsAnswered = static_cast<int>(comandos.size());
    std::sort(comandos.begin(), comandos.end());
    if (r.commandsSent > 0) {
      r.commandP50Ms = percentile(comandos, static_cast<std::size_t>(r.commandsSent), 0.50);
      r.commandP99Ms = percentile(comandos, static_cast<std::size_t>(r.commandsSent), 0.99);
    }
    // Stops the server before the block ends; the destructor then finds pid_ at -1 and does
    // nothing.
    servidor.stop();
  }
  return r;
}

}  // namespace

}  // namespace kvt::load
