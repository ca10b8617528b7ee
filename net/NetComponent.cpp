#include "net/NetComponent.h"

#include "net/SocketStack.h"
#include "platform/CodePage.h"

namespace sendolin {

namespace {

std::string StatusFormat(ConnectionStatus status)
{
    switch (status) {
    case hsResolving: return platform::AnsiFromUtf8("Host-Name %s wird aufgelöst.");
    case hsConnecting: return "Verbinden mit %s.";
    case hsConnected: return "Verbunden.";
    case hsDisconnecting: return "Verbindung zu %s wird getrennt.";
    case hsDisconnected: return "Nicht verbunden.";
    case hsStatusText: return "%s";
    }
    return {};
}

} // namespace

NetComponent::NetComponent()
{
    AcquireSocketStack();
}

NetComponent::~NetComponent()
{
    ReleaseSocketStack();
}

void NetComponent::ReportStatus(ConnectionStatus status, std::string_view argument)
{
    if (!OnStatus)
        return;
    std::string text = StatusFormat(status);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    OnStatus(*this, status, text);
}

void NetComponent::WorkStarted(WorkMode mode, int64_t size)
{
    WorkRecord& record = work_[mode];
    if (++record.depth == 1) {
        record.expected = size;
        record.count = 0;
        if (OnWorkBegin)
            OnWorkBegin(*this, mode, size);
    }
}

void NetComponent::WorkProgress(WorkMode mode, int64_t count)
{
    WorkRecord& record = work_[mode];
    if (record.depth < 1)
        return;
    record.count += count;
    if (OnWork)
        OnWork(*this, mode, record.count);
}

void NetComponent::WorkFinished(WorkMode mode)
{
    // An unmatched finish must not leave the depth below zero, or the next
    // phase of the mode would never report.
    WorkRecord& record = work_[mode];
    if (record.depth == 0)
        return;
    if (record.depth == 1 && OnWorkEnd)
        OnWorkEnd(*this, mode);
    --record.depth;
}

} // namespace sendolin
