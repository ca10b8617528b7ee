#include "net/WorkProgress.h"

namespace sendolin {

namespace {

std::string StatusFormat(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::Resolving: return "Host-Name %s wird aufgelöst.";
    case ConnectionStatus::Connecting: return "Verbinden mit %s.";
    case ConnectionStatus::Connected: return "Verbunden.";
    case ConnectionStatus::Disconnecting: return "Verbindung zu %s wird getrennt.";
    case ConnectionStatus::Disconnected: return "Nicht verbunden.";
    case ConnectionStatus::Text: return "%s";
    }
    return {};
}

} // namespace

void WorkProgress::ReportStatus(ConnectionStatus status, std::string_view argument)
{
    if (!OnStatus)
        return;
    std::string text = StatusFormat(status);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    OnStatus(status, text);
}

void WorkProgress::WorkStarted(WorkMode mode, int64_t size)
{
    WorkRecord& record = Record(mode);
    if (++record.depth == 1) {
        record.expected = size;
        record.count = 0;
        if (OnWorkBegin)
            OnWorkBegin(mode, size);
    }
}

void WorkProgress::WorkDone(WorkMode mode, int64_t count)
{
    WorkRecord& record = Record(mode);
    if (record.depth < 1)
        return;
    record.count += count;
    if (OnWork)
        OnWork(mode, record.count);
}

void WorkProgress::WorkFinished(WorkMode mode)
{
    // An unmatched finish must not leave the depth below zero, or the next
    // phase of the mode would never report.
    WorkRecord& record = Record(mode);
    if (record.depth == 0)
        return;
    if (record.depth == 1 && OnWorkEnd)
        OnWorkEnd(mode);
    --record.depth;
}

} // namespace sendolin
