// Any bytes through the CSV reader: no crash, no sanitizer report, and the invariants below.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.hpp"
#include "framework/CSVSerializer.hpp"
#include "framework/GameDataMgr.hpp"

using namespace VelmoFramework;

namespace {
// The check ends in abort rather than assert, so it still fires in builds where NDEBUG removes
// asserts.
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser runs on the first input alone, although the fuzzer calls this function
  // many times in one process.
  static const bool quiet = [] {
    engine::log::setConsoleLevel(engine::log::Level::Error);
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const CsvParse parsed = CSVSerializer::ParseCSVWithLines(text);
  Check(parsed.rows == CSVSerializer::ParseCSV(text));
  Check(parsed.rowLines.size() == parsed.rows.size());
  // Line numbers count from 1 and may repeat but not go down from one row to the next.
  int previous = 1;
  for (std::size_t r = 0; r < parsed.rows.size(); ++r) {
    Check(!parsed.rows[r].empty());  // empty rows are never kept
    Check(parsed.rowLines[r] >= previous);
    previous = parsed.rowLines[r];
  }

  CsvReport report{"fuzz"};
  const auto items = CSVSerializer::Deserialize<DataWeapon>(text, &report);
  // The first row is the header, so three rows must give two items. The empty case is separate
  // because 0 - 1 would wrap around in size_t.
  Check(items.size() == (parsed.rows.empty() ? 0 : parsed.rows.size() - 1));
  (void)CSVSerializer::Deserialize<DataAction>(parsed.rows, &report);
  (void)CSVSerializer::Deserialize<DataCharacter>(parsed.rows, &report);
  (void)CSVSerializer::CreateIdValue<DataCharacter>(parsed.rows, 0, 1, &report);
  (void)CSVSerializer::ParseCSV(text, ';');
  return 0;
}
