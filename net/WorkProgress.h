// What a connection, and a writer that uses it, report while they work: the
// stages of the connection as a status text, and how many bytes a phase of
// reading or writing has moved. A connection has one; whoever wants to
// watch sets the events, which may stay empty.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sendolin {

enum class ConnectionStatus {
    Resolving,     // "Host-Name %s wird aufgelöst."
    Connecting,    // "Verbinden mit %s."
    Connected,     // "Verbunden."
    Disconnecting, // "Verbindung zu %s wird getrennt."
    Disconnected,  // "Nicht verbunden."
    Text,          // "%s"
};

enum class WorkMode {
    Read,
    Write,
};

class WorkProgress {
public:
    using StatusEvent = std::function<void(ConnectionStatus status, const std::string& text)>;
    using WorkBeginEvent = std::function<void(WorkMode mode, int64_t workCountMax)>;
    using WorkEvent = std::function<void(WorkMode mode, int64_t workCount)>;
    using WorkEndEvent = std::function<void(WorkMode mode)>;

    // Formats the text of the status with the argument and hands it to
    // OnStatus; without a handler nothing is formatted.
    void ReportStatus(ConnectionStatus status, std::string_view argument = {});

    // Work phases per mode may nest: OnWorkBegin and OnWorkEnd fire for the
    // outermost phase only, and OnWork reports the running total while a
    // phase of its mode is open.
    void WorkStarted(WorkMode mode, int64_t size);
    void WorkDone(WorkMode mode, int64_t count);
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
    WorkRecord& Record(WorkMode mode) { return work_[static_cast<size_t>(mode)]; }

    std::array<WorkRecord, 2> work_;
};

// Runs WorkFinished when a work phase ends, also when an error passes.
class WorkPhase {
public:
    WorkPhase(WorkProgress& progress, WorkMode mode, int64_t size) : progress_(progress), mode_(mode)
    {
        progress_.WorkStarted(mode_, size);
    }
    ~WorkPhase() { progress_.WorkFinished(mode_); }
    WorkPhase(const WorkPhase&) = delete;
    WorkPhase& operator=(const WorkPhase&) = delete;

private:
    WorkProgress& progress_;
    WorkMode mode_;
};

} // namespace sendolin
