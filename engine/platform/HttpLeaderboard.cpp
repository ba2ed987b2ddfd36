/*
 * Fetches the board and sends scores on one worker thread, so the calling thread does not wait for
 * the network. RequestBoard and Add queue jobs, Work takes them in order, and Run performs each
 * with its own client. Results and log lines wait under the mutex until Poll collects them, so
 * Poll must be called regularly. The mutex also guards the queue, the flags and the pointer to the
 * running client.
 */
#include "engine/platform/HttpLeaderboard.h"

#include <httplib.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// Splits a duration into the seconds and microseconds the client's setters take: 1500 ms becomes 1
// and 500000.
template <class Duration>
void SetTimeout(httplib::Client& client, void (httplib::Client::*set)(time_t, time_t), Duration d) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    (client.*set)(static_cast<time_t>(us / 1000000), static_cast<time_t>(us % 1000000));
}

} // namespace

HttpLeaderboard::HttpLeaderboard(BoardSettings s) : HttpLeaderboard(std::move(s), Limits{}) {}

HttpLeaderboard::HttpLeaderboard(BoardSettings s, Limits l) : settings(std::move(s)), limits(l) {
    const size_t hostStart = settings.url.find("://") + 3;
    const size_t pathStart = settings.url.find('/', hostStart);
    origin = settings.url.substr(0, pathStart);
    if (pathStart != std::string::npos) basePath = settings.url.substr(pathStart);
    while (!basePath.empty() && basePath.back() == '/') basePath.pop_back();
    // Started last, since the worker reads origin and basePath without the lock.
    worker = std::thread([this] { Work(); });
}

HttpLeaderboard::~HttpLeaderboard() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
        // Interrupts a running request so that join need not wait out its timeouts. A job that has
        // not yet set current sees stopping in Run instead. Scores still queued are dropped.
        if (current) current->stop();
    }
    wake.notify_all();
    worker.join();
}

void HttpLeaderboard::RequestBoard() {
    // Cleared without the lock, so this must run on the same thread as Poll.
    received.clear();
    {
        std::lock_guard lock(mutex);
        // Discards an answer not yet collected, so that Poll does not deliver it for this request.
        answer.reset();
        // One fetch in the queue is enough: every answer replaces the last.
        for (const Job& j : jobs)
            if (!j.isAdd) return;
        // A fetch already running has left the queue, so it does not prevent this new one.
        jobs.push_back(Job{});
    }
    wake.notify_one();
}

void HttpLeaderboard::Add(const std::string& name, int score) {
    // No upper check is needed, because an int cannot exceed kMaxScore.
    if (!board::IsValidName(name) || score < 0) {
        Log::Write("leaderboard: the board takes names of 1 to 18 characters without control characters; not sent");
        return;
    }
    {
        std::lock_guard lock(mutex);
        jobs.push_back(Job{true, name, score});
    }
    wake.notify_one();
}

void HttpLeaderboard::Poll() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex);
        // The read timeout limits a single wait, not the whole exchange. For a score being sent,
        // this is the only check of the total time.
        if (current && Clock::now() - currentStarted > limits.totalTimeout) current->stop();
        if (answer) {
            received = std::move(*answer);
            answer.reset();
        }
        // Taken out under the lock but written after it, so logging does not hold up the worker.
        lines.swap(logLines);
    }
    for (const std::string& line : lines) Log::Write(line);
}

bool HttpLeaderboard::IsBusy() {
    std::lock_guard lock(mutex);
    return running || !jobs.empty();
}

void HttpLeaderboard::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // The condition covers spurious wake-ups and a notify that came before the wait began.
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            job = std::move(jobs.front());
            jobs.pop_front();
            // Set under the same lock as the pop, so IsBusy cannot see an empty queue with the job
            // not yet marked running.
            running = true;
        }
        Run(job);
        std::lock_guard lock(mutex);
        // Run has stored its answer by now, so Poll may deliver it while IsBusy is still true.
        running = false;
    }
}

void HttpLeaderboard::Run(const Job& job) {
    httplib::Client client(origin);
    client.enable_server_certificate_verification(true);
    SetTimeout(client, &httplib::Client::set_connection_timeout, limits.connectTimeout);
    SetTimeout(client, &httplib::Client::set_read_timeout, limits.readTimeout);
    SetTimeout(client, &httplib::Client::set_write_timeout, limits.readTimeout);
    client.set_keep_alive(false);
    const Clock::time_point started = Clock::now();
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        // The client lives on this stack frame; others may use the pointer only while holding the
        // mutex.
        current = &client;
        currentStarted = started;
    }
    auto overdue = [&] { return Clock::now() - started > limits.totalTimeout; };

    std::string line;
    if (!job.isAdd) {
        std::string body;
        bool tooLarge = false;
        int status = 0;
        httplib::Result result = client.Get(
            basePath + "/scores?limit=" + std::to_string(board::kMaxRows), httplib::Headers{},
            [&](const httplib::Response& response) {
                // Kept separately because returning false cancels the request, and a cancelled
                // result carries no response to read the status from.
                status = response.status;
                return status == 200 && !overdue();
            },
            [&](const char* data, size_t length) {
                // Checked before appending, so body never grows beyond the limit.
                if (body.size() + length > limits.maxBodyBytes) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return !overdue();
            });
        if (result && status == 200 && !overdue()) {
            std::lock_guard lock(mutex);
            // An empty body still has to end the screen's wait: it is a board without rows.
            answer = body.empty() ? board::BoardJson({}) : std::move(body);
        } else if (tooLarge) {
            line = "leaderboard: the board's answer is larger than " + std::to_string(limits.maxBodyBytes) + " bytes; ignored";
        } else if (status != 0 && status != 200) {
            line = "leaderboard: reading the board failed: HTTP " + std::to_string(status);
        } else {
            line = "leaderboard: reading the board failed: " +
                   (overdue() ? std::string("no complete answer in time") : httplib::to_string(result.error()));
        }
    } else {
        // Only sending a score carries the key; the fetch above goes without it.
        const httplib::Headers headers{{"Authorization", "Bearer " + settings.key}};
        httplib::Result result = client.Post(basePath + "/scores", headers, board::ScoreForm(job.name, job.score),
                                             "application/x-www-form-urlencoded");
        // An empty result means no response arrived; the next branch handles a server that
        // answered with a refusal.
        if (!result) {
            line = "leaderboard: sending the score failed: " + httplib::to_string(result.error());
        } else if (result->status != 201) {
            line = "leaderboard: sending the score failed: HTTP " + std::to_string(result->status);
        }
    }
    std::lock_guard lock(mutex);
    // Must happen before client is destroyed on return, or Poll and the destructor could call stop
    // on a dead object.
    current = nullptr;
    if (!line.empty()) logLines.push_back(std::move(line));
}

} // namespace engine
