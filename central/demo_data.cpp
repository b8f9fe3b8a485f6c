/*
 * Seeds a freshly created central with demonstration data. First the SQL scripts of central/demo
 * run against the three databases, then the towns of br-places.csv, the operators and the vehicles
 * are inserted into the zenthora database. Vehicles are built from the town list and from a fixed
 * pseudo-random Sequence, so every run yields the same plates, chassis, colours and positions. The
 * order in loadDemo matters: loadVehicles counts tTransp rows made by the zenthora script and
 * grants vehicles by looking up logins that loadOperators inserted.
 */
#include "central/demo_data.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "central/central.h"
#include "central/schema.h"
#include "central/sqlite_file.h"
#include "platform/crypto/md5.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "platform/text/trim.h"

namespace kvt::central {

using namespace text::literals;

namespace {

struct City {
  std::int64_t id;
  std::string regiao, cidade;
  double latitude, longitude;
};

// Resolved from sourceDir(), so the demo files are read from the source tree rather than from the
// central's folder.
std::filesystem::path demoDir() { return sourceDir() / "central" / "demo"; }

void runDemoScript(SqliteFile& file, const std::string& database) {
  // The script file is UTF-8 on disk and is converted to CP1252 before it runs, matching the
  // encoding used for every other text in these databases.
  file.exec(text::utf8ToCp1252(readTextFile((demoDir() / (database + ".sql")).string())));
}

// Reads "Regiao,Cidade,Latitude,Longitude" lines (UTF-8, with a header line).
std::vector<City> readPlaces() {
  // The whole file is converted to CP1252 before splitting, so town names reach tcidades in the
  // same encoding as the scripts.
  std::stringstream in(text::utf8ToCp1252(readTextFile((demoDir() / "br-places.csv").string())));
  std::vector<City> cities;
  std::string line;
  // The first line is discarded unread, so a file without a header loses its first town.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    line = text::trim(line);
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    // std::getline yields no cell after a trailing comma, so "a,b,c," gives three cells and is
    // rejected below.
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() != 4) throw std::runtime_error("br-places.csv: bad line: " + line);
    // Ids are 1-based in file order, skipping blank lines; std::stod throws on a non-numeric
    // coordinate.
    cities.push_back(
        {static_cast<std::int64_t>(cities.size() + 1), cells[0], cells[1], std::stod(cells[2]), std::stod(cells[3])});
  }
  return cities;
}

void loadPlaces(SqliteFile& zenthora, const std::vector<City>& cities) {
  std::vector<std::vector<SqlValue>> rows;
  rows.reserve(cities.size());
  for (const auto& c : cities) rows.push_back({c.id, c.regiao, c.cidade, c.latitude, c.longitude});
  zenthora.runEach("INSERT INTO tcidades (IdCidade, Regiao, Cidade, Latitude, Longitude) VALUES (?, ?, ?, ?, ?)", rows);
}

void loadOperators(SqliteFile& zenthora) {
  std::vector<std::vector<SqlValue>> rows;
  for (const auto& o : demoOperators())
    rows.push_back({text::upperAscii(o.login), o.nome, Blob{crypto::md5(text::upperAscii(text::trim(o.senha)))},
                    std::int64_t{o.status}, std::int64_t{o.habKvt}});
  zenthora.runEach("INSERT INTO tUsuario (Login, Nome, Senha, Status, HabKVT) VALUES (?, ?, ?, ?, ?)", rows);
}

// A small deterministic generator, so that every demo central is the same.
class Sequence {
 public:
  // Linear congruential step modulo 2^32; the low 8 bits are dropped before reducing, so next(26)
  // yields 0 to 25.
  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) % bound;
  }

 private:
  // Fixed seed: with the same order of calls, every demo central gets identical values.
  std::uint32_t state_ = 20240501u;
};

struct Truck {
  const char* marca;
  const char* modelo;
};

const Truck kTrucks[] = {{"Volvo", "FH 540"},
                         {"Scania", "R 450"},
                         {"Mercedes-Benz", "Actros 2651"},
                         {"Volkswagen", "Constellation 24.280"},
                         {"Iveco", "Stralis 600"},
                         {"Ford", "Cargo 2429"},
                         {"DAF", "XF 530"}};
const char* const kCores[] = {"Branco", "Prata", "Vermelho", "Azul", "Preto", "Amarelo"};

// Tracker model of the i-th vehicle (models of central/demo/zenthora.sql):
// mostly GPRS units, some GPRS/satellite, a few of a model not enabled.
int trackerModel(int i) {
  // Ten-slot cycle: four of every ten vehicles get model 1, two model 2, two model 3, one model 4
  // and one model 5; i = 13 gives models[3] = 1.
  static const int models[] = {1, 1, 1, 1, 2, 2, 3, 3, 4, 5};
  return models[i % 10];
}

