/*
 * Answers leaderboard requests over HTTP from a BoardStore. The constructor registers the two
 * handlers, Bind then claims a port, and Serve blocks until another thread calls Stop or listening
 * fails. A post is checked in stages (key, form, name, score) and the first failure sends its own
 * error reply, so the store is reached only after all four pass. The store is held by reference
 * and must outlive the server.
 */
#include "tools/board/BoardServer.h"

#include <httplib.h>

#include "engine/platform/BoardProtocol.h"
#include "tools/board/BoardStore.h"

namespace board {

namespace {

// The message goes into the JSON unescaped, so callers must pass text free of quotes, backslashes
// and control characters.
void Reply(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content("{\"error\": \"" + message + "\"}", "application/json");
}

// The form fields of a body, or false when one is repeated or broken.
bool ReadForm(const std::string& body, std::string& name, std::string& score) {
    bool hasName = false, hasScore = false;
    size_t start = 0;
    // The <= lets an empty last piece be looked at: an empty body, or one ending in &, has no =
    // there and is rejected.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string_view pair(body.data() + start, end - start);
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return false;
        // Decoded before the field name is looked at, so a broken value fails the form even under
        // an unknown name, which is otherwise ignored.
        const std::optional<std::string> value = engine::board::FormDecode(pair.substr(eq + 1));
        if (!value) return false;
        const std::string_view field = pair.substr(0, eq);
        if (field == "name") {
            if (hasName) return false;
            name = *value, hasName = true;
        } else if (field == "score") {
            if (hasScore) return false;
            score = *value, hasScore = true;
        }
        start = end + 1;
    }
    return hasName && hasScore;
}

} // namespace

bool IsAuthorized(const std::string& header, const std::string& key) {
    static const std::string kPrefix = "Bearer ";
    // An empty key matches no header. The exact length check also keeps the loop's index inside
    // the header.
    if (key.empty() || header.size() != kPrefix.size() + key.size() || header.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    // Differences are gathered with OR and no early exit, so the loop runs over the whole key
    // wherever a mismatch lies.
    unsigned char diff = 0;
    for (size_t i = 0; i < key.size(); ++i)
        diff |= static_cast<unsigned char>(header[kPrefix.size() + i] ^ key[i]);
    return diff == 0;
}

BoardServer::BoardServer(BoardStore& s, std::string k)
    : store(s), key(std::move(k)), server(std::make_unique<httplib::Server>()) {
    server->set_payload_max_length(kMaxRequestBytes);
    server->set_read_timeout(5, 0);
    server->set_write_timeout(5, 0);

    server->Get("/scores", [this](const httplib::Request& req, httplib::Response& res) {
        int limit = static_cast<int>(engine::board::kMaxRows);
        if (req.has_param("limit")) {
            const std::optional<int> asked = engine::board::ParseScore(req.get_param_value("limit"));
            if (!asked || *asked < 1) return Reply(res, 400, "limit must be a whole number from 1");
            // A larger request is cut rather than refused: 5000 becomes 1000, while 0 was turned
            // down above.
            limit = std::min(*asked, kMaxLimit);
        }
        res.status = 200;
        res.set_content(engine::board::BoardJson(store.Top(limit)), "application/json");
    });

    server->Post("/scores", [this](const httplib::Request& req, httplib::Response& res) {
        if (!IsAuthorized(req.get_header_value("Authorization"), key)) return Reply(res, 401, "wrong key");
        std::string name, scoreText;
        if (!ReadForm(req.body, name, scoreText)) return Reply(res, 400, "the body must be name=...&score=...");
        if (!engine::board::IsValidName(name))
            return Reply(res, 400, "a name is 1 to 18 characters without control characters");
        const std::optional<int> score = engine::board::ParseScore(scoreText);
        if (!score) return Reply(res, 400, "a score is a whole number from 0 to 2147483647");
        if (!store.Add(name, *score)) return Reply(res, 500, "the score could not be stored");
        res.status = 201;
        res.set_content("{}", "application/json");
    });
}

// Defined here because unique_ptr needs the complete httplib::Server to delete it, and the header
// only forward-declares that type.
BoardServer::~BoardServer() = default;

int BoardServer::Bind(const std::string& host, int port) {
    // With port 0 the port is known only from the result, so callers must use the return value,
    // not what they passed.
    if (port == 0) return server->bind_to_any_port(host);
    return server->bind_to_port(host, port) ? port : -1;
}

bool BoardServer::Serve() { return server->listen_after_bind(); }

void BoardServer::Stop() { server->stop(); }

} // namespace board
