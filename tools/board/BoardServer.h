#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace board {

class BoardStore;

// The board's HTTP side: GET /scores?limit=N and POST /scores (bearer key, form body), as the
// game's client speaks them.
class BoardServer {
public:
    static constexpr size_t kMaxRequestBytes = 4096;
    static constexpr int kMaxLimit = 1000;

    BoardServer(BoardStore& store, std::string key);
    ~BoardServer();

    // Binds to the address; port 0 picks a free one. Returns the port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop (blocking).
    bool Serve();
    void Stop();

private:
    BoardStore& store;
    std::string key;
    std::unique_ptr<httplib::Server> server;
};

// Whether `header` is "Bearer <key>"; compares in time independent of where they differ.
bool IsAuthorized(const std::string& header, const std::string& key);

} // namespace board