std::string plate(Sequence& seq) {
  std::string p;
  // Three letters, a digit, a letter, two digits, giving seven characters, each taken from the
  // shared Sequence.
  for (int k = 0; k < 3; ++k) p += static_cast<char>('A' + seq.next(26));
  p += static_cast<char>('0' + seq.next(10));
  p += static_cast<char>('A' + seq.next(26));
  p += static_cast<char>('0' + seq.next(10));
  p += static_cast<char>('0' + seq.next(10));
  return p;
}

std::string chassis(Sequence& seq) {
  // The alphabet leaves out I, O and Q; the size minus one excludes the terminating null from the
  // draw.
  static const char digits[] = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
  // Fourteen drawn characters follow the fixed three-character prefix, giving 17 in all.
  std::string c = "9BW";
  while (c.size() < 17) c += digits[seq.next(sizeof digits - 1)];
  return c;
}

// The last connection of the i-th vehicle. Among the GPRS/satellite units
// (models 2 and 3) one in twenty connected over GPRS two minutes ago, so it
// takes every command over GPRS, and one in twenty entered power-saving mode
// (event 57), so it takes only the codes that wake it; the others were last
// heard an hour ago and take only what may go by satellite.
int connectionEvent(int i) { return i % 20 == 15 ? 57 : 2; }
// i % 20 == 4 lands on models[4] = 2 and i % 20 == 15 on models[5] = 2, so both special cases fall
// on GPRS/satellite units.
const char* connectionAge(int i) { return i % 20 == 4 ? "-2 minutes" : "-1 hour"; }

