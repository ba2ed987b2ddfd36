// ironhull-board: the online leaderboard the game's client talks to.
//   ironhull-board --host 127.0.0.1 --port 8080 --db scores.db --key-file board.key
// The add-only key comes from --key-file or, failing that, from IRONHULL_BOARD_KEY; there is no
// default key.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <pthread.h>

#include "tools/board/BoardServer.h"
#include "tools/board/BoardStore.h"

namespace {

int Usage(const char* why) {
    std::fprintf(stderr,
                 "ironhull-board: %s\n"
                 "usage: ironhull-board --host ADDR --port N --db FILE [--key-file FILE]\n"
                 "       (the key comes from --key-file, or else from IRONHULL_BOARD_KEY)\n",
                 why);
    return 2;
}

bool ReadKey(const std::string& path, std::string& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    key = text.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string host, db, keyFile;
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage(("missing a value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--host") {
            host = value;
        } else if (arg == "--port") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (!end || *end || n < 0 || n > 65535) return Usage("--port takes a number from 0 to 65535");
            port = static_cast<int>(n);
        } else if (arg == "--db") {
            db = value;
        } else if (arg == "--key-file") {
            keyFile = value;
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (host.empty() || port < 0 || db.empty()) return Usage("--host, --port and --db are required");

    std::string key;
    if (!keyFile.empty()) {
        if (!ReadKey(keyFile, key)) return Usage(("cannot read the key file " + keyFile).c_str());
    } else if (const char* env = std::getenv("IRONHULL_BOARD_KEY")) {
        key = env;
    }
    if (key.size() < 16) return Usage("the key must be at least 16 characters (give it with --key-file or IRONHULL_BOARD_KEY)");

    board::BoardStore store;
    std::string error;
    if (!store.Open(db, error)) return Usage(("cannot use the database: " + error).c_str());

    // Stop cleanly on INT and TERM: the signals are taken by a thread of their own, never by a
    // handler that would have to stop the server from inside a signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    board::BoardServer server(store, key);
    const int bound = server.Bind(host, port);
    if (bound < 0) return Usage(("cannot listen on " + host + ":" + std::to_string(port)).c_str());
    std::printf("ironhull-board: listening on %s:%d\n", host.c_str(), bound);
    std::fflush(stdout);

    std::atomic<bool> signalled{false};
    std::thread waiter([&] {
        int received = 0;
        sigwait(&signals, &received);
        signalled = true;
        server.Stop();
    });
    const bool served = server.Serve();
    // Serve can also end on its own (a failed accept); wake the waiter so that it can be joined.
    if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return served ? 0 : 1;
}
