/*
 * Writes the rotating log entries. log() takes the current file's path from the index in
 * LogSettings and deletes a file still over the size limit. It then hands the path and its stat
 * result to escreveEntrada. That method formats the entry, masks passwords and appends it through
 * the open AppendFile. Once the file passes the limit, it advances the index and writes it back to
 * the INI. Sizes are compared after rounding down to a multiple of 128 bytes. settings_ is a
 * reference to the caller's object, so a rotation changes the index the rest of the program sees.
 */
#include "server/runtime/log_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock/clock.h"
#include "platform/ini/ini_file.h"
#include "platform/text/date_time.h"
#include "server/runtime/oculta_senha.h"

namespace kvt::runtime {

// Dividing and then multiplying by 128 truncates: 10000127 bytes count as 10000000, so with the
// default limit a file is over it only from 10000128 bytes. A failed stat reads as 0, which is
// never over the limit.
std::int64_t roundedFileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size) / 128 * 128;
}

LogFiles::LogFiles(LogSettings& settings, std::string iniPath, HistoryList& history, std::string folder)
    : settings_(settings), iniPath_(std::move(iniPath)), history_(history), folder_(std::move(folder)) {}

std::string LogFiles::pathOf(const std::string& fileName) const {
  // An empty folder, "." or an absolute name leaves the name unchanged; otherwise folder and name
  // are joined with '/'.
  if (folder_.empty() || folder_ == "." || (!fileName.empty() && fileName.front() == '/')) return fileName;
  return folder_ + "/" + fileName;
}

std::string LogFiles::NomeArquivoLog() {
  char name[32];
  // %.2d pads to at least two digits: index 1 gives KORVATEL01.log.
  std::snprintf(name, sizeof name, "KORVATEL%.2d.log", settings_.Arq_Log_Corrente);
  const std::string path = pathOf(name);
  if (roundedFileSize(path) > settings_.Tam_Max_Arq_Log) ::unlink(path.c_str());  // a failed deletion is ignored
  // The bare name is returned, not the path, because GravaLog applies pathOf itself.
  return name;
}

const std::string& LogFiles::caminhoCorrente() {
  // indiceCaminho_ starts at -1, so the first call builds the path; after that it is rebuilt only
  // when a rotation has moved the index.
  if (indiceCaminho_ != settings_.Arq_Log_Corrente || caminhoCorrente_.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "KORVATEL%.2d.log", settings_.Arq_Log_Corrente);
    caminhoCorrente_ = pathOf(name);
    indiceCaminho_ = settings_.Arq_Log_Corrente;
  }
  return caminhoCorrente_;
}

void LogFiles::log(std::string_view routineName, std::string_view message, bool isError, bool showOnScreen) {
  // What NomeArquivoLog and then GravaLog do, with one stat of the file for
  // the deletion of a full one and for following the name.
  const std::string& path = caminhoCorrente();
  struct stat st;
  bool existe = ::stat(path.c_str(), &st) == 0;
  if (existe && static_cast<std::int64_t>(st.st_size) / 128 * 128 > settings_.Tam_Max_Arq_Log) {
    ::unlink(path.c_str());  // a failed deletion is ignored
    // The file is looked at again after the deletion, so escreveEntrada learns whether the name
    // now leads to nothing or to a file created meanwhile.
    existe = ::stat(path.c_str(), &st) == 0;
  }
  escreveEntrada(path, existe ? &st : nullptr, routineName, message, isError, showOnScreen);
}

void LogFiles::GravaLog(const std::string& fileName, std::string_view routineName, std::string_view message,
                        bool isError, bool showOnScreen) {
  const std::string path = pathOf(fileName);
  struct stat st;
  const bool existe = ::stat(path.c_str(), &st) == 0;
  escreveEntrada(path, existe ? &st : nullptr, routineName, message, isError, showOnScreen);
}

void LogFiles::escreveEntrada(const std::string& path, const struct stat* existente, std::string_view routineName,
                              std::string_view message, bool isError, bool showOnScreen) {
  const std::string when = text::dateTimeToStr(clk::now());
  std::string entry = isError ? "[ERRO][" : "[INFO][";
  entry += when;
  entry += "][";
  entry += routineName;
  entry += "] ";
  AcrescentaOcultandoSenha(entry, message);
  // Every entry ends with two CR LF, which leaves a blank line between entries.
  entry += "\r\n\r\n";

  // the system's reason goes with the file's name, to the start-up message or the fatal entry
  if (!arquivo_.follow(path, existente))
    throw LogIoError("I/O error: cannot create log file " + path + ": " + std::strerror(errno));
  if (!arquivo_.append(entry)) throw LogIoError("I/O error: cannot write log file " + path + ": " + std::strerror(errno));

  // The on-screen history gets only the time and the masked message, without the type tag or
  // routine name.
  if (showOnScreen) history_.insertTop("[" + when + "] " + OcultaSenha(message));

  // Rotation is decided after the write, so the entry that crosses the limit stays in the old
  // file. The cycle has Num_Arquivos_Log + 1 files; with 5, index 5 moves to (5 + 1) % 6 = 0. A
  // cycle that is not positive pins the index at 0.
  if (arquivo_.size() / 128 * 128 > settings_.Tam_Max_Arq_Log) {
    arquivo_.close();
    const std::int32_t cycle = settings_.Num_Arquivos_Log + 1;
    settings_.Arq_Log_Corrente = cycle > 0 ? (settings_.Arq_Log_Corrente + 1) % cycle : 0;
    // The new index is saved in section KORVATEL so a restart continues in the same file.
    ini::IniFile ini(iniPath_);
    ini.writeInteger("KORVATEL", "Arq_Log_Corrente", settings_.Arq_Log_Corrente);
  }
}

}  // namespace kvt::runtime
