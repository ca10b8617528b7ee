// The base of the network components: it keeps the socket stack alive and
// raises the status and progress events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sendolin {

enum ConnectionStatus {
    hsResolving = 0,      // "Host-Name %s wird aufgelöst."
    hsConnecting = 1,     // "Verbinden mit %s."
    hsConnected = 2,      // "Verbunden."
    hsDisconnecting = 3,  // "Verbindung zu %s wird getrennt."
    hsDisconnected = 4,   // "Nicht verbunden."
    hsStatusText = 5,     // "%s"
};

enum WorkMode {
    wmRead = 0,
    wmWrite = 1,
};

class NetComponent {
public:
    using StatusEvent = std::function<void(NetComponent& sender, ConnectionStatus status, const std::string& text)>;
    using WorkBeginEvent = std::function<void(NetComponent& sender, WorkMode mode, int64_t workCountMax)>;
    using WorkEvent = std::function<void(NetComponent& sender, WorkMode mode, int64_t workCount)>;
    using WorkEndEvent = std::function<void(NetComponent& sender, WorkMode mode)>;

    NetComponent();
    virtual ~NetComponent();
    NetComponent(const NetComponent&) = delete;
    NetComponent& operator=(const NetComponent&) = delete;

    // Formats the text of the status with the argument and hands it to
    // OnStatus; without a handler nothing is formatted.
    void ReportStatus(ConnectionStatus status, std::string_view argument = {});

    // Work phases per mode may nest: OnWorkBegin and OnWorkEnd fire for the
    // outermost phase only, and OnWork reports the running total while a
    // phase of its mode is open.
    void WorkStarted(WorkMode mode, int64_t size);
    void WorkProgress(WorkMode mode, int64_t count);
    void WorkFinished(WorkMode mode);

    StatusEvent OnStatus;
    WorkBeginEvent OnWorkBegin;
    WorkEvent OnWork;
    WorkEndEvent OnWorkEnd;

private:
    struct WorkRecord {
        int64_t count = 0;
        int64_t expected = 0;
        int depth = 0;
    };
    std::array<WorkRecord, 2> work_;
};

} // namespace sendolin
