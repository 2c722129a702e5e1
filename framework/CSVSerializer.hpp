#pragma once
// A small CSV reader that fills plain records field by field from a header row.
//
// A record type lists the fields a table may fill, in declaration order:
//   static constexpr auto CsvFields() {
//     return std::make_tuple(MakeCsvField("id", &Row::id), MakeCsvField("mass", &Row::mass));
//   }
// A column feeds the field whose declared name equals the header text exactly, or equals the
// header reduced to lower-case ASCII letters and digits ("Para 5" feeds para5, while
// spriteUIPath needs the header spelled exactly). Numbers always use '.' as the decimal
// point; enumeration cells name a declared value exactly, or give its declared number.
//
// Broken cells never throw: they leave the field at zero and add a message, naming the
// table, line and column, to the CsvReport the caller passes.
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace VelmoFramework {

template <class T, class M>
struct CsvField {
  std::string_view name;
  M T::*member;
};

template <class T, class M>
constexpr CsvField<T, M> MakeCsvField(std::string_view name, M T::*member) {
  return {name, member};
}

template <class T>
concept CsvRecord = std::default_initializable<T> && requires {
  T::CsvFields();
};

// Collects the problems found while one table is read.
struct CsvReport {
  std::string table;                  // names the table in every message
  std::vector<std::string> problems;  // "table: line 4, column 3 (mass): ..."
  std::vector<int> rowLines;          // text line on which each row starts, when known

  void Add(std::string_view message);
  // "line 4" when the row's line is known, else "row 4" (1-based, header included).
  std::string RowLabel(std::size_t row) const;
  bool ok() const { return problems.empty(); }
};

// ParseCSV's rows together with where each one started in the text.
struct CsvParse {
  std::vector<std::vector<std::string>> rows;
  std::vector<int> rowLines;  // 1-based
  bool unclosedQuote = false;
};

class CSVSerializer {
 public:
  using Row = std::vector<std::string>;
  // Header text (exact, then normalised) -> column number.
  using ColumnTable = std::unordered_map<std::string, int>;

  CSVSerializer() = delete;

  // Splits the text into rows of cells. Outside quotes a line break ends the row (an empty
  // last cell and an empty row are dropped), the separator ends a cell, and a double quote
  // opens quoting without dropping what the cell already holds. Inside quotes "" and \"
  // stand for a quote and \n for a line feed; a lone quote closes the cell, swallowing a
  // separator right after it.
  static std::vector<Row> ParseCSV(std::string_view text, char separator = ',');
  static CsvParse ParseCSVWithLines(std::string_view text, char separator = ',');

  // ParseCSV with ',' then CreateArray. The report, when given, also learns each row's line
  // and hears about a quoted cell that never closes.
  template <CsvRecord T>
  static std::vector<T> Deserialize(std::string_view text, CsvReport* report = nullptr);
  template <CsvRecord T>
  static std::vector<T> Deserialize(const std::vector<Row>& rows, CsvReport* report = nullptr);

  // One record per row after the header, in row order.
  template <CsvRecord T>
  static std::vector<T> CreateArray(const std::vector<Row>& rows, CsvReport* report = nullptr);

  // Every header cell's exact text, then its normalised key unless that key is already
  // present. An exact text met twice is reported; the first column keeps it.
  static ColumnTable CreateColumnTable(const Row& header, CsvReport* report = nullptr);

  // One record from one row; `row` is the row's index in the table, for messages.
  template <CsvRecord T>
  static T Create(const Row& cells, const ColumnTable& columns, CsvReport* report = nullptr, std::size_t row = 0);

  // Converts one cell into one field. An empty cell leaves the field alone. False, with the
  // reason in *error, when the cell does not convert; the field is then unchanged.
  template <class M>
  static bool SetValue(M& field, std::string_view cell, std::string* error = nullptr);

  // A record filled from an id/value table: each field takes the value cell of the row whose
  // id cell (trailing blanks removed) is the field's name. A field without a row logs
  // "Miss <name>" at information level.
  template <CsvRecord T>
  static T DeserializeIdValue(std::string_view text, int idColumn, int valueColumn, CsvReport* report = nullptr);
  template <CsvRecord T>
  static T DeserializeIdValue(const std::vector<Row>& rows, int idColumn, int valueColumn, CsvReport* report = nullptr);
  template <CsvRecord T>
  static T CreateIdValue(const std::vector<Row>& rows, int idColumn, int valueColumn, CsvReport* report = nullptr);

  // The header text with everything but ASCII letters and digits removed, A-Z lowered.
  static std::string NormalizeHeader(std::string_view text);

 private:
  template <class V>
  static bool ConvertScalar(V& out, std::string_view cell, std::string* error);
  static void Fail(std::string* error, std::string message);
  static std::string Quoted(std::string_view cell);
};

// --- Template definitions ----------------------------------------------------------------

namespace csv_detail {
template <class M>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
}  // namespace csv_detail

template <CsvRecord T>
std::vector<T> CSVSerializer::Deserialize(std::string_view text, CsvReport* report) {
  CsvParse parsed = ParseCSVWithLines(text, ',');
  if (report) {
    report->rowLines = parsed.rowLines;
    if (parsed.unclosedQuote) report->Add("a quoted cell never closes");
  }
  return CreateArray<T>(parsed.rows, report);
}

template <CsvRecord T>
std::vector<T> CSVSerializer::Deserialize(const std::vector<Row>& rows, CsvReport* report) {
  return CreateArray<T>(rows, report);
}

template <CsvRecord T>
std::vector<T> CSVSerializer::CreateArray(const std::vector<Row>& rows, CsvReport* report) {
  std::vector<T> out;
  if (rows.empty()) {
    if (report) report->Add("no header row");
    return out;
  }
  const ColumnTable columns = CreateColumnTable(rows[0], report);
  out.reserve(rows.size() - 1);
  for (std::size_t r = 1; r < rows.size(); ++r) out.push_back(Create<T>(rows[r], columns, report, r));
  return out;
}

template <CsvRecord T>
T CSVSerializer::Create(const Row& cells, const ColumnTable& columns, CsvReport* report, std::size_t row) {
  T record{};
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          const auto it = columns.find(std::string(f.name));
          if (it == columns.end()) return;
          const auto column = static_cast<std::size_t>(it->second);
          if (column >= cells.size()) return;
          std::string error;
          if (!SetValue(record.*(f.member), cells[column], &error) && report) {
            report->Add(report->RowLabel(row) + ", column " + engine::formatInt(column + 1) + " (" +
                        std::string(f.name) + "): " + error);
          }
        };
        (one(field), ...);
      },
      T::CsvFields());
  return record;
}

