// 5C: the formatted-message definitions of one or more vehicles.

#include <cstdio>

#include "platform/text/cp1252.h"
#include "platform/text/integer_text.h"
#include "server/common/elemento.h"
#include "server/telecmd/lista_veiculos_cmd.h"
#include "server/telecmd/mensagens_formatadas.h"
#include "server/telecmd/texto_terminal.h"
#include "server/telecmd/texto_xml.h"

namespace kvt::telecmd {

using namespace text::literals;

// The first text creates the group only when no group of that name exists and then opens it
// through spOpenGrupoMacro, whose first row's IdGrupo GrupoMacroKVT reads; the second text runs
// the insert and the open with no existence test.
KVT_SQL(sqlGrupoMacroKVT,
        "IF NOT EXISTS(SELECT IdGrupo  FROM tGrupoMacro  WHERE Nome_Grupo = 'GRUPO CADASTRADO PELO KVTPLUS')  EXECUTE "
        "spInsertGrupoMacro 'GRUPO CADASTRADO PELO KVTPLUS', NULL EXECUTE spOpenGrupoMacro 4, 'GRUPO CADASTRADO PELO "
        "KVTPLUS' ",
        "exec spInsertGrupoMacro 'GRUPO CADASTRADO PELO KVTPLUS', NULL; "
        "exec spOpenGrupoMacro 4, 'GRUPO CADASTRADO PELO KVTPLUS'");
// Clears every macro link of one vehicle, so each 5C replaces the vehicle's whole set of formatted
// messages instead of adding to it.
KVT_SQL(sqlApagaMacroVeic, "delete from tMacroVeic where IdTerminal = :IdTerminal",
        "delete from tMacroVeic where IdTerminal = :IdTerminal");
// The field rows and then the definition of the same idMacro are deleted before the insert, so
// sending a macro number again replaces its definition and its fields rather than duplicating
// them.
KVT_SQL(sqlGravaCfgMacro,
        "delete from tcfgmacrocampos where idmacro = :idMacro delete from tcfgmacro where idmacro = :idMacro INSERT "
        "INTO tCfgMacro (idMacro, idultimo, Titulo, Terminal, idGrupo, Enviado, Hash, TE, TC) VALUES (:idMacro, "
        ":idultimo, :Titulo, :Terminal, :idGrupo, :Enviado, :Hash, :TE, :TC) ",
        "delete from tcfgmacrocampos where idmacro = :idMacro; delete from tcfgmacro where idmacro = :idMacro; INSERT "
        "INTO tCfgMacro (idMacro, idultimo, Titulo, Terminal, idGrupo, Enviado, Hash, TE, TC) VALUES (:idMacro, "
        ":idultimo, :Titulo, :Terminal, :idGrupo, :Enviado, :Hash, :TE, :TC) ");
KVT_SQL(sqlGravaCfgMacroCampo,
        "INSERT INTO tCfgMacroCampos (idMacro, idCampo, Hash, Nome, Tipo, Tam, lin, col, alin, Obrig, Repet, Ordem) "
        "VALUES (:idMacro, :idCampo, :Hash, :Nome, :Tipo, :Tam, :lin, :col, :alin, :Obrig, :Repet, :Ordem)",
        "INSERT INTO tCfgMacroCampos (idMacro, idCampo, Hash, Nome, Tipo, Tam, lin, col, alin, Obrig, Repet, Ordem) "
        "VALUES (:idMacro, :idCampo, :Hash, :Nome, :Tipo, :Tam, :lin, :col, :alin, :Obrig, :Repet, :Ordem)");
// Status 3 and Central 0 are fixed for every link; IdSeq is the macro's 1-based position in the
// request.
KVT_SQL(sqlGravaMacroVeic,
        "Insert into  tMacroVeic (idMacro,idTerminal,Status,Central,IdSeq) values (:idMacro,:idTerminal,3,0,:IdSeq) ",
        "Insert into  tMacroVeic (idMacro,idTerminal,Status,Central,IdSeq) values (:idMacro,:idTerminal,3,0,:IdSeq) ");
// Stores the configuration as the vehicle's telecommand; GravaMacros reaches it only after the
// transmission check allows the vehicle.
KVT_SQL(sqlRecMacro, "execute spRecMacro :IdConfig,:IdTerminal,:Origem,:DESABILITAR_GPRS,:IdUsuario,:IdSeqMsg",
        "execute spRecMacro :IdConfig,:IdTerminal,:Origem,:DESABILITAR_GPRS,:IdUsuario,:IdSeqMsg");

namespace {

// The code written into every reply of this handler and passed to the transmission check.
constexpr const char* kCodigo = "5C";

// Sizes of the field types whose size the form fixes.
constexpr std::int32_t kTamanhoFixo[] = {16, 14, 5, 8, 10, 5};  // types 3 to 8

// A blank element and a text that tryParseInt does not accept both give nothing, which the callers
// treat as a blank tag and replace with their default.
std::optional<std::int32_t> numero(const xml::Element& e) {
  if (!e.hasTextChild()) return std::nullopt;
  return text::tryParseInt(e.value());
}

}  // namespace

// Types 3 to 8 take their size from the table whatever was declared, e.g. type 5 gives
// kTamanhoFixo[2] = 5; any other type keeps the declared size.
std::int32_t TamanhoDoTipo(std::int32_t tipo, std::int32_t declarado) {
  if (tipo >= 3 && tipo <= 8) return kTamanhoFixo[tipo - 3];
  return declarado;
}

std::string TextoHashArmazenado(std::int32_t hash) { return std::to_string(hash); }

// The same 32 bits read as unsigned, so a hash of -1 is written "4294967295" where
// TextoHashArmazenado writes "-1".
std::string TextoHashSemSinal(std::int32_t hash) { return std::to_string(static_cast<std::uint32_t>(hash)); }

// Every statement is prepared once here and is rebound for each vehicle, macro and field.
tMensagensFormatadas::tMensagensFormatadas(const Dependencias& d)
    : dbZenthora_(d.dbZenthora),
      cfg_(d.cfg),
      estado_(d.estado),
      logs_(d.logs),
      respostas_(d.respostas),
      verifica_(d.verifica),
      cadastro_(d.cadastro),
      qrVeiculo_(d.qrVeiculo),
      qrGrupo_(d.dbZenthora, sqlGrupoMacroKVT()),
      delMacroVeic_(d.dbZenthora, sqlApagaMacroVeic()),
      insCfgMacro_(d.dbZenthora, sqlGravaCfgMacro()),
      insCfgMacroCampo_(d.dbZenthora, sqlGravaCfgMacroCampo()),
      insMacroVeic_(d.dbZenthora, sqlGravaMacroVeic()),
      spRecMacro_(d.dbZenthora, sqlRecMacro()),
      qrTamanho_(d.dbZenthora, sqlTamanhoMacro()),
      spMensagemFormatada_(d.dbZenthora, sqlMensagemFormatada()) {}

void tMensagensFormatadas::log(std::string_view mensagem, bool erro) { logs_.log("tTeleCmd", mensagem, erro); }

// What one 5C request has read so far.
struct tMensagensFormatadas::Leitura5C {
  // terminalTexto starts as the header vehicle and is replaced by each IDTERMINAL read, so later
  // warnings name the last vehicle read.
  std::int32_t IdSeqMsg = 0;
  std::string terminalTexto;
  tListaVeiculosCmd veiculos;
  std::vector<Macro> macros;
};

// Sends a warning reply with status 0 and the request's IdSeqMsg; it does not stop the reading,
// and the callers decide whether to go on.
void tMensagensFormatadas::aviso(const Leitura5C& l, const std::string& mensagem) {
  respostas_.RetornaErroXML(mensagem, kCodigo, l.terminalTexto, 0, l.IdSeqMsg);
}

// Reads the whole document into a Leitura5C first and writes only afterwards, so an empty
// IDTERMINAL or a refused macro returns false with nothing stored for any vehicle.
bool tMensagensFormatadas::ConfiguraMensagensFormatadas(const PedidoTeleCmd& pedido) {
  Leitura5C l;
  l.IdSeqMsg = pedido.IdSeqMsg;
  l.terminalTexto = common::TextoTerminal(pedido.IdTerminal);

  // An IdTerminal of 0 means the header names no vehicle, and only the VEICULO elements supply
  // vehicles.
  if (pedido.IdTerminal != 0) {
    if (cadastro_.VeiculoCadastrado(pedido.IdTerminal))
      l.veiculos.Adiciona(pedido.IdTerminal);
    else
      aviso(l, " Veículo "_cp + l.terminalTexto + " não está cadastrado !"_cp);
  }

  for (xml::Element e = pedido.raiz.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = common::NomeDoElemento(e);
    if (nome == "VEICULO") {
      for (xml::Element v = e.firstChildElement(); v; v = v.nextSiblingElement()) {
        if (!common::ElementoChamado(v, "IDTERMINAL")) continue;
        const std::string texto = common::TextoDoElemento(v);
        // An empty IDTERMINAL ends the whole request with no reply.
        if (texto.empty()) return false;
        l.terminalTexto = texto;
        // The text is hexadecimal, e.g. "00A1F3" gives 41459; a text HexParaInt cannot read
        // becomes 0 and is checked for registration like any other number.
        const std::int32_t id = HexParaInt(texto).value_or(0);
        if (cadastro_.VeiculoCadastrado(id))
          l.veiculos.Adiciona(id);
        else
          aviso(l, " Veículo "_cp + texto + " não está cadastrado !"_cp);
      }
    } else if (nome == "MACRO") {
      Macro macro;
      // One refused macro refuses the whole request, including the macros already read.
      if (!leMacro(l, e, macro)) return false;
      l.macros.push_back(std::move(macro));
    }
  }

  // the whole document has been read: only now is anything written
  bool resultado = false;
  // Every vehicle gets the same macros, and the result is that of the last vehicle alone: an
  // earlier failure is not reported when a later vehicle succeeds, and no vehicle at all gives
  // false.
  for (const std::int32_t veiculo : l.veiculos.Terminais())
    resultado = GravaMacros(l.macros, pedido.IdUsuario, pedido.IdSeqMsg, veiculo);
  return resultado;
}

bool tMensagensFormatadas::leMacro(Leitura5C& l, const xml::Element& elemento, Macro& macro) {
  // The running total is per macro: it is passed to each leCampo of this macro, so the limit on
  // useful bytes applies to each formatted message separately.
  std::int64_t bytesUteis = 0;  // the declared sizes, added as each TamCampo is read
  for (xml::Element e = elemento.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = common::NomeDoElemento(e);
    if (nome == "NOMEMACRO") {
      macro.Titulo = common::TextoDoElemento(e);
      if (macro.Titulo.empty()) {
        macro.Titulo = "MACRO EM BRANCO";
        aviso(l, "Verifique a Tag <NOMEMACRO>, está em branco, assumido valor \"MACRO EM BRANCO\""_cp);
      }
    } else if (nome == "NROSEQMACRO") {
      const std::string texto = common::TextoDoElemento(e);
      // The hexadecimal number is used both as the macro id and as its hash; a blank or unreadable
      // tag gives 0 for both.
      macro.idMacro = HexParaInt(texto).value_or(0);
      macro.hash = macro.idMacro;
      if (texto.empty()) aviso(l, "Verifique a Tag <NROSEQMACRO>, está em branco, assumido valor 0"_cp);
    } else if (nome == "TERMINAL") {
      // A TERMINAL tag without text means terminal 1; a text that is not an integer gives 0.
      macro.Terminal = e.hasTextChild() ? text::strToIntDef(e.value(), 0) : 1;
    } else if (nome == "TE") {
      std::string texto = common::TextoDoElemento(e);
      if (texto.empty()) {
        texto = "1";
        // Unlike aviso, this warning carries an empty code and IdSeqMsg -1.
        respostas_.RetornaErroXML("Verifique a Tag <TE>, está em branco, assumido valor 1"_cp, "", l.terminalTexto, 0,
                                  -1);
      }
      // TE is stored inverted: "0" gives 1 and any other text gives 0, so the default "1" of a
      // blank tag is stored as 0.
      macro.TE = texto == "0" ? 1 : 0;
    } else if (nome == "TC") {
      std::string texto = common::TextoDoElemento(e);
      if (texto.empty()) {
        texto = "0";
        respostas_.RetornaErroXML("Verifique a Tag <TC>, está em branco, assumido valor 0"_cp, "", l.terminalTexto, 0,
                                  -1);
      }
      // TC is inverted the same way, so a blank tag, defaulted to "0", is stored as 1.
      macro.TC = texto == "0" ? 1 : 0;
    } else if (nome == "CAMPO") {
      CampoMacro campo;
      // Fields are numbered from 1 in the order they appear in this macro.
      campo.idCampo = static_cast<std::int32_t>(macro.campos.size()) + 1;
      if (!leCampo(l, e, campo, bytesUteis)) return false;
      macro.campos.push_back(std::move(campo));
    }
  }
  // Terminal 5 may hold kCamposConsoleCompleto fields and every other terminal
  // kCamposOutrosConsoles; both bounds must hold, and the count is checked only after all children
  // are read.
  const std::size_t limite = macro.Terminal == 5 ? kCamposConsoleCompleto : kCamposOutrosConsoles;
  if (macro.campos.size() > kCamposConsoleCompleto || macro.campos.size() > limite) {
    aviso(l,
          "Mensagem formatada com mais campos do que o permitido para o tipo de terminal. Telecomando não pode ser "
          "enviado."_cp);
    return false;
  }
  return true;
}

// Returns false only when the useful bytes of the macro go over the limit; every blank tag gets a
// default instead.
bool tMensagensFormatadas::leCampo(Leitura5C& l, const xml::Element& elemento, CampoMacro& campo,
                                   std::int64_t& bytesUteis) {
  for (xml::Element e = elemento.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = common::NomeDoElemento(e);
    if (nome == "NOMECAMPO") {
      campo.Nome = common::TextoDoElemento(e);
      if (campo.Nome.empty()) {
        campo.Nome = "CAMPO EM BRANCO";
        aviso(l, "Tag <NOMECAMPO> está em branco, assumido valor \"CAMPO EM BRANCO\""_cp);
      }
    } else if (nome == "TIPOCAMPO") {
      const auto v = numero(e);
      campo.Tipo = v.value_or(0);
      if (!v) aviso(l, "Tag <TIPOCAMPO> está em branco, assumido valor 0"_cp);
    } else if (nome == "TAMCAMPO") {
      // TAMCAMPO is hexadecimal, e.g. "1A" adds 26 to the total; blank or unreadable text gives
      // size 0.
      campo.Tam = HexParaInt(common::TextoDoElemento(e)).value_or(0);
      // a negative size counts as nothing: it never makes room for more fields
      bytesUteis += campo.Tam > 0 ? campo.Tam : 0;
      // The test runs as each size is added, so the field that takes the running total past
      // kBytesUteisMacro refuses the macro even though the earlier fields fit.
      if (bytesUteis > kBytesUteisMacro) {
        aviso(l, "Mensagem formatada com mais de 512 bytes úteis. Telecomando não pode ser enviado."_cp);
        return false;
      }
    } else if (nome == "LINCAMPO") {
      // A line or column of 0 means not given; gravaDefinicoes then picks the line and uses column
      // 1.
      campo.lin = numero(e).value_or(0);
    } else if (nome == "COLCAMPO") {
      campo.col = numero(e).value_or(0);
    } else if (nome == "POSEDCAMPO") {
      const auto v = numero(e);
      campo.alin = v.value_or(1);
      if (!v) aviso(l, "Tag <POSEDCAMPO> está em branco, assumido valor 1"_cp);
    } else if (nome == "OBRIGCAMPO") {
      const auto v = numero(e);
      campo.Obrig = v.value_or(0);
      if (!v) aviso(l, "Tag <OBRIGCAMPO> está em branco, assumido valor 0"_cp);
    }
  }
  return true;
}

// Runs the group statement on every call, once for each vehicle, and gives 0 when it returns no
// row.
std::int32_t tMensagensFormatadas::GrupoMacroKVT() {
  qrGrupo_.open();
  const std::int32_t grupo = qrGrupo_.eof() ? 0 : qrGrupo_.field("IdGrupo").asInt();
  qrGrupo_.close();
  return grupo;
}

// The old links are removed and the definitions written before the transmission check, so a
// vehicle refused by the check keeps the new definitions without a telecommand; a vehicle that
// fails while writing keeps only the macros stored up to that point.
bool tMensagensFormatadas::GravaMacros(const std::vector<Macro>& macros, std::int32_t idUsuario,
                                       std::int32_t idSeqMsg, std::int32_t veiculo) {
  const std::int32_t grupo = GrupoMacroKVT();
  delMacroVeic_.bindInt("IdTerminal", veiculo).execute();
  if (!gravaDefinicoes(macros, grupo, veiculo)) return false;

  const Transmissao t = verifica_.VerificaTransmissao(kCodigo, veiculo);
  if (!t.permitido) {
    // A vehicle in sleep mode is refused with status 308, and a vehicle without GPRS with status
    // 301.
    const std::string ri = "RI (" + std::to_string(veiculo) + ") esta ";
    if (t.sleep)
      respostas_.RetornaErroXML(ri + "em modo economia (ModoSleep) e nao é permitido o envio do Telecomando [5C]"_cp,
                                kCodigo, common::TextoTerminal(veiculo), 308, idSeqMsg);
    else
      respostas_.RetornaErroXML(ri + "sem comunicacao GPRS e o telecomando (5C) nao e permitido envio em Satelite",
                                kCodigo, common::TextoTerminal(veiculo), 301, idSeqMsg);
    return false;
  }
  // DESABILITAR_GPRS comes from the transmission check, and Origem is the configured NOME_MR.
  spRecMacro_.bindInt("IdConfig", 0)
      .bindInt("IdTerminal", veiculo)
      .bindText("Origem", cfg_.NOME_MR)
      .bindInt("DESABILITAR_GPRS", t.DESABILITAR_GPRS)
      .bindInt("IdUsuario", idUsuario)
      .bindInt("IdSeqMsg", idSeqMsg);
  spRecMacro_.execute();
  log("Enviando Configuração de Mensagens Formatadas para IdTerminal["_cp + std::to_string(veiculo) + "] IdSeqMsg[" +
      std::to_string(idSeqMsg) + "]");
  return true;
}

bool tMensagensFormatadas::gravaDefinicoes(const std::vector<Macro>& macros, std::int32_t grupo,
                                           std::int32_t veiculo) {
  // The console type is read once per vehicle and filters each title and field name written for
  // it.
  const std::int32_t console = TipoConsoleTerminal(dbZenthora_, veiculo);
  for (std::size_t i = 0; i < macros.size(); ++i) {
    const Macro& m = macros[i];
    try {
      // TE is bound as 0 whenever TC is 1, so a stored row never has both set.
      insCfgMacro_.bindInt("idMacro", m.idMacro)
          .bindInt("idultimo", 0)
          .bindText("Titulo", FiltraNomeConsole(m.Titulo, console))
          .bindInt("Terminal", m.Terminal)
          .bindInt("idGrupo", grupo)
          .bindInt("Enviado", 0)
          .bindInt("Hash", m.hash)
          .bindInt("TE", m.TC == 1 ? 0 : m.TE)
          .bindInt("TC", m.TC);
      insCfgMacro_.execute();
    } catch (const db::DbError& e) {
      // Any other database error stops this vehicle alone; the macros stored before it stay in the
      // database.
      if (e.connectionLost()) throw;  // the fatal path, not this vehicle alone
      log("Erro ao inserir Mensagem Formatada Nº "_cp + std::to_string(m.hash) + " no banco de dados. ");
      return false;
    }

    std::int32_t linha = 1;
    for (const CampoMacro& c : m.campos) {
      try {
        insCfgMacroCampo_.bindInt("idMacro", m.idMacro)
            .bindInt("idCampo", c.idCampo)
            .bindInt("Hash", m.hash)
            .bindText("Nome", FiltraNomeConsole(c.Nome, console))
            .bindInt("Tipo", c.Tipo)
            .bindInt("Tam", TamanhoDoTipo(c.Tipo, c.Tam))
            .bindInt("lin", c.lin != 0 ? c.lin : linha)
            .bindInt("col", c.col != 0 ? c.col : 1)
            .bindInt("alin", c.alin)
            .bindInt("Obrig", c.Obrig)
            .bindInt("Repet", c.Repet)
            .bindInt("Ordem", c.Ordem);
        insCfgMacroCampo_.execute();
      } catch (const db::DbError& e) {
        if (e.connectionLost()) throw;
        log("Erro ao inserir Campo de Mensagem Formatada Nº "_cp + std::to_string(m.hash) + " no banco de dados. " +
            e.what());
        return false;
      }
      linha += 2;
    }

    try {
      // IdSeq is the macro's 1-based position in the request, the same for every vehicle.
      insMacroVeic_.bindInt("idMacro", m.idMacro)
          .bindInt("idTerminal", veiculo)
          .bindInt("IdSeq", static_cast<std::int32_t>(i) + 1)
          .execute();
    } catch (const db::DbError& e) {
      if (e.connectionLost()) throw;
      // like a definition that cannot be stored: this vehicle stops, the next one goes on
      log("Erro ao associar Mensagem Formatada Nº "_cp + std::to_string(m.hash) + " ao IdTerminal[" +
          std::to_string(veiculo) + "] no banco de dados. " + e.what());
      return false;
    }
  }
  return true;
}

}  // namespace kvt::telecmd
