// korvatel: the server. Usage: korvatel [MACHINE] [--dir PROGRAM-DIR] [--headless] [--show]
//                                 korvatel --help | --version
//
// MACHINE names the computer the diagnostic report (-29) describes; without it
// the report describes this computer.
// The program directory is the executable's directory unless --dir names
// another: KORVATEL.INI is read there, and every file the server writes (log
// files, BufferEnvio.txt, watchdog records) goes there. Without a display (or
// with --headless) no window is created and the texts of message boxes go to
// standard error. With a display the status window starts hidden behind the
// tray icon; --show shows it at once (the way in where the desktop has no
// notification area).
// Every start-up failure writes one line on standard error naming what failed
// (file, port or database) and why; wrong arguments print the usage and end
// with 64.

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/ini/ini_file.h"
#include "platform/ini/regional_settings.h"
#include "platform/text/cp1252.h"
#include "platform/text/regional.h"
#include "server/principal.h"
#include "server/runtime/bancos.h"
#include "server/runtime/configuracao.h"
#include "server/runtime/diagnostico.h"
#include "server/runtime/falha_partida.h"
#include "server/window/fontes_principal.h"
#include "server/window/janela_principal.h"
#include "server/window/splash.h"

using namespace kvt;
using namespace kvt::text::literals;

namespace {

constexpr int kSaidaUso = 64;
static_assert(std::string_view(KVT_VERSAO) == server::kVersao, "KVT_VERSAO of CMakeLists.txt and kVersao differ");

struct Argumentos {
  std::string dir;
  bool headless = false;
  std::string maquina;  // the first argument that is not an option: the diagnostic report's machine
  bool show = false;
  bool ajuda = false;
  bool versao = false;
  std::string erro;  // what is wrong with the arguments; empty when they are right
};

Argumentos leArgumentos(int argc, char** argv) {
  Argumentos a;
  for (int i = 1; i < argc && a.erro.empty(); ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir") {
      if (i + 1 < argc && *argv[i + 1] && std::string_view(argv[i + 1]).rfind("--", 0) != 0) a.dir = argv[++i];
      else a.erro = "--dir precisa de uma pasta";
    } else if (arg == "--headless") {
      a.headless = true;
    } else if (arg == "--show") {
      a.show = true;
    } else if (arg == "-h" || arg == "--help") {
      a.ajuda = true;
    } else if (arg == "--version") {
      a.versao = true;
    } else if (arg.empty() || arg.front() == '-') {
      a.erro = "opção desconhecida: "_cp + arg;
    } else if (a.maquina.empty()) {
      a.maquina = arg;
    } else {
      a.erro = "argumento a mais: " + arg;
    }
  }
  return a;
}

std::string textoUso() {
  return "uso: korvatel [MAQUINA] [--dir PASTA] [--headless] [--show]\n"
         "     korvatel --help | --version\n"
         "  MAQUINA      computador que o relatório de diagnóstico (-29) descreve (padrão: este)\n"_cp +
         "  --dir PASTA  pasta do programa: lê o KORVATEL.INI e grava nela os logs, o BufferEnvio.txt\n"
         "               e os registros do watchdog (padrão: a pasta do executável)\n"_cp +
         "  --headless   sem janela nem ícone na área de notificação, mesmo com display\n"_cp +
         "  --show       mostra a janela de status ao iniciar\n"
         "  --help       esta ajuda\n"
         "  --version    a versão do KORVATEL\n"_cp;
}

void escreve(std::FILE* saida, const std::string& texto) {
  const std::string utf8 = text::cp1252ToUtf8(texto);
  std::fwrite(utf8.data(), 1, utf8.size(), saida);
  std::fflush(saida);
}

std::string pastaDoExecutavel() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

bool temDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

bool g_grafico = false;

void mostraNoTerminal(const std::string& texto) { escreve(stderr, texto + "\n"); }

// A message box with a display; its text goes to standard error in any case,
// where a service's journal keeps it.
void mostraMensagem(const std::string& texto) {
  mostraNoTerminal(texto);
  if (g_grafico) QMessageBox::critical(nullptr, "KORVATEL", QString::fromStdString(text::cp1252ToUtf8(texto)));
}

// Opens one database of section BANCOS; a failure is told on standard error.
bool abreBanco(const ini::IniFile& ini, const std::string& nome, std::unique_ptr<db::Connection>& conexao) {
  try {
    conexao = runtime::AbreBanco(ini, nome);
    return true;
  } catch (const std::exception& e) {
    mostraNoTerminal(runtime::TextoFalhaBanco(nome, ini.readString("BANCOS", nome, ""), e.what()));
    return false;
  }
}

// SIGTERM and SIGINT reach the event loop through a socket pair, so the
// shutdown runs on the main thread like any other event.
int g_sinal[2] = {-1, -1};

void aoSinal(int sinal) {
  const char c = static_cast<char>(sinal);
  [[maybe_unused]] auto n = ::write(g_sinal[1], &c, 1);
}

