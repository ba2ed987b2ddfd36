#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The video-advertising service, as the game uses it. Only phones have an advertising network: the
// desktop service reports the platform as not supported and never has a placement ready, so nothing
// is ever shown there. Tests install a service of their own.
class AdService {
public:
    enum class ShowResult { Failed, Skipped, Finished };
    using ShowCallback = std::function<void(ShowResult)>;

    virtual ~AdService() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsSupported() const = 0;
    virtual bool IsReady(const std::string& placement) const = 0;
    // The callback arrives on the main thread.
    virtual void Show(const std::string& placement, ShowCallback callback) = 0;
};

// The service in use: the desktop one until a test or a phone build installs another, and again after
// every test reset.
class Advertising {
public:
    static AdService& Service();
    static void Use(std::unique_ptr<AdService> service);
    static void UseDesktop();
};

// A stand-in that is supported, initialises, has every placement ready and records what it was asked.
class RecordingAdService : public AdService {
public:
    struct Init {
        std::string gameId;
        bool testMode = false;
    };
    std::vector<Init> initializations;
    std::vector<std::string> shown;
    bool ready = true;

    bool IsInitialized() const override { return !initializations.empty(); }
    void Initialize(const std::string& gameId, bool testMode) override { initializations.push_back({gameId, testMode}); }
    bool IsSupported() const override { return true; }
    bool IsReady(const std::string&) const override { return ready; }
    void Show(const std::string& placement, ShowCallback callback) override {
        shown.push_back(placement);
        if (callback) callback(ShowResult::Finished);
    }
};

} // namespace engine
