// The base of the network components: it keeps the socket stack alive and
// raises the status and progress events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sendolin {

enum TIdStatus {
    hsResolving = 0,      // "Host-Name %s wird aufgelöst."
    hsConnecting = 1,     // "Verbinden mit %s."
    hsConnected = 2,      // "Verbunden."
    hsDisconnecting = 3,  // "Verbindung zu %s wird getrennt."
    hsDisconnected = 4,   // "Nicht verbunden."
    hsStatusText = 5,     // "%s"
};

enum TWorkMode {
    wmRead = 0,
    wmWrite = 1,
};

class TIdComponent {
public:
    using TIdStatusEvent = std::function<void(TIdComponent& sender, TIdStatus status, const std::string& text)>;
    using TWorkBeginEvent = std::function<void(TIdComponent& sender, TWorkMode mode, int64_t workCountMax)>;
    using TWorkEvent = std::function<void(TIdComponent& sender, TWorkMode mode, int64_t workCount)>;
    using TWorkEndEvent = std::function<void(TIdComponent& sender, TWorkMode mode)>;

    TIdComponent();
    virtual ~TIdComponent();
    TIdComponent(const TIdComponent&) = delete;
    TIdComponent& operator=(const TIdComponent&) = delete;

    // Formats the text of the status with the argument and hands it to
    // OnStatus; without a handler nothing is formatted.
    void ReportStatus(TIdStatus status, std::string_view argument = {});

    // Work phases per mode may nest: OnWorkBegin and OnWorkEnd fire for the
    // outermost phase only, and OnWork reports the running total while a
    // phase of its mode is open.
    void WorkStarted(TWorkMode mode, int64_t size);
    void WorkProgress(TWorkMode mode, int64_t count);
    void WorkFinished(TWorkMode mode);

    TIdStatusEvent OnStatus;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;

private:
    struct WorkRecord {
        int64_t count = 0;
        int64_t expected = 0;
        int depth = 0;
    };
    std::array<WorkRecord, 2> work_;
};

} // namespace sendolin