int executa(int argc, char** argv) {
  const Argumentos args = leArgumentos(argc, argv);
  if (!args.erro.empty()) {
    escreve(stderr, "korvatel: " + args.erro + "\n" + textoUso());
    return kSaidaUso;
  }
  if (args.ajuda) {
    escreve(stdout, textoUso());
    return 0;
  }
  if (args.versao) {
    escreve(stdout, std::string("korvatel ") + server::kVersao + "\n");
    return 0;
  }
  g_grafico = !args.headless && temDisplay();
  // A signal that arrives during start-up waits in the socket pair and runs
  // the orderly shutdown once the event loop starts.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_sinal) != 0) return 1;
  std::signal(SIGTERM, aoSinal);
  std::signal(SIGINT, aoSinal);
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<QCoreApplication> app;
  if (g_grafico) app = std::make_unique<QApplication>(argc, argv);
  else app = std::make_unique<QCoreApplication>(argc, argv);

  // 1. the configuration file must be in the program directory
  std::string programDir = args.dir.empty() ? pastaDoExecutavel() : args.dir;
  if (programDir.back() != '/') programDir += '/';
  const std::string iniPath = programDir + "KORVATEL.INI";
  if (!std::filesystem::is_regular_file(iniPath)) {
    mostraMensagem("KORVATEL.INI não foi encontrado. Verifique a pasta "_cp + programDir);
    return 1;
  }
  // an unreadable file would read as one without keys
  if (std::FILE* f = std::fopen(iniPath.c_str(), "rb")) {
    std::fclose(f);
  } else {
    mostraMensagem(runtime::TextoIniIlegivel(iniPath, errno));
    return 1;
  }

  try {
    // 2. module served
    const ini::IniFile ini(iniPath);
    const std::string nomeMr = ini.readString("KORVATEL", "NOME_MR", "ModCom02");
    const int numModCom = runtime::NumModComDe(nomeMr);
    // 3. regional formats (two-digit years in the 20-year window)
    text::setRegional(ini::readRegionalSettings(ini));
    QCoreApplication::setApplicationName(QString::fromStdString(text::cp1252ToUtf8(
        "Interface de Acesso à Central Talvero"_cp)));

    // 4. the central database
    runtime::Bancos bancos;
    if (!abreBanco(ini, "dbZenthora", bancos.dbZenthora)) return 1;

    // 5. the splash window, only with a display
    std::unique_ptr<window::TFSplash> splash;
    if (g_grafico) {
      splash = std::make_unique<window::TFSplash>();
      splash->mostra();
      QCoreApplication::processEvents();
    }

    // 6. a single instance per module
    const std::string programa = "KORVATEL" + std::to_string(numModCom);
    runtime::ResultadoInstancia instancia{};
    try {
      instancia = runtime::VerificaInstancia(*bancos.dbZenthora, programa, [](std::uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      });
    } catch (const std::exception& e) {
      mostraNoTerminal(runtime::TextoFalhaBanco("dbZenthora", ini.readString("BANCOS", "dbZenthora", ""),
                                                std::string("tDiagnostico: ") + e.what()));
      return 1;
    }
    if (!instancia.livre) {
      mostraMensagem(runtime::TextoOutraInstancia(instancia.maquina, programa, instancia.intervaloMs));
      std::_Exit(1);
    }

    // 7. the security database, then the server itself
    splash.reset();
    if (!abreBanco(ini, "dbSSE", bancos.dbSSE)) return 1;
    server::OpcoesServidor opcoes;
    opcoes.programDir = programDir;
    opcoes.workDir = programDir.substr(0, programDir.size() - 1);  // without its final '/'
    if (opcoes.workDir.empty()) opcoes.workDir = "/";
    opcoes.mostraMensagem = mostraMensagem;
    opcoes.avisaFalha = mostraNoTerminal;
    opcoes.maquinaDiagnostico = args.maquina;
    server::TFPrincipal principal(opcoes, bancos, instancia.intervaloMs);
    if (!principal.FormCreate()) return 1;

    // the status window and the tray icon, only with a display
    std::unique_ptr<window::JanelaPrincipal> janela;
    if (g_grafico) {
      janela = std::make_unique<window::JanelaPrincipal>(window::FontesDe(principal));
      if (args.show) janela->Exibir();
      else if (!janela->bandejaDisponivel())
        mostraNoTerminal("Área de notificação indisponível: use --show para exibir a janela do KORVATEL."_cp);
    }

    QSocketNotifier notificador(g_sinal[0], QSocketNotifier::Read);
    QObject::connect(&notificador, &QSocketNotifier::activated, [&] {
      char c;
      const bool lido = ::read(g_sinal[0], &c, 1) == 1;
      notificador.setEnabled(false);
      principal.MotivoParada(!lido ? "sinal" : c == SIGINT ? "sinal SIGINT" : "sinal SIGTERM");
      if (janela) janela->Fechar();
      else principal.FormClose([] { QCoreApplication::quit(); });
    });
    app->exec();
    return 0;
  } catch (const std::exception& e) {
    mostraNoTerminal(runtime::UmaLinha("Falha na partida do KORVATEL: "_cp + e.what()));
    return 1;
  } catch (...) {
    mostraNoTerminal("Falha na partida do KORVATEL: erro desconhecido"_cp);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) { return executa(argc, argv); }
