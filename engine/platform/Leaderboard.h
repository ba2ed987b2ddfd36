#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/BoardProtocol.h"

namespace engine {

// Where the online board lives and the key that lets this game add to it. Read from the player's
// settings file, never from the game's own data: the key can only add scores, but it is still not
// something to ship inside the repository.
struct BoardSettings {
    // http(s)://host[:port][/base]; plain http only for a loopback host.
    std::string url;
    std::string key;

    // $XDG_CONFIG_HOME/ironhull/leaderboard.json, else ~/.config/ironhull/leaderboard.json.
    static std::string DefaultPath();
    // nullopt with `error` set when the file is absent ("" then) or not usable (a message).
    static std::optional<BoardSettings> Read(const std::string& path, std::string& error);
    // The address checks on their own: scheme, host, loopback for plain http.
    static bool IsAcceptableUrl(const std::string& url, std::string& error);
};

// The online leaderboard as the game's screens see it. Requests run off the frame; answers reach
// the game on the main thread when Poll is called (the client's component does so every frame).
class Leaderboard {
public:
    virtual ~Leaderboard() = default;

    // Empties the received text and fetches the board in the background.
    virtual void RequestBoard() = 0;
    // Sends the pair; no result is awaited. A name or score the board would refuse is not sent.
    virtual void Add(const std::string& name, int score) = 0;
    // Takes finished answers (main thread only).
    virtual void Poll() {}

    // The last board answer as it arrived; empty until it has.
    const std::string& ReceivedText() const { return received; }
    // That answer as rows, best first, at most 100, malformed rows skipped.
    std::vector<board::Row> RowsHighToLow() const { return board::ParseBoard(received); }

    // The service for this run: the factory a test installed, else (on the platform) the board of the
    // settings file, else one that reads as an empty board and refuses to send.
    static std::unique_ptr<Leaderboard> Create();
    // Until the application calls this, and again after every test reset, Create gives the offline
    // board, so no test reaches a board configured on the developer's machine.
    static void UsePlatform();
    static void SetFactory(std::function<std::unique_ptr<Leaderboard>()> factory);
    static void Reset();

protected:
    std::string received;
};

// Without a configured board the screens still work: the board reads as empty, and a submission
// is refused with one log line.
class OfflineLeaderboard : public Leaderboard {
public:
    void RequestBoard() override;
    void Add(const std::string& name, int score) override;
};

// For tests: canned answers and a record of what was sent.
class FakeLeaderboard : public Leaderboard {
public:
    // What RequestBoard answers with at the next Poll; empty means no answer (a silent service).
    std::string cannedText;
    std::vector<board::Row> added;
    int requests = 0;

    void RequestBoard() override;
    void Add(const std::string& name, int score) override;
    void Poll() override;

private:
    bool answerDue = false;
};

} // namespace engine
