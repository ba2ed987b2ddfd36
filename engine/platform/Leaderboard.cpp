/*
 * Chooses the leaderboard service for a run and holds the two boards that need no network. Create
 * asks an installed factory first, then the settings file if the platform was enabled, and
 * otherwise falls back to the offline board. Settings pass the JSON and address checks before an
 * HTTP board is built from them. The factory and the platform flag are process-wide, and a statics
 * reset puts both back to their defaults.
 */
#include "engine/platform/Leaderboard.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/platform/HttpLeaderboard.h"

namespace engine {

namespace {

// A function-local static exists from its first use, so code that runs during static
// initialisation can already reach it.
std::function<std::unique_ptr<Leaderboard>()>& Factory() {
    static std::function<std::unique_ptr<Leaderboard>()> factory;
    return factory;
}

bool usePlatform = false;

// Registers the hook as a side effect of initialising the constant: the comma expression makes the
// call, then yields true.
const bool kResetRegistered = (Statics::OnReset([] { Leaderboard::Reset(); }), true);

bool IsLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

} // namespace

std::string BoardSettings::DefaultPath() {
    // A variable that is set but empty counts as unset. With neither variable usable, the path is
    // relative to the working directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/ironhull/leaderboard.json";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/ironhull/leaderboard.json";
    return "leaderboard.json";
}

bool BoardSettings::IsAcceptableUrl(const std::string& url, std::string& error) {
    const bool https = url.rfind("https://", 0) == 0;
    const bool http = url.rfind("http://", 0) == 0;
    if (!https && !http) {
        error = "the address must start with https:// (or http:// for this machine)";
        return false;
    }
    const size_t hostStart = url.find("://") + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    // With localhost:8080/base after the scheme, authority becomes localhost:8080 and host ends up
    // as localhost.
    std::string authority = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (authority.find('@') != std::string::npos) {
        error = "the address must not carry a user name or password";
        return false;
    }
    std::string host = authority;
    if (!host.empty() && host.front() == '[') {
        // A bracketed IPv6 host has colons of its own, so it is cut at the bracket instead.
        // Without a closing bracket find gives npos, npos + 1 wraps to 0, and the empty host is
        // refused below.
        host = host.substr(0, host.find(']') + 1);
    } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    if (host.empty()) {
        error = "the address has no host";
        return false;
    }
    if (url.find_first_of("?#", hostStart) != std::string::npos) {
        error = "the address must not carry a query or fragment";
        return false;
    }
    if (http && !IsLoopbackHost(host)) {
        error = "plain http is only accepted for this machine (127.0.0.1, localhost or [::1]); use https";
        return false;
    }
    return true;
}

std::optional<BoardSettings> BoardSettings::Read(const std::string& path, std::string& error) {
    error.clear();
    std::ifstream in(path, std::ios::binary);
    // The error is still empty here, which Create takes as no board configured and passes over
    // without a log line.
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = path + ": not a JSON object";
        return std::nullopt;
    }
    const auto url = doc.find("url");
    const auto key = doc.find("key");
    // The type tests come first because get_ref throws on a value that is not a string.
    if (url == doc.end() || !url->is_string() || key == doc.end() || !key->is_string() ||
        key->get_ref<const std::string&>().empty()) {
        error = path + ": needs the text fields \"url\" and \"key\"";
        return std::nullopt;
    }
    BoardSettings settings{url->get<std::string>(), key->get<std::string>()};
    std::string why;
    if (!IsAcceptableUrl(settings.url, why)) {
        error = path + ": url: " + why;
        return std::nullopt;
    }
    return settings;
}

std::unique_ptr<Leaderboard> Leaderboard::Create() {
    if (Factory()) return Factory()();
    if (!usePlatform) return std::make_unique<OfflineLeaderboard>();
    const std::string path = BoardSettings::DefaultPath();
    std::string error;
    if (std::optional<BoardSettings> settings = BoardSettings::Read(path, error))
        return std::make_unique<HttpLeaderboard>(std::move(*settings));
    // The key never appears here: only the file's path and what is wrong with it.
    if (!error.empty()) Log::Write("leaderboard: " + error + "; playing without the online board");
    return std::make_unique<OfflineLeaderboard>();
}

void Leaderboard::UsePlatform() { usePlatform = true; }

void Leaderboard::SetFactory(std::function<std::unique_ptr<Leaderboard>()> factory) {
    Factory() = std::move(factory);
}

void Leaderboard::Reset() {
    (void)kResetRegistered;
    Factory() = nullptr;
    usePlatform = false;
}

// The answer is there at once, so this board needs no Poll.
void OfflineLeaderboard::RequestBoard() { received = board::BoardJson({}); }

void OfflineLeaderboard::Add(const std::string&, int) {
    Log::Write("leaderboard: no board is set up (" + BoardSettings::DefaultPath() + "), the score was not sent");
}

// Two requests before one Poll count twice but yield a single answer.
void FakeLeaderboard::RequestBoard() {
    received.clear();
    ++requests;
    answerDue = true;
}

void FakeLeaderboard::Add(const std::string& name, int score) { added.push_back(board::Row{name, score}); }

// The canned text is read here and not at the request, so a test may still set it in between.
void FakeLeaderboard::Poll() {
    if (!answerDue) return;
    answerDue = false;
    received = cannedText;
}

} // namespace engine