void loadVehicles(SqliteFile& zenthora, const std::vector<City>& cities) {
  // Every value drawn below depends on the exact order of seq.next calls; adding, removing or
  // moving one draw changes every later vehicle.
  Sequence seq;
  const std::int64_t transportadoras = zenthora.scalar("SELECT count(*) FROM tTransp");
  std::vector<std::vector<SqlValue>> vehicles, grid, zeta, events, visibility, everyVehicle;
  for (int i = 0; i < kDemoVehicles; ++i) {
    const std::int64_t terminal = kFirstDemoTerminal + i;
    const int model = trackerModel(i);
    const Truck& truck = kTrucks[seq.next(std::size(kTrucks))];
    const City& city = cities[seq.next(static_cast<std::uint32_t>(cities.size()))];
    // Carriers are dealt round-robin, starting at 1; with 3 carriers, vehicles 0, 3, 6 go to
    // carrier 1.
    const std::int64_t transp = 1 + i % transportadoras;
    // Each carrier t owns fleets 2t-1 and 2t, alternating every round: with 3 carriers, i = 0
    // gives fleet 1, i = 3 fleet 2 and i = 6 fleet 1 again.
    const std::int64_t frota = transp * 2 - 1 + (i / static_cast<int>(transportadoras)) % 2;
    const bool dual = model == 2 || model == 3;  // GPRS and satellite
    char number[8];
    // The vehicle name number is zero-padded to three digits, so i = 0 gives "001".
    std::snprintf(number, sizeof number, "%03d", i + 1);
    // The elements of a braced list are evaluated left to right, so the draws for colour, year,
    // plate and chassis happen in this order.
    vehicles.push_back({terminal,
                        transp,
                        frota,
                        "Caminhão "_cp + number,
                        std::string(truck.marca),
                        std::string(truck.modelo),
                        "Cavalo mecânico"_cp,
                        std::string(kCores[seq.next(std::size(kCores))]),
                        std::int64_t{2012 + seq.next(13)},
                        plate(seq),
                        chassis(seq),
                        city.cidade,
                        city.regiao,
                        std::int64_t{model},
                        std::string(model == 3 ? "3.2.1" : "2.0.4"),
                        std::int64_t{dual ? 6 : 1},
                        "55119" + std::to_string(70000000 + terminal),
                        std::int64_t{model == 3 ? 5 : 1},
                        std::int64_t{model == 3 ? 5 : 1},
                        std::string(model == 1 ? "PLANO BASICO" : "PLANO COMPLETO")});
    // Last position: a little off the town centre.
    const double latitude = city.latitude + (static_cast<double>(seq.next(2001)) - 1000.0) / 50000.0;
    // Each coordinate is shifted by (0..2000 - 1000) / 50000, that is up to 0.02 degrees either
    // way.
    const double longitude = city.longitude + (static_cast<double>(seq.next(2001)) - 1000.0) / 50000.0;
    // IdSeq_LastCnx equals the terminal, as does the IdSequencia of the matching tTeleEvento row.
    // The grid's own last-connection time is drawn separately, from "-1 minutes" to "-600
    // minutes".
    grid.push_back({terminal, terminal, latitude, longitude, "Em " + city.cidade,
                    std::string(seq.next(3) == 0 ? "Parado" : "Em movimento"), std::int64_t{2},
                    std::to_string(-1 - static_cast<std::int64_t>(seq.next(600))) + " minutes"});
    // The event code goes into Evento, while CodMsg is fixed at 2 in the SQL. The same age is used
    // for both the emission and reception times.
    events.push_back({terminal, terminal, std::int64_t{connectionEvent(i)}, std::string(connectionAge(i)),
                      std::string(connectionAge(i)), std::int64_t{2}});
    // Only model 3 units get a tVeicZeta row; their control station cycles through CS100 to CS106.
    if (model == 3)
      zeta.push_back({terminal, std::string("CS") + std::to_string(100 + i % 7), std::string("ZQZQ"),
                      std::to_string(900000 + terminal), std::to_string(700000000 + terminal)});
    if (transp <= 2) visibility.push_back({terminal});
    everyVehicle.push_back({terminal});
  }
  zenthora.runEach(
      "INSERT INTO tVeiculo (IdTerminal, IdTransp, IdFrota, Veiculo, Marca, Modelo, Tipo, Cor, Ano, Placas, Chassi, "
      "Cidade, UF, Rastreador, Versao, TipoComunicacao, DadosCnx1, Console, TipoConsole, linker_plano) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      vehicles);
  // The last connection of every vehicle was a GPRS event: a while ago for
  // most, so the GPRS/satellite units take commands by satellite only.
  zenthora.runEach(
      "INSERT INTO tTeleEvento (IdSequencia, IdTerminal, CodMsg, Evento, DataHoraEm, DataHoraRec, TecnologiaEvento) "
      "VALUES (?, ?, 2, ?, datetime('now','localtime',?), datetime('now','localtime',?), ?)",
      events);
  // Inserts one grid row per vehicle, keyed to the terminal, with the jittered position and the
  // drawn age applied to the current local time.
  zenthora.runEach(
      "INSERT INTO tGridVeiculos (IdTerminal, IdSeq_LastCnx, Latitude, Longitude, Localizacao, StatusVeic, "
      "TecnologiaEvento, DataHoraEm_LastCnx_OK) VALUES (?, ?, ?, ?, ?, ?, ?, datetime('now','localtime',?))",
      grid);
  // Only the model 3 rows collected in the loop go in, so this table covers just those vehicles.
  zenthora.runEach(
      "INSERT INTO tVeicZeta (IdTerminal, ControlStationID, Password, DestinationAddress, TerminalID) "
      "VALUES (?, ?, ?, ?, ?)",
      zeta);
  // The operator sees the vehicles of the first two carriers only, the
  // administrator every vehicle, the supervisor none.
  zenthora.runEach(
      "INSERT INTO tUsuarioVeiculo (idUsuario, IdTerminal) SELECT idUsuario, ? FROM tUsuario WHERE Login = 'OPERADOR'",
      visibility);
  // This and the operator grant resolve idUsuario by login, so they rely on loadOperators having
  // stored the upper-cased logins first.
  zenthora.runEach(
      "INSERT INTO tUsuarioVeiculo (idUsuario, IdTerminal) SELECT idUsuario, ? FROM tUsuario WHERE Login = 'ADMIN'",
      everyVehicle);
}

}  // namespace

// The vector is built on the first call and shared afterwards. Status 0 marks the inactive user
// and habKvt 0 the one without KVT access.
const std::vector<DemoOperator>& demoOperators() {
  // The accented names are taken apart: clang 14 fails on _cp literals inside this initializer.
  const std::string& supervisor = "João Supervisor"_cp;
  const std::string& semKvt = "Usuário sem acesso ao KVT"_cp;
  const std::string& inativo = "Usuário inativo"_cp;
  static const std::vector<DemoOperator> operators = {
      {"ADMIN", "Administrador da Central", "admin", 1, 1},
      {"OPERADOR", "Operador de Monitoramento", "operador", 1, 1},
      {"SUPERVISOR", supervisor, "supervisor", 1, 1},
      {"SEMKVT", semKvt, "semkvt", 1, 0},
      {"INATIVO", inativo, "inativo", 0, 1},
  };
  return operators;
}

// The scripts run before anything else because the inserts below rely on the tables and rows they
// create.
void loadDemo(SqliteFile& zenthora, SqliteFile& base, SqliteFile& sse) {
  runDemoScript(zenthora, "zenthora");
  runDemoScript(base, "base");
  runDemoScript(sse, "sse");
  const auto cities = readPlaces();
  loadPlaces(zenthora, cities);
  loadOperators(zenthora);
  loadVehicles(zenthora, cities);
}

}  // namespace kvt::central
