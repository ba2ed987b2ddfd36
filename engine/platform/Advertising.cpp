/*
 * Holds the one advertising service in use and supplies a desktop service that never shows
 * anything. Replacing the service destroys the previous one, so a reference from Service() must
 * not be kept across Use, UseDesktop or a reset.
 */
#include "engine/platform/Advertising.h"

#include "engine/core/Statics.h"

namespace engine {

namespace {

// No advertising network on a desktop: initialising is remembered, but nothing is ever ready.
class DesktopAdService : public AdService {
public:
    bool IsInitialized() const override { return initialized; }
    void Initialize(const std::string&, bool) override { initialized = true; }
    bool IsSupported() const override { return false; }
    bool IsReady(const std::string&) const override { return false; }
    void Show(const std::string&, ShowCallback callback) override {
        // Reports the failure before Show returns, so a caller waiting for the result is not left
        // hanging.
        if (callback) callback(ShowResult::Failed);
    }

private:
    bool initialized = false;
};

std::unique_ptr<AdService>& Current() {
    static std::unique_ptr<AdService> service = std::make_unique<DesktopAdService>();
    return service;
}

[[maybe_unused]] const bool registered = [] {
    Statics::OnReset([] { Advertising::UseDesktop(); });
    return true;
}();

} // namespace

AdService& Advertising::Service() {
    return *Current();
}

void Advertising::Use(std::unique_ptr<AdService> service) {
    // A null service is ignored, which keeps Service() free to dereference.
    if (service) Current() = std::move(service);
}

void Advertising::UseDesktop() {
    Current() = std::make_unique<DesktopAdService>();
}

} // namespace engine
