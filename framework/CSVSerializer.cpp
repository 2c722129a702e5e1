/*
 * Splits CSV text into rows of cells in one pass, and supplies the header lookup and message text
 * that the record templates rely on. Characters gather in a cell, finished cells in a row and
 * finished rows in the result, with a quoted flag choosing which rules apply. The starting line of
 * each kept row is stored beside it, so that a report given those lines can point into the text
 * instead of counting rows.
 */
#include "framework/CSVSerializer.hpp"

namespace VelmoFramework {

void CsvReport::Add(std::string_view message) {
  problems.push_back(table.empty() ? std::string(message) : table + ": " + std::string(message));
}

std::string CsvReport::RowLabel(std::size_t row) const {
  if (row < rowLines.size()) return "line " + engine::formatInt(rowLines[row]);
  return "row " + engine::formatInt(row + 1);
}

std::vector<CSVSerializer::Row> CSVSerializer::ParseCSV(std::string_view text, char separator) {
  return ParseCSVWithLines(text, separator).rows;
}

CsvParse CSVSerializer::ParseCSVWithLines(std::string_view text, char separator) {
  CsvParse out;
  Row row;
  std::string cell;
  bool quoted = false;
  int line = 1;
  int rowLine = 0;  // line of the row being built; 0 until it has content
  const std::size_t n = text.size();

  auto endRow = [&] {
    if (!row.empty()) {
      out.rows.push_back(std::move(row));
      out.rowLines.push_back(rowLine != 0 ? rowLine : line);
      row.clear();
    }
    rowLine = 0;
  };

  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    // Lines are counted by LF, and by a CR that no LF follows.
    const bool lineBreak = c == '\n' || (c == '\r' && (i + 1 >= n || text[i + 1] != '\n'));
    if (!quoted) {
      if (c == '\r' || c == '\n') {
        // A cell still empty at the line break is dropped, so "1,2," gives two cells while "1,,3"
        // keeps its middle one.
        if (!cell.empty()) {
          row.push_back(std::move(cell));
          cell.clear();
        }
        endRow();
        ++i;
      } else {
        if (rowLine == 0) rowLine = line;
        if (c == separator) {
          row.push_back(std::move(cell));
          cell.clear();
        } else if (c == '"') {
          quoted = true;
        } else {
          cell.push_back(c);
        }
        ++i;
      }
    } else {
      const char next = i + 1 < n ? text[i + 1] : '\0';
      // The doubled quote has to be tested before the lone one, or the cell "a""b" would end after
      // the a.
      if ((c == '\\' || c == '"') && i + 1 < n && next == '"') {
        cell.push_back('"');
        i += 2;
      } else if (c == '\\' && i + 1 < n && next == 'n') {
        cell.push_back('\n');
        i += 2;
      } else if (c == '"') {
        row.push_back(std::move(cell));
        cell.clear();
        quoted = false;
        ++i;
        // The closing quote has already pushed the cell, so a separator left in place would push a
        // second, empty one.
        if (i < n && text[i] == separator) ++i;
      } else {
        cell.push_back(c);
        ++i;
      }
    }
    if (lineBreak) ++line;
  }
  // Text gathered after an unclosed quote still becomes the last cell; the flag is what tells the
  // caller.
  out.unclosedQuote = quoted;
  if (!cell.empty()) row.push_back(std::move(cell));
  endRow();
  return out;
}

CSVSerializer::ColumnTable CSVSerializer::CreateColumnTable(const Row& header, CsvReport* report) {
  ColumnTable table;
  for (std::size_t k = 0; k < header.size(); ++k) {
    const int column = static_cast<int>(k);
    if (!table.emplace(header[k], column).second && report) {
      report->Add(report->RowLabel(0) + ", column " + engine::formatInt(k + 1) + ": header " + Quoted(header[k]) +
                  " names a column already named");
    }
    // An existing key is left alone: "Para 5" in column 0 also adds "para5", and a later "PARA5"
    // cannot take that key over.
    table.emplace(NormalizeHeader(header[k]), column);
  }
  return table;
}

std::string CSVSerializer::NormalizeHeader(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
    else if (c >= 'A' && c <= 'Z') key.push_back(engine::toLowerAscii(c));
  }
  return key;
}

void CSVSerializer::Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

std::string CSVSerializer::Quoted(std::string_view cell) {
  // Long or multi-line cells are cut so a message stays on one readable line.
  constexpr std::size_t kMax = 60;
  std::string s = "\"";
  for (std::size_t i = 0; i < cell.size() && i < kMax; ++i) {
    const char c = cell[i];
    if (c == '\n') s += "\\n";
    else if (c == '\r') s += "\\r";
    else s.push_back(c);
  }
  if (cell.size() > kMax) s += "...";
  s += "\"";
  return s;
}

}  // namespace VelmoFramework
