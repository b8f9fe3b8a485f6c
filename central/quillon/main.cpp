// quillon-sim: the stand-in for the communication base Quillon, for the demo
// and the end-to-end tests. It works only through the central's tables.
//
//   quillon-sim [--central DIR | --ini PATH] [--module N] [--rate EVENTS-PER-SECOND]
//               [--vehicles COUNT] [--seed N]
//
// Exit codes: 0 stopped by SIGTERM or SIGINT; 1 bad arguments or a failure.

#include <signal.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "central/quillon/quillon_sim.h"
#include "platform/clock/clock.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "platform/text/date_time.h"
#include "platform/text/integer_text.h"

namespace {

// Printed to standard output for --help and to standard error after an argument problem.
constexpr const char* kUsage =
    "uso: quillon-sim [--central DIR | --ini PATH] [--module N] [--rate EVENTOS-POR-SEGUNDO]\n"
    "                 [--vehicles QUANTIDADE] [--seed N]\n"
    "  simula a base de comunicacao Quillon sobre as tabelas da central\n"
    "  --central DIR     pasta da central (o KORVATEL.INI dela); padrao: a pasta atual\n"
    "  --ini PATH        o KORVATEL.INI cujas conexoes [BANCOS] serao usadas\n"
    "  --module N        modulo de comunicacao 2 a 5 (padrao: o NOME_MR do INI, ou 2)\n"
    "  --rate R          eventos de veiculos por segundo (padrao 5; 0 = nenhum)\n"
    "  --vehicles N      quantos veiculos da central reportam (padrao 20)\n"
    "  --seed N          semente dos percursos e das escolhas (padrao 1)\n";

// The only state the signal handler touches; the main loop polls it once per tick.
volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

int usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "quillon-sim: " << problem << "\n";
  std::cerr << kUsage;
  return 1;
}

// The timestamp comes from the platform clock. The text is held in CP1252 and converted to UTF-8
// for the terminal, and std::endl flushes each line so piped output appears at once.
void say(const std::string& cp1252Text) {
  const auto now = kvt::text::toSqlText(kvt::clk::now());
  std::cout << "[" << now << "] " << kvt::text::cp1252ToUtf8(cp1252Text) << std::endl;
}

struct Arguments {
  std::string ini;
  int module = 0;  // 0: from the INI
  double rate = 5;
  int vehicles = 20;
  std::uint32_t seed = 1;
};

// Range-checks inclusively; on any failure, out is left unchanged.
bool parseNumber(std::string_view text, int& out, int low, int high) {
  const auto v = kvt::text::tryParseInt(text);
  if (!v || *v < low || *v > high) return false;
  out = *v;
  return true;
}

// Options are read in pairs. An option with no value following falls through to "argumento
// invalido", and an empty return means success.
std::string parse(int argc, char** argv, Arguments& a) {
  std::string central = ".";
  // every option takes a value
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string value = hasValue ? argv[i + 1] : "";
    int n = 0;
    if (arg == "--central" && hasValue) {
      central = value;
    } else if (arg == "--ini" && hasValue) {
      a.ini = value;
    } else if (arg == "--module" && hasValue) {
      if (!parseNumber(value, a.module, 2, 5)) return "modulo invalido (2 a 5): " + value;
    } else if (arg == "--vehicles" && hasValue) {
      if (!parseNumber(value, a.vehicles, 1, 100000)) return "quantidade de veiculos invalida: " + value;
    } else if (arg == "--seed" && hasValue) {
      // Parsed as an int, so seeds above 2147483647 are rejected even though the field is
      // unsigned.
      if (!parseNumber(value, n, 0, 2147483647)) return "semente invalida: " + value;
      a.seed = static_cast<std::uint32_t>(n);
    } else if (arg == "--rate" && hasValue) {
      try {
        std::size_t used = 0;
        a.rate = std::stod(value, &used);
        // !(rate >= 0) also rejects NaN; used != size rejects trailing text such as "5x".
        if (used != value.size() || !(a.rate >= 0) || a.rate > 100000) throw std::invalid_argument(value);
      } catch (const std::exception&) {
        return "taxa de eventos invalida: " + value;
      }
    } else {
      return "argumento invalido: " + std::string(arg);
    }
  }
  // --ini wins over --central in either order, because the folder is used only when no INI path
  // was given.
  if (a.ini.empty()) a.ini = (std::filesystem::path(central) / "KORVATEL.INI").string();
  return "";
}

