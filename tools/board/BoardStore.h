#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/BoardProtocol.h"

struct sqlite3;

namespace board {

// The scores, one row per name keeping its best, in an SQLite file. Every statement is prepared
// with bound values, so a name is only ever data. Safe to call from the server's worker threads.
class BoardStore {
public:
    BoardStore() = default;
    ~BoardStore();
    BoardStore(const BoardStore&) = delete;
    BoardStore& operator=(const BoardStore&) = delete;

    // Opens (or creates) the file; false with `error` set when it cannot be used.
    bool Open(const std::string& path, std::string& error);
    // Keeps the higher of the stored and the given score; false on a storage failure.
    bool Add(const std::string& name, int score);
    // Best first; ties by the earlier arrival.
    std::vector<engine::board::Row> Top(int limit);

private:
    sqlite3* db = nullptr;
    std::mutex mutex;
};

} // namespace board
