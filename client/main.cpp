// KVTClient: the desktop protocol test client of KORVATEL, or, with --cli,
// its command-line mode for scripts.

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "client/config_cliente.h"
#include "client/janela_principal.h"
#include "client/modo_cli.h"
#include "platform/ini/ini_file.h"

namespace {

using namespace kvt::cliente;

// The first --dir followed by an argument wins over the executable's folder; a final --dir with
// nothing after it is passed over here.
std::string pastaDoPrograma(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--dir") return args[i + 1];
  return QCoreApplication::applicationDirPath().toStdString();
}

// A QCoreApplication, not a QApplication, because this mode opens no window. Bad options are
// reported with the usage and exit with kSaidaUso before any connection.
int executaCli(int argc, char** argv, const std::vector<std::string>& args) {
  QCoreApplication app(argc, argv);
  app.setApplicationName("KVTClient");
  std::string erro;
  const auto opcoes = LeOpcoesCli(args, erro);
  if (!opcoes) {
    std::fprintf(stderr, "kvtclient: %s\n%s", erro.c_str(), UsoCli().c_str());
    return kSaidaUso;
  }
  const std::string pasta = pastaDoPrograma(args);
  const kvt::ini::IniFile ini(pasta + "/" + kArquivoIni);
  ModoCli cli(*opcoes, LeConfiguracao(ini), pasta);
  int codigo = kSaidaOk;
  // The code is captured by reference because exec returns only after app.exit; if the loop ends
  // any other way, codigo keeps kSaidaOk.
  QObject::connect(&cli, &ModoCli::terminou, &app, [&](int c) {
    codigo = c;
    app.exit(c);
  });
  // inicia is deferred into the running loop. A termina it calls at once, for an unreadable file,
  // then reaches app.exit while exec runs, where it takes effect.
  QTimer::singleShot(0, &cli, [&] { cli.inicia(); });
  app.exec();
  return codigo;
}

constexpr const char* kUsoJanela = "uso: kvtclient [--dir PASTA] | --help | --version\n";

// The window's arguments: --dir PASTA, and the single-dash options of Qt
// (-platform, -style...), which QApplication takes. Empty when they are right.
std::string erroArgumentosJanela(const std::vector<std::string>& args) {
  // Example: "-platform offscreen --dir /x" passes. "--foo", "bar" and a "--dir" with no folder
  // fail. A single-dash option takes the next argument as its value when that does not start with
  // '-'.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dir") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return "--dir precisa de uma pasta";
      ++i;
    } else if (args[i].rfind("--", 0) == 0 || args[i].empty() || args[i].front() != '-') {
      return "argumento desconhecido: " + args[i];
    } else if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1].front() != '-') {
      ++i;  // the value of a Qt option (-platform offscreen)
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    // The first of these options in argument order decides: "--help --cli" prints the usage, while
    // "--cli --help" goes to the command-line mode.
    if (a == "--cli") return executaCli(argc, argv, args);
    if (a == "-h" || a == "--help") {
      std::printf("%s%s", kUsoJanela, UsoCli().c_str());
      return 0;
    }
    if (a == "--version") {
      std::printf("kvtclient %s\n", KVT_VERSAO);
      return 0;
    }
  }
  // Checked before QApplication is built, so bad arguments exit with kSaidaUso without starting
  // the GUI.
  if (const std::string erro = erroArgumentosJanela(args); !erro.empty()) {
    std::fprintf(stderr, "kvtclient: %s\n%s%s", erro.c_str(), kUsoJanela, UsoCli().c_str());
    return kSaidaUso;
  }
  QApplication app(argc, argv);
  app.setApplicationName("KVTClient");
  JanelaPrincipal janela(pastaDoPrograma(args));
  janela.show();
  return app.exec();
}