// The module named by the INI's NOME_MR ("ModCom02" to "ModCom05"), else 2.
int moduleOf(const std::string& nomeMr) {
  // Only the exact names ModCom03 to ModCom05 map to 3 to 5; ModCom02, and any other or misspelled
  // name, gives 2.
  for (int m = 3; m <= 5; ++m)
    if (nomeMr == "ModCom0" + std::to_string(m)) return m;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  // Help is recognised only as the first argument.
  if (argc > 1 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (const std::string problem = parse(argc, argv, args); !problem.empty()) return usage(problem);

  kvt::ini::IniFile ini(args.ini);
  if (!ini.exists()) {
    std::cerr << "quillon-sim: arquivo de configuracao nao encontrado: " << args.ini << "\n";
    return 1;
  }
  const std::string urlZenthora = ini.readString("BANCOS", "dbZenthora", "");
  const std::string urlBase = ini.readString("BANCOS", "dbBase", "");
  if (urlZenthora.empty() || urlBase.empty()) {
    std::cerr << "quillon-sim: " << args.ini << " nao tem dbZenthora e dbBase na secao [BANCOS]\n";
    return 1;
  }

  // Installed before the loop, so SIGTERM or SIGINT ends it cleanly with exit code 0 instead of
  // killing the process.
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  try {
    // Relative paths in the URLs are read from the INI's folder, the central's
    // own folder, wherever the program was started from.
    const auto iniDir = std::filesystem::absolute(args.ini).parent_path();
    // Changes the working directory of the whole process, so any later relative path also resolves
    // against the INI's folder.
    std::filesystem::current_path(iniDir);
    auto zenthora = kvt::db::Connection::open(urlZenthora);
    auto base = kvt::db::Connection::open(urlBase);

    kvt::quillon::SimOptions options;
    // --module overrides the INI, since zero in args.module means it was not given.
    options.module = args.module ? args.module : moduleOf(ini.readString("KORVATEL", "NOME_MR", "ModCom02"));
    options.nomeBase = ini.readString("KORVATEL", "NOME_BASE", "Quillon");
    options.vehicles = args.vehicles;
    options.seed = args.seed;
    options.note = say;
    kvt::quillon::QuillonSim sim(*zenthora, *base, options);

    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", args.rate);
    say("quillon-sim: " + sim.nomeMr() + " (" + sim.eventTable() + ", " + sim.controlTable() + "), " +
        std::to_string(sim.fleet().size()) + " veiculos, " + rate + " eventos/s, semente " +
        std::to_string(args.seed));
    if (sim.fleet().size() == 0) say("aviso: a central nao tem veiculos; nenhum evento de veiculo sera gravado");

    using Clock = std::chrono::steady_clock;
    // The loop wakes every 100 ms. Heartbeat and telecommands run each second and command posts
    // every 250 ms, each starting on the first tick; the first report comes after 10 s.
    constexpr auto kTick = std::chrono::milliseconds(100);
    auto last = Clock::now();
    auto nextHeartbeat = last, nextCommands = last, nextTelecommands = last, nextReport = last + std::chrono::seconds(10);
    double due = 0;
    long long total = 0;
    while (!stopRequested) {
      const auto now = Clock::now();
      try {
        if (now >= nextHeartbeat) {
          sim.heartbeat();
          nextHeartbeat = now + std::chrono::seconds(1);
        }
        if (now >= nextCommands) {
          sim.serveCommandPosts();
          nextCommands = now + std::chrono::milliseconds(250);
        }
        if (now >= nextTelecommands) {
          sim.serveTelecommands();
          nextTelecommands = now + std::chrono::seconds(1);
        }
        // Events at the asked rate; a pause drops what fell due meanwhile.
        due += args.rate * std::chrono::duration<double>(now - last).count();
        // At most 10000 events per tick; anything above that stays in due for later ticks.
        const int n = static_cast<int>(std::min(due, 10000.0));
        if (n > 0) {
          total += sim.appendEvents(n);
          due -= n;
        }
        if (sim.paused()) due = 0;
      } catch (const kvt::db::DbError& e) {
        // A lost connection leaves the loop through the outer catch with exit code 1; any other
        // database error is logged and the tick is retried.
        if (e.connectionLost()) throw;
        say(std::string("[ERRO] ") + e.what());  // a busy central: the next tick tries again
      }
      // Updated even after an error, so the time of a failed tick still counts toward due only
      // once.
      last = now;
      if (now >= nextReport) {
        say(std::to_string(total) + " eventos gravados" + (sim.paused() ? " (parado por D0)" : ""));
        nextReport = now + std::chrono::seconds(10);
      }
      // Sleeping until a fixed point after now absorbs the tick's own work time.
      std::this_thread::sleep_until(now + kTick);
    }
    say("quillon-sim encerrado: " + std::to_string(total) + " eventos gravados");
    return 0;
  } catch (const std::exception& e) {
    // Error texts are held in CP1252 like the rest, so they are converted before printing.
    std::cerr << "quillon-sim: falha: " << kvt::text::cp1252ToUtf8(e.what()) << "\n";
    return 1;
  }
}