template <class M>
bool CSVSerializer::SetValue(M& field, std::string_view cell, std::string* error) {
  if (cell.empty()) return true;
  if constexpr (csv_detail::IsVector<M>::value) {
    using E = typename M::value_type;
    M values;
    for (std::string_view piece : engine::split(cell, ',')) {
      E element{};
      if constexpr (std::is_same_v<E, std::string>) {
        element = std::string(piece);
      } else {
        if (!ConvertScalar(element, piece, error)) return false;
      }
      values.push_back(std::move(element));
    }
    field = std::move(values);
    return true;
  } else {
    return ConvertScalar(field, cell, error);
  }
}

template <class V>
bool CSVSerializer::ConvertScalar(V& out, std::string_view cell, std::string* error) {
  if constexpr (engine::NamedEnum<V>) {
    if (const auto v = engine::enumParse<V>(cell, /*ignoreCase=*/false)) {
      out = *v;
      return true;
    }
    Fail(error, Quoted(cell) + " is not a declared " + std::string(engine::enumTypeName<V>()));
    return false;
  } else if constexpr (std::is_same_v<V, float>) {
    if (const auto v = engine::parseFloat(cell)) {
      out = *v;
      return true;
    }
    Fail(error, Quoted(cell) + " is not a number (the decimal point is '.')");
    return false;
  } else if constexpr (std::is_same_v<V, double>) {
    if (const auto v = engine::parseDouble(cell)) {
      out = *v;
      return true;
    }
    Fail(error, Quoted(cell) + " is not a number (the decimal point is '.')");
    return false;
  } else if constexpr (std::is_same_v<V, bool>) {
    if (const auto v = engine::parseBool(cell)) {
      out = *v;
      return true;
    }
    Fail(error, Quoted(cell) + " is not true or false");
    return false;
  } else if constexpr (std::is_integral_v<V>) {
    // Wide and narrow integers written with a fraction round to the nearest, halves to even.
    if constexpr (sizeof(V) == 8 || sizeof(V) == 2) {
      if (cell.find('.') != std::string_view::npos) {
        const auto d = engine::parseDouble(cell);
        if (!d || !std::isfinite(*d)) {
          Fail(error, Quoted(cell) + " is not a number (the decimal point is '.')");
          return false;
        }
        const double r = std::nearbyint(*d);
        // As doubles, a 64-bit maximum rounds up to 2^63 or 2^64, which is itself out of range.
        const double lo = static_cast<double>(std::numeric_limits<V>::min());
        const double hi = static_cast<double>(std::numeric_limits<V>::max());
        const bool inRange = r >= lo && (sizeof(V) == 8 ? r < hi : r <= hi);
        if (!inRange) {
          Fail(error, Quoted(cell) + " is out of range");
          return false;
        }
        out = static_cast<V>(r);
        return true;
      }
    }
    if (const auto v = engine::parseInt<V>(cell)) {
      out = *v;
      return true;
    }
    Fail(error, Quoted(cell) + " is not a whole number in range");
    return false;
  } else if constexpr (std::is_same_v<V, std::string>) {
    out = std::string(cell);
    return true;
  } else {
    static_assert(sizeof(V) == 0, "CSV fields are enumerations, numbers, bools, text or vectors of them");
    return false;
  }
}

