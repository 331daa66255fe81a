/*
 * Connects an Engine to an indexer served on loopback and repeats a search until it has enough
 * rows. Both waits go through Engine, so idle passes continue meanwhile.
 */
#include "FolderIndexer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace enginetest {

QVSourceRef ConnectIndex(Engine& engine, uint16_t port) {
  QVAddSource(engine.center, "127.0.0.1", port, false, true, nullptr);
  QVSourceRef index = nullptr;
  engine.WaitForEvent(
      [&](const SourceEvent& e) {
        // The server raises events too; only an index that is already available ends the wait.
        if (e.kind == kQVSourceKindIndex && e.availability == kQVAvailabilityAvailable)
          index = e.source;
        return index != nullptr;
      },
      30);
  return index;
}

SearchCounts Counts(QVSearchRef search) {
  SearchCounts c;
  const char* name = "";
  QVCountMatches(search, &c.listed, &c.further, &c.upTo, &c.outside, &c.ranked, &c.excerpts,
                 &c.attributes, &c.finished, &c.status, &name);
  // A null name becomes an empty string, as std::string cannot be assigned from null.
  c.indexName = name ? name : "";
  return c;
}

bool RunUntil(Engine& engine, QVSearchRef search, const std::vector<QVSourceRef>& sources,
              const char* text, int32_t atLeast, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The deadline is checked only between rounds, so a round begun just before it can overrun by
  // its own 10-second wait.
  while (std::chrono::steady_clock::now() < end) {
    QVResetSearch(search);
    for (QVSourceRef s : sources) QVSearchAddSource(search, s);
    QVSetSimpleSearchString(search, text, 0xFFFF);
    QVPerformSearch(search, false, 1000, 0.0);
    engine.WaitFor([&] { return Counts(search).finished == 1; }, 10);
    const SearchCounts c = Counts(search);
    if (c.finished == 1 && c.listed >= atLeast) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const SearchCounts c = Counts(search);
  std::string states;
  for (QVSourceRef s : sources) {
    const QVSourceInfos infos = engine.Infos(s);
    states += " [files " + std::to_string(infos.indexedFileCount) + " availability " +
              std::to_string(infos.availability) + "]";
  }
  // Marks the test failed without stopping it, so callers must still check the false result. The
  // file counts help tell an unfinished index from a failing search.
  ADD_FAILURE() << "listed " << c.listed << " finished " << int(c.finished) << " status "
                << c.status << states;
  return false;
}

}  // namespace enginetest
