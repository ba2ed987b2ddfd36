/*
 * Keeps the leaderboard in one SQLite connection. Open makes the connection and the table; until
 * it succeeds, Add reports failure and Top returns no rows. Each of the three holds the same mutex
 * for its whole run, so threads take turns on the connection. Ties are split by a rising number
 * that Add stores with each improved score and Top sorts by.
 */
#include "tools/board/BoardStore.h"

#include <sqlite3.h>

namespace board {

BoardStore::~BoardStore() {
    if (db) sqlite3_close(db);
}

bool BoardStore::Open(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex);
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails. Its error text must be read
        // before the close, and db reset so that the destructor does not close it again.
        error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        if (db) sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // Set before the schema runs, so that a lock held by another connection can be waited out
    // there too, for up to 2 seconds.
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    const char* schema = "PRAGMA journal_mode=WAL;"
                         "CREATE TABLE IF NOT EXISTS scores ("
                         "  name TEXT PRIMARY KEY NOT NULL,"
                         "  score INTEGER NOT NULL,"
                         "  updated INTEGER NOT NULL DEFAULT 0);";
    if (sqlite3_exec(db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = path + ": " + (message ? message : "cannot create the table");
        sqlite3_free(message);
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    return true;
}

// With A at 50 (updated 1) and B at 70 (updated 2), a 70 for A is stored with updated 3 and ranks
// below B. A later 60 or 70 for A fails the WHERE and leaves the row as it is.
bool BoardStore::Add(const std::string& name, int score) {
    std::lock_guard lock(mutex);
    if (!db) return false;
    // "updated" orders equal scores by who reached them first; it changes only when the best does.
    static constexpr const char* kSql =
        "INSERT INTO scores (name, score, updated) VALUES (?1, ?2, (SELECT COALESCE(MAX(updated), 0) + 1 FROM scores)) "
        "ON CONFLICT(name) DO UPDATE SET score = excluded.score, updated = excluded.updated "
        "WHERE excluded.score > scores.score;";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kSql, -1, &statement, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, score);
    // A skipped update also ends in SQLITE_DONE, so true does not mean a new best.
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
}

std::vector<engine::board::Row> BoardStore::Top(int limit) {
    std::vector<engine::board::Row> rows;
    std::lock_guard lock(mutex);
    if (!db) return rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, score FROM scores ORDER BY score DESC, updated ASC LIMIT ?1;", -1,
                           &statement, nullptr) != SQLITE_OK)
        return rows;
    sqlite3_bind_int(statement, 1, limit);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The text is fetched before its length, so that the byte count belongs to the UTF-8 form
        // just returned.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const int bytes = sqlite3_column_bytes(statement, 0);
        rows.push_back(engine::board::Row{std::string(text ? text : "", static_cast<size_t>(bytes)),
                                          sqlite3_column_int(statement, 1)});
    }
    sqlite3_finalize(statement);
    return rows;
}

} // namespace board
