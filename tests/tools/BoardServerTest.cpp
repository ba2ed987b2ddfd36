/*
 * Runs the game's leaderboard client over real loopback HTTP, first against the real board server
 * and then against peers that answer badly. Each fixture serves from a thread of its own while the
 * test thread polls the client as frames would, and the captured log shows what the client
 * reported. A server must be bound before a client is made, since its port goes into the client's
 * address, and must be stopped before its thread is joined. The last test covers reading the
 * settings file and needs no server.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/HttpLeaderboard.h"
#include "tools/board/BoardServer.h"
#include "tools/board/BoardStore.h"

using engine::BoardSettings;
using engine::HttpLeaderboard;
using engine::board::Row;
using namespace std::chrono_literals;

namespace engine::board {
// Rows read as text in a failure.
inline void PrintTo(const Row& r, std::ostream* os) { *os << '{' << r.playerName << ", " << r.score << '}'; }
} // namespace engine::board

namespace {

const std::string kKey = "test-key-0123456789abcdef";

// The process id keeps test programs running side by side apart, and removing the directory first
// clears what an earlier process with the same id may have left.
std::filesystem::path TempDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("ironhull-board-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Polls as the game's frames would, until `done` or a few seconds have passed.
bool PollUntil(HttpLeaderboard& client, const std::function<bool()>& done) {
    // A steady clock, so that a change of the system time can neither cut the wait short nor
    // stretch it.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        client.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}
// Polls until the client is idle, then once more. The comma expression makes the result true after
// that last Poll, so false means only that the wait ran out.
bool Settle(HttpLeaderboard& client) {
    return PollUntil(client, [&] { return !client.IsBusy(); }) && (client.Poll(), true);
}

// The read limit is below the total on purpose: a peer silent for 1500 ms breaks both, while one
// that sends a byte every 100 ms keeps within the 300 ms read limit and can only be stopped by the
// 800 ms total.
HttpLeaderboard::Limits ShortLimits() {
    HttpLeaderboard::Limits l;
    l.connectTimeout = 500ms;
    l.readTimeout = 300ms;
    l.totalTimeout = 800ms;
    return l;
}

// The real board server on 127.0.0.1 with a fresh database.
class BoardServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string error;
        ASSERT_TRUE(store.Open((dir / "scores.db").string(), error)) << error;
        server = std::make_unique<board::BoardServer>(store, kKey);
        // Port 0 lets the system pick a free port, so tests running at once do not collide.
        // Binding comes before the thread starts, so the port is known when Url() is first used.
        port = server->Bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->Serve(); });
        engine::Log::StartCapture();
    }
    void TearDown() override {
        engine::Log::StopCapture();
        // Serve() has to return before the join can finish, so Stop() comes first. Clients are
        // locals of the test body and are already gone by now.
        server->Stop();
        thread.join();
        std::filesystem::remove_all(dir);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Uses the server's own key unless a test passes another to be turned away.
    std::unique_ptr<HttpLeaderboard> Client(const std::string& key = kKey) {
        return std::make_unique<HttpLeaderboard>(BoardSettings{Url(), key});
    }
    std::vector<Row> ReadBack(HttpLeaderboard& client) {
        // Waits for the answer's text to arrive, not just for the client to fall idle; a board
        // with no rows still has text, so it ends the wait too.
        client.RequestBoard();
        EXPECT_TRUE(PollUntil(client, [&] { return !client.ReceivedText().empty(); }));
        return client.RowsHighToLow();
    }

    std::filesystem::path dir;
    // Declared before the server that is built on it, so it is destroyed after the server.
    board::BoardStore store;
    std::unique_ptr<board::BoardServer> server;
    std::thread thread;
    int port = 0;
};

TEST_F(BoardServerTest, ScoresGoUpAndComeBackBestFirstWithOneRowPerName) {
    auto client = Client();
    // Multi-byte UTF-8 mixed with ASCII, to show that such a name comes back byte for byte.
    const std::string eighteen = "\xC3\x89lise-\xC3\xB1\xC3\xB8\xC3\xAB-\xF0\x9F\x9A\x80\xE6\xBC\xA2\xE5\xAD\x97xyz!";
    ASSERT_TRUE(engine::board::IsValidName(eighteen));
    // These characters have a meaning in form bodies, JSON or HTML, so the name returns whole only
    // if each step encodes and decodes it properly.
    const std::string tricky = "&=/%\"'<b>x</b>";
    client->Add("Ada", 120);
    client->Add("Bob", 300);
    client->Add("Ada", 90);  // lower: the best stays
    client->Add("Bob", 310); // higher: replaces
    client->Add(eighteen, 5);
    client->Add(tricky, 200);
    ASSERT_TRUE(Settle(*client));
    // Ada keeps 120 because 90 is lower, and Bob moves from 300 to 310. Five scores under other
    // names or repeats thus end as one row per name, highest first.
    EXPECT_EQ(ReadBack(*client), (std::vector<Row>{{"Bob", 310}, {tricky, 200}, {"Ada", 120}, {eighteen, 5}}));
    EXPECT_EQ(engine::Log::Captured(false), std::vector<std::string>{});
}

TEST_F(BoardServerTest, AWrongKeyOrAMalformedFieldIsRefusedAndNothingIsStored) {
    auto wrong = Client("not-the-key-at-all-0000");
    wrong->Add("Mallory", 999);
    ASSERT_TRUE(Settle(*wrong));
    // The whole captured log is compared, so the refusal must be reported exactly once and with
    // nothing beside it.
    EXPECT_EQ(engine::Log::Captured(false), std::vector<std::string>{"leaderboard: sending the score failed: HTTP 401"});

    // A plain HTTP client, so that bodies can be sent exactly as written here without passing
    // through HttpLeaderboard.
    httplib::Client raw("127.0.0.1", port);
    const httplib::Headers auth{{"Authorization", "Bearer " + kKey}};
    struct Case {
        std::string body;
        int status;
    };
    // Each body breaks one rule: a name of 19 letters, an empty name, an encoded line break, a
    // negative score, a score one above the largest 32-bit int (2147483647), a missing score and a
    // repeated name in either position. The 5000-letter body gets 413, for its size, instead of
    // 400.
    const Case cases[] = {
        {"name=" + std::string(19, 'x') + "&score=1", 400},
        {"name=&score=1", 400},
        {"name=a%0Ab&score=1", 400},
        {"name=ok&score=-4", 400},
        {"name=ok&score=2147483648", 400},
        {"name=ok", 400},
        {"name=ok&name=twice&score=1", 400},
        {"name=ok&score=1&name=twice", 400},
        {"name=" + std::string(5000, 'x') + "&score=1", 413},
    };
    for (const Case& c : cases) {
        httplib::Result r = raw.Post("/scores", auth, c.body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(r) << c.body.substr(0, 40);
        EXPECT_EQ(r->status, c.status) << c.body.substr(0, 40);
    }
    // The body is a valid one, so the 401 can only come from the missing Authorization header.
    httplib::Result noKey = raw.Post("/scores", "name=ok&score=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(noKey);
    EXPECT_EQ(noKey->status, 401);
    // Asks the store directly, which covers every refused post above, the one with the wrong key
    // included.
    EXPECT_TRUE(store.Top(100).empty());

    // Sent without the key: reading the board is open, only posting needs it. An empty board is
    // still a complete JSON object.
    httplib::Result list = raw.Get("/scores?limit=100");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(list->body, R"({"scores":[]})");
    EXPECT_EQ(raw.Get("/scores?limit=zero")->status, 400);
}

// A loopback peer that misbehaves in one of the ways a real network or a hostile server can.
class HostilePeerTest : public ::testing::Test {
protected:
    // Tests of a peer that takes too long use the short limits; the others the game's own, so that a
    // loaded machine cannot turn a slow answer into a failure.
    void Start(const std::function<void(httplib::Server&)>& routes, HttpLeaderboard::Limits limits = {}) {
        // The routes are set before the peer listens, so no request can arrive ahead of its
        // handler.
        routes(peer);
        port = peer.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { peer.listen_after_bind(); });
        engine::Log::StartCapture();
        client = std::make_unique<HttpLeaderboard>(BoardSettings{"http://127.0.0.1:" + std::to_string(port), kKey},
                                                   limits);
    }
    void TearDown() override {
        // The client goes first, while the peer it may be talking to still exists. The joinable
        // check below covers a Start that failed before it made the thread.
        client.reset();
        engine::Log::StopCapture();
        peer.stop();
        if (thread.joinable()) thread.join();
    }
    // Asks for the board; the call returns while the request is still out, as a frame must.
    void Request() {
        client->RequestBoard();
        EXPECT_TRUE(client->IsBusy()) << "the request runs off the frame";
        EXPECT_TRUE(client->ReceivedText().empty());
        ASSERT_TRUE(Settle(*client));
    }
    std::string LastLog() const {
        const auto lines = engine::Log::Captured();
        return lines.empty() ? "" : lines.back();
    }

    httplib::Server peer;
    std::thread thread;
    int port = 0;
    std::unique_ptr<HttpLeaderboard> client;
};

TEST_F(HostilePeerTest, ASilentPeerIsGivenUpOnAndTheBoardStaysUnanswered) {
    Start([](httplib::Server& s) {
        s.Get("/scores", [](const httplib::Request&, httplib::Response& res) {
            // Longer than both the 300 ms read limit and the 800 ms total, so the answer always
            // comes too late.
            std::this_thread::sleep_for(1500ms);
            res.set_content("{}", "application/json");
        });
    }, ShortLimits());
    Request();
    EXPECT_TRUE(client->ReceivedText().empty());
    EXPECT_NE(LastLog().find("leaderboard: reading the board failed"), std::string::npos) << LastLog();
}

TEST_F(HostilePeerTest, APeerThatDripsItsAnswerIsCutOffAtTheDeadline) {
    Start([](httplib::Server& s) {
        s.Get("/scores", [](const httplib::Request&, httplib::Response& res) {
            // The provider never signals that it is done, so the answer has no end and only the
            // total limit can stop the client.
            res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(100ms); // each byte well within the read timeout
                return sink.write("{", 1);
            });
        });
    }, ShortLimits());
    Request();
    EXPECT_TRUE(client->ReceivedText().empty());
    EXPECT_EQ(LastLog(), "leaderboard: reading the board failed: no complete answer in time");
}

TEST_F(HostilePeerTest, AnErrorStatusIsLoggedAndNotShownAsABoard) {
    Start([](httplib::Server& s) {
        s.Get("/scores", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            // The body is a well-formed board, so nothing but the status can keep it from being
            // shown.
            res.set_content(R"({"scores": [{"name": "x", "score": 1}]})", "application/json");
        });
    });
    Request();
    EXPECT_TRUE(client->ReceivedText().empty());
    EXPECT_EQ(LastLog(), "leaderboard: reading the board failed: HTTP 500");
}

TEST_F(HostilePeerTest, AnAnswerThatIsNotTheBoardEndsTheWaitWithNoRows) {
    Start([](httplib::Server& s) {
        s.Get("/scores", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>surprise</html>", "text/html");
        });
    });
    Request();
    // Text with no rows tells an answer that made no sense apart from no answer at all, which
    // leaves the text empty.
    EXPECT_FALSE(client->ReceivedText().empty());
    EXPECT_TRUE(client->RowsHighToLow().empty());
}

TEST_F(HostilePeerTest, TenThousandRowsGiveTheFirstHundred) {
    Start([](httplib::Server& s) {
        s.Get("/scores", [](const httplib::Request&, httplib::Response& res) {
            std::vector<Row> rows;
            // Scores fall from 10000 to 1, so the rows are already in order and p0 must lead the
            // hundred that are kept.
            for (int i = 0; i < 10000; ++i) rows.push_back({"p" + std::to_string(i), 10000 - i});
            res.set_content(engine::board::BoardJson(rows), "application/json");
        });
    });
    Request();
    const std::vector<Row> rows = client->RowsHighToLow();
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front(), (Row{"p0", 10000}));
}

TEST_F(HostilePeerTest, AHugeAnswerIsRefusedAtTheCap) {
    Start([](httplib::Server& s) {
        s.Get("/scores", [](const httplib::Request&, httplib::Response& res) {
            // Static because the provider below is called after this handler has returned; it can
            // also be used there without a capture.
            static const std::string block(1 << 16, ' ');
            // Announces 100 MiB, a hundred times the 1048576-byte cap, and hands it out in pieces
            // of at most 64 KiB.
            res.set_content_provider(size_t{100} << 20, "application/json",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         (void)offset;
                                         return sink.write(block.data(), std::min(length, block.size()));
                                     });
        });
    });
    Request();
    EXPECT_TRUE(client->ReceivedText().empty());
    EXPECT_NE(LastLog().find("larger than 1048576 bytes"), std::string::npos) << LastLog();
}

TEST(BoardSettingsTest, TheSettingsFileIsReadWithClearMessagesAndNeverQuotesTheKey) {
    const std::filesystem::path dir = TempDir("settings");
    // Overwrites the same file on each call and returns its path, ready to pass to Read.
    const auto write = [&](const std::string& text) {
        std::ofstream(dir / "leaderboard.json") << text;
        return (dir / "leaderboard.json").string();
    };
    std::string error;
    EXPECT_EQ(BoardSettings::Read((dir / "absent.json").string(), error), std::nullopt);
    EXPECT_EQ(error, "") << "no file is not an error: the game plays offline";

    struct Case {
        std::string text;
        std::string expect;
    };
    // The last case is otherwise complete, so it is refused for plain http to a host that is not
    // loopback.
    const Case cases[] = {
        {"{not json", "not a JSON object"},
        {R"({"url": "https://b.example.org"})", "needs the text fields"},
        {R"({"url": "https://b.example.org", "key": ""})", "needs the text fields"},
        {R"({"url": "http://b.example.org", "key": "s3cret-value"})", "plain http is only accepted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoardSettings::Read(write(c.text), error), std::nullopt) << c.text;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // Only the last case holds this key, so that is where the check has something to find.
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    const std::optional<BoardSettings> good =
        BoardSettings::Read(write(R"({"url": "https://b.example.org/api", "key": "k"})"), error);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->url, "https://b.example.org/api");
    EXPECT_EQ(good->key, "k");
    std::filesystem::remove_all(dir);
}

} // namespace
