// The diagnostic report (-29): the server machine (processes, memory, disks,
// processors, operating system), the database server, the databases' files,
// the vehicle count, Quillon's statistics and the central's programs, in one
// document. Each piece degrades on its own: a piece that fails is left empty.

#include <cstdint>
#include <string>

#include "platform/text/cp1252.h"
#include "server/telecmd/consultas.h"
#include "server/telecmd/texto_xml.h"

namespace kvt::telecmd {

using namespace text::literals;

// Both texts give one row with one column, Versao. In the first, carriage returns and line feeds
// are dropped and tabs become semicolons, so the version fits on one line of the report.
KVT_SQL(sqlVersaoBanco,
        "SELECT REPLACE(REPLACE(REPLACE(CAST(@@VERSION AS VARCHAR(500)), CHAR(13), ''),CHAR(10),''),CHAR(9),';') AS "
        "Versao",
        "SELECT 'SQLite ' || sqlite_version() AS Versao");

// Count(idTerminal) counts the rows of tVeiculo whose idTerminal is not null. AreaSQL turns the
// single row into one QtdVeic element.
KVT_SQL(sqlTotalVeiculos, "SELECT Count(idTerminal) AS QtdVeic FROM tVeiculo",
        "SELECT Count(idTerminal) AS QtdVeic FROM tVeiculo");

// Rows come sorted by program name. AreaSQL writes each row as one run of six elements, one per
// column, inside the Aplicativos area.
KVT_SQL(sqlAplicativos,
        "SELECT ISNULL(NomePrograma,'') AS Programa, ISNULL(DataHoraCarga,'') AS DHCarga, "
        "ISNULL(DataHoraUltimaAtualizacao,'') AS DHAtualizacao, IntervaloAtualizacao AS TmpAtual, Ativo, "
        "ISNULL(Versao,'') AS Versao FROM tDiagnostico ORDER BY Programa",
        // the date columns are named as they are, so they read as dates (a null reads as an empty text)
        "SELECT IFNULL(NomePrograma, '') AS Programa, DataHoraCarga AS DHCarga, "
        "DataHoraUltimaAtualizacao AS DHAtualizacao, IntervaloAtualizacao AS TmpAtual, Ativo, "
        "IFNULL(Versao, '') AS Versao FROM tDiagnostico ORDER BY Programa");

// Only the newest tView row with Versao 3 is read, and AreaEstatisticas decodes its Buffer column.
KVT_SQL(sqlEstatisticasBase, "SELECT top 1 Buffer FROM tView where Versao = 3 order by DHAtualizacao desc",
        "SELECT Buffer FROM tView WHERE Versao = 3 ORDER BY DHAtualizacao DESC LIMIT 1");

namespace {

// Quotes a text as an SQL string literal and doubles each single quote, so a'b becomes 'a''b'.
// Only the SQLite text of sqlArquivosBanco uses it.
std::string literal(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// The files of one database and their sizes in megabytes. In the embedded
// central a database is the file attached under its name, or the connection's
// own file.
db::SqlText sqlArquivosBanco(const std::string& banco) {
  const std::string nome = literal(banco);
  // In the SQL Server text, size counts 8 KB pages, so (size*8)/1024 is megabytes: 1280 pages give
  // 10. In the SQLite text, page count times page size is divided by 1048576 with integer
  // division, so a file of 3,000,000 bytes reads as 2.
  return {"SELECT CAST(filename AS VARCHAR(80)) AS Arquivo, (size*8)/1024 AS Tam_MB FROM " + banco + ".dbo.sysfiles",
          "SELECT substr(d.file, 1, 80) AS Arquivo, "
          "(SELECT page_count FROM pragma_page_count(d.name)) * (SELECT page_size FROM pragma_page_size(d.name)) "
          "/ 1048576 AS Tam_MB FROM pragma_database_list AS d WHERE d.name = CASE WHEN EXISTS "
          "(SELECT 1 FROM pragma_database_list WHERE name = " + nome + ") THEN " + nome + " ELSE 'main' END"};
}
KVT_SQL_COMPOSED(sqlArquivosBanco, sqlArquivosBanco("dbModRas"));

// The report's layout, read in order by relatorio. Each Secao entry opens a section, and every
// later entry adds an area to it until the next Secao. WMI entries carry the namespace, the query
// and the label text handed to AreaWMI; the other kinds name their area and take their data from
// the queries above.
const std::vector<TEstru>& TabelaDiagnostico() {
  using T = TEstru::Tipo;
  // The accented names are taken apart: clang 14 fails on _cp literals inside this initializer.
  const std::string& memoria = "Memória Física"_cp;
  const std::string& versao = "Versão"_cp;
  const std::string& veiculos = "Total de Veículos"_cp;
  // The vector is static, so it is built on the first call and the same one is returned
  // afterwards; the three accented names are read only on that first call.
  static const std::vector<TEstru> tabela = {
      {T::Secao, "Gerenciador de tarefas", "", "", ""},
      {T::WMI, "Processos", "root\\cimv2",
       "select name,percentprocessortime,workingset from Win32_PerfFormattedData_PerfProc_Process",
       "$NAME$:Nome;$PERCENTPROCESSORTIME$:CPU;$WORKINGSET$%2%:Memoria_MB"},
      {T::WMI, memoria, "root\\cimv2",
       "select tag,capacity,positioninrow  from CIM_PhysicalMemory where memorytype<>11",
       "$BANKLEVEL$:Banco;$CAPACITY$%1%:Capacidade_GB;$POSITIONINROW$:Banco"},
      {T::Secao, "Meu Computador", "", "", ""},
      {T::WMI, "Unidades de Disco", "root\\cimv2",
       "select caption,description,providername, size, freespace from Win32_LogicalDisk",
       "$CAPTION$:Disco;$DESCRIPTION$:Descricao;$PROVIDERNAME$:Caminho;$SIZE$%1%:Tamanho_GB;$FREESPACE$%1%:Livre_GB"},
      {T::WMI, "CPU", "root\\cimv2", "select name from CIM_Processor", "$NAME$:Processador"},
      {T::WMI, "Sistema Operacional", "root\\cimv2", "select * from CIM_OperatingSystem",
       "$CAPTION$:Sistema;$CSDVERSION$:Detalhes"},
      {T::Secao, "SQL Server", "", "", ""},
      {T::VersaoSQL, versao, "", "", ""},
      {T::BancosDeDados, "Bancos de Dados", "", "", ""},
      {T::TotalVeiculos, veiculos, "", "", ""},
      {T::Secao, "Modulos", "", "", ""},
      {T::Estatisticas, "Estatisticas", "", "", ""},
      {T::Aplicativos, "Aplicativos", "", "", ""},
  };
  return tabela;
}

// The databases listed under Bancos de Dados, in report order. AreaBancosDeDados picks the
// connection from each entry's alias and queries the files of its banco.
const std::vector<TDBSeq>& TabelaBancos() {
  static const std::vector<TDBSeq> tabela = {
      {"dbBase", "dbBase"}, {"dbZenthora", "dbModRas"}, {"dbZenthora", "dbZenthora"}};
  return tabela;
}

// Runs one query on the dbZenthora connection and writes every column of every row as an element
// named after the column. Rows are not separated, so two rows give two runs of the same elements.
// A failure at any point keeps the elements already written, and the area is still returned.
std::string tConsultas::AreaSQL(const std::string& nome, const db::SqlText& sql) {
  std::string conteudo;
  try {
    db::Statement st(teleCmd_.dbZenthora(), sql);
    st.open();
    for (; !st.eof(); st.next())
      for (std::size_t i = 0; i < st.columnCount(); ++i) conteudo += ElementoXML(st.columnName(i), st.field(i).asString());
  } catch (const std::exception&) {
    // the area keeps what was gathered
  }
  return AreaXML(nome, conteudo);
}

std::string tConsultas::AreaBancosDeDados() {
  std::string conteudo;
  // Each database is read on its own. A failure drops that database's elements only, even those
  // read before the failure, and the loop goes on to the next one.
  for (const TDBSeq& b : TabelaBancos()) {
    // Only the alias dbBase selects the dbBase_ connection; every other alias is read through
    // dbZenthora.
    db::Connection& conexao = b.alias == "dbBase" ? dbBase_ : teleCmd_.dbZenthora();
    std::string deste;
    try {
      db::Statement st(conexao, sqlArquivosBanco(b.banco));
      st.open();
      for (; !st.eof(); st.next())
        for (std::size_t i = 0; i < st.columnCount(); ++i) deste += ElementoXML(st.columnName(i), st.field(i).asString());
    } catch (const std::exception&) {
      continue;  // that database is left out
    }
    conteudo += deste;
  }
  return AreaXML("Bancos de Dados", conteudo);
}

std::string tConsultas::AreaEstatisticas() {
  std::string conteudo;
  try {
    db::Statement st(dbBase_, sqlEstatisticasBase());
    st.open();
    if (!st.eof()) {
      // four 32-bit little-endian counters; a shorter record holds none of them
      const std::string buffer = st.field("Buffer").asString();
      // Four counters of 4 bytes each need at least 16 bytes, so a shorter or empty buffer leaves
      // the area with no elements.
      if (buffer.size() >= 16) {
        auto contador = [&](std::size_t n) {
          std::uint32_t v = 0;
          // Byte k of counter n sits at n*4+k, and reading k from 3 down to 0 makes the last byte
          // the highest. The bytes 10 27 00 00 give 0x2710, which is 10000.
          for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(buffer[n * 4 + static_cast<std::size_t>(k)]);
          return std::to_string(v);
        };
        // Counters 0 and 2 are the pending and per-second figures for events; counters 1 and 3 are
        // those for commands.
        conteudo += ElementoXML("Comunicacao", "Eventos") + ElementoXML("Pendentes", contador(0)) +
                    ElementoXML("Por_segundo", contador(2)) + ElementoXML("Comunicacao", "Comandos") +
                    ElementoXML("Pendentes", contador(1)) + ElementoXML("Por_segundo", contador(3));
      }
    }
  } catch (const std::exception&) {
    // errors leave the area as it is
  }
  return AreaXML("Estatisticas", conteudo);
}

// Each Secao entry closes the previous section once text is already there, and the last closing
// tag is added after the loop. A table that opens with a Secao therefore gives balanced sections.
std::string tConsultas::relatorio() {
  std::string r;
  try {
    for (const TEstru& e : TabelaDiagnostico()) {
      switch (e.tipo) {
        case TEstru::Tipo::Secao:
          if (!r.empty()) r += "</secao>";
          r += "<secao>" + std::string("<nome>") + e.nome + "</nome>";
          break;
        case TEstru::Tipo::WMI:
          if (!e.consulta.empty()) r += AreaWMI(e.nome, e.namespaceWMI, e.consulta, e.rotulos);
          break;
        case TEstru::Tipo::VersaoSQL: r += AreaSQL(e.nome, sqlVersaoBanco()); break;
        case TEstru::Tipo::BancosDeDados: r += AreaBancosDeDados(); break;
        case TEstru::Tipo::TotalVeiculos: r += AreaSQL(e.nome, sqlTotalVeiculos()); break;
        case TEstru::Tipo::Estatisticas: r += AreaEstatisticas(); break;
        case TEstru::Tipo::Aplicativos: r += AreaSQL(e.nome, sqlAplicativos()); break;
      }
    }
  } catch (const std::exception& e) {
    // An exception that escapes an area ends up here. The entries after it are skipped, and the
    // report written so far is still closed and returned.
    logs_.log("tTeleCmd", "Ocorreu uma falha no aplicativo. "_cp + e.what());
  }
  return r + "</secao>";
}

void tConsultas::Diagnostico() {
  const std::string corpo = " <DataHoraEm> " + DataHoraAtual() + " </DataHoraEm> " + "<CodMsg> " + "-64" +
                            " </CodMsg> " + "<DIAGNOSTICO>" + "<Diag_Document>" + relatorio() + "</Diag_Document>" +
                            "</DIAGNOSTICO>";
  // The whole document passes through LimpaAcentos and is then sent by EnviaResposta, which also
  // keeps it as the last reply.
  teleCmd_.EnviaResposta(LimpaAcentos(corpo));
}

}  // namespace kvt::telecmd
