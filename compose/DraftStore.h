// The message being written, kept in a file of the state folder while it is
// written, so that neither a stop of the program nor one of the machine
// loses it: saved every few seconds and on closing, offered back at the next
// start, deleted once the message is sent.
#pragma once

#include "compose/MessageDraft.h"

#include <optional>
#include <string>
#include <vector>

namespace sendolin {

struct SavedDraft {
    MessageDraft fields;
    std::vector<std::string> attachments; // paths, in the message's order
    std::string savedAt;                  // date and time as the user's regional settings show them
};

class DraftStore {
public:
    explicit DraftStore(std::string fileName) : fileName_(std::move(fileName)) {}

    // Replaces the stored draft as a whole: a stop in the middle leaves the
    // one before. Readable by the user alone, since it holds the message.
    // An Error "Der Entwurf kann nicht in %s gespeichert werden" when that fails.
    void Save(const MessageDraft& fields, const std::vector<std::string>& attachments) const;

    // The stored draft; none when there is none. A damaged file raises the
    // Error "Der Entwurf in %s kann nicht gelesen werden".
    std::optional<SavedDraft> Load() const;

    // Removes the stored draft; none there is no error.
    void Delete() const;

private:
    std::string fileName_;
};

} // namespace sendolin
