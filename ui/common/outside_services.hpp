// The cloud synchronisation and assistant as the shell sees them, with the stand-ins used until they exist.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace orvessa::ui {

struct RestoreResult {
    bool success = false;
    std::string message;
    long long restored_rows = 0;  // rows the restore brought back; zero means nothing was restored
};

// What the setup and login screens need from the synchronisation engine.
class SyncService {
public:
    virtual ~SyncService() = default;
    virtual std::optional<std::string> resolve_client_id_by_access_code(const std::string& code) = 0;
    virtual RestoreResult restore_data() = 0;
    // Starts the periodic synchronisation; the interval is already clamped.
    virtual void start(int interval_seconds) = 0;
    virtual bool configured() const = 0;
};

// Until the cloud connection is built, every call answers plainly that it is not configured.
class UnconfiguredSync : public SyncService {
public:
    std::optional<std::string> resolve_client_id_by_access_code(const std::string&) override { return std::nullopt; }
    RestoreResult restore_data() override;
    void start(int interval_seconds) override { m_interval = interval_seconds; }
    bool configured() const override { return false; }
    int interval() const { return m_interval; }

private:
    int m_interval = 0;
};

struct AssistantAlert {
    std::string key;
    std::string message;
    std::string level;
};

// What the main window needs from the assistant service.
class AssistantService {
public:
    virtual ~AssistantService() = default;
    virtual bool configured() const = 0;
    // The assistant's reply to one typed request, in the current language.
    virtual std::string ask(const std::string& text) = 0;
    virtual std::vector<AssistantAlert> get_proactive_alerts(int limit) = 0;
};

class UnconfiguredAssistant : public AssistantService {
public:
    bool configured() const override { return false; }
    std::string ask(const std::string&) override;
    std::vector<AssistantAlert> get_proactive_alerts(int) override { return {}; }
};

// The message both stand-ins give, in the current language.
std::string cloud_not_configured_message();
std::string assistant_not_configured_message();

}  // namespace orvessa::ui
