#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Leaderboard.h"

namespace httplib {
class Client;
}

namespace engine {

// The board over HTTP(S). One worker thread runs the requests in order, so the frame never waits
// on the network; every limit below holds against a peer that is slow, silent or hostile.
class HttpLeaderboard : public Leaderboard {
public:
    struct Limits {
        std::chrono::milliseconds connectTimeout{3000};
        // Per read: a peer that stops sending is given up on after this.
        std::chrono::milliseconds readTimeout{5000};
        // The whole exchange: a peer that drips bytes just fast enough to beat the read timeout
        // is cut off here.
        std::chrono::milliseconds totalTimeout{10000};
        size_t maxBodyBytes = size_t{1} << 20;
    };

    explicit HttpLeaderboard(BoardSettings settings);
    HttpLeaderboard(BoardSettings settings, Limits limits);
    // Cuts any exchange in progress and waits for the worker.
    ~HttpLeaderboard() override;

    void RequestBoard() override;
    void Add(const std::string& name, int score) override;
    void Poll() override;

    // For tests: true while a request is queued or running.
    bool IsBusy();

private:
    struct Job {
        bool isAdd = false;
        std::string name;
        int score = 0;
    };
    void Work();
    void Run(const Job& job);

    BoardSettings settings;
    Limits limits;
    std::string origin;   // scheme://host:port
    std::string basePath; // "" or "/base"

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    bool running = false;
    // The exchange in progress, so that its deadline can be enforced from outside.
    httplib::Client* current = nullptr;
    std::chrono::steady_clock::time_point currentStarted;
    // Handed over to the main thread by Poll.
    std::optional<std::string> answer;
    std::vector<std::string> logLines;

    std::thread worker;
};

} // namespace engine
