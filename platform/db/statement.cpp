/*
 * Statement keeps the text for its connection's dialect and collects named parameters in params_,
 * which persist across runs until rebound. open and execute hand the text and a lookup over
 * params_ to detail::runText, which does the backend run. open keeps the column names and rows for
 * the cursor and field; execute keeps nothing and returns the changed-row count. Each constructor
 * counts itself on the connection, so bind calls and runs add nothing to statementsPrepared.
 */
#include "platform/db/sqlite_dialect.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"

namespace kvt::db {

using namespace kvt::text::literals;

Statement::Statement(Connection& connection, const SqlText& sql)
    : connection_(connection), sql_(sql.of(connection.dialect())) {
  // The count is taken at construction, so a statement built once and run many times counts once.
  ++connection.statementsPrepared_;
}

Statement::Statement(Connection& connection, std::string sqlForThisDialect)
    : connection_(connection), sql_(std::move(sqlForThisDialect)) {
  ++connection.statementsPrepared_;
}

Statement::~Statement() = default;

Statement& Statement::bind(std::string_view name, const Value& value) {
  // A leading ':' is dropped, so ":a" and "a" name the same parameter; a name already bound (ASCII
  // case ignored) has its value replaced, not duplicated.
  if (!name.empty() && name[0] == ':') name.remove_prefix(1);
  for (auto& [n, v] : params_) {
    if (text::equalsIgnoreCase(n, name)) {
      v = value;
      return *this;
    }
  }
  params_.emplace_back(std::string(name), value);
  return *this;
}

namespace {

detail::ParamLookup lookupIn(const std::vector<std::pair<std::string, Value>>& params) {
  // The lambda refers to params_ itself, not a copy; it is used only inside the runText call that
  // receives it.
  return [&params](std::string_view name) -> const Value* {
    for (const auto& [n, v] : params)
      if (text::equalsIgnoreCase(n, name)) return &v;
    return nullptr;
  };
}

}  // namespace

void Statement::open() {
  // State is cleared first, so if runText throws the statement is left closed with no rows from an
  // earlier run.
  close();
  detail::Outcome outcome = detail::runText(connection_, sql_, lookupIn(params_), true);
  columns_ = std::move(outcome.columns);
  rows_ = std::move(outcome.rows);
  row_ = 0;
  open_ = true;
}

std::int64_t Statement::execute() {
  close();
  // Rows are not kept (keepRows false), and the statement stays closed after the run.
  return detail::runText(connection_, sql_, lookupIn(params_), false).changed;
}

void Statement::close() {
  columns_.clear();
  rows_.clear();
  row_ = 0;
  open_ = false;
}

bool Statement::hasColumn(std::string_view name) const {
  for (const std::string& c : columns_)
    if (text::equalsIgnoreCase(c, name)) return true;
  return false;
}

namespace {

const Value& nullValue() {
  // A static value, so the returned reference outlives any call.
  static const Value v;
  return v;
}

}  // namespace

// At the end the last row stays current, and an empty result reads as nulls,
// as the platform's datasets did.
const Value& Statement::field(std::size_t position) const {
  // The position is checked against the columns even when there are no rows.
  if (position >= columns_.size())
    throw DbError("Campo na posição "_cp + std::to_string(position) + " não existe (" +
                  std::to_string(columns_.size()) + " campos)");
  if (rows_.empty()) return nullValue();
  // row_ past the end is clamped: with 3 rows and row_ at 3 after the last next(), row 2 is read.
  return rows_[std::min(row_, rows_.size() - 1)][position];
}

const Value& Statement::field(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (text::equalsIgnoreCase(columns_[i], name)) return field(i);
  throw DbError("Campo '"_cp + std::string(name) + "' não encontrado");
}

}  // namespace kvt::db