template <CsvRecord T>
T CSVSerializer::DeserializeIdValue(std::string_view text, int idColumn, int valueColumn, CsvReport* report) {
  CsvParse parsed = ParseCSVWithLines(text, ',');
  if (report) {
    report->rowLines = parsed.rowLines;
    if (parsed.unclosedQuote) report->Add("a quoted cell never closes");
  }
  return CreateIdValue<T>(parsed.rows, idColumn, valueColumn, report);
}

template <CsvRecord T>
T CSVSerializer::DeserializeIdValue(const std::vector<Row>& rows, int idColumn, int valueColumn, CsvReport* report) {
  return CreateIdValue<T>(rows, idColumn, valueColumn, report);
}

template <CsvRecord T>
T CSVSerializer::CreateIdValue(const std::vector<Row>& rows, int idColumn, int valueColumn, CsvReport* report) {
  T record{};
  if (idColumn < 0 || valueColumn < 0) {
    if (report) report->Add("negative id or value column");
    return record;
  }
  const auto idCol = static_cast<std::size_t>(idColumn);
  const auto valueCol = static_cast<std::size_t>(valueColumn);
  std::unordered_map<std::string, std::size_t> rowOfId;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (idCol >= rows[r].size()) continue;
    const std::string_view id = engine::trimEnd(rows[r][idCol]);
    if (id.empty()) continue;
    if (!rowOfId.emplace(std::string(id), r).second && report) {
      report->Add(report->RowLabel(r) + ": id " + Quoted(id) + " repeats an earlier row");
    }
  }
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          const auto it = rowOfId.find(std::string(f.name));
          if (it == rowOfId.end()) {
            engine::log::info("Miss " + std::string(f.name));
            return;
          }
          const Row& cells = rows[it->second];
          if (valueCol >= cells.size()) return;
          std::string error;
          if (!SetValue(record.*(f.member), cells[valueCol], &error) && report) {
            report->Add(report->RowLabel(it->second) + ", column " + engine::formatInt(valueCol + 1) + " (" +
                        std::string(f.name) + "): " + error);
          }
        };
        (one(field), ...);
      },
      T::CsvFields());
  return record;
}

}  // namespace VelmoFramework
