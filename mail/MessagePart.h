// The base of the parts of a message (attachments and text parts). A part is
// only ever one of its subclasses.
#pragma once

#include "mail/HeaderFields.h"

#include <string>
#include <string_view>

namespace sendolin {

class MessagePart {
public:
    virtual ~MessagePart() = default;
    MessagePart(const MessagePart&) = delete;
    MessagePart& operator=(const MessagePart&) = delete;

    // Empty text means "not set"; setting empty text removes the value.
    std::string ContentType() const { return fields_.ReadValue("Content-Type"); }
    void SetContentType(std::string_view value) { fields_.WriteValue("Content-Type", value); }
    std::string ContentTransferEncoding() const { return fields_.ReadValue("Content-Transfer-Encoding"); }
    void SetContentTransferEncoding(std::string_view value) { fields_.WriteValue("Content-Transfer-Encoding", value); }

    // Further lines of the part header, written after the part's own fields.
    HeaderFields& ExtraHeaders() { return extraHeaders_; }
    const HeaderFields& ExtraHeaders() const { return extraHeaders_; }

protected:
    MessagePart() = default;

    // The part's own fields, kept as header fields so that reading one gives
    // the value without leading blanks and writing empty text removes it.
    HeaderFields& Fields() { return fields_; }
    const HeaderFields& Fields() const { return fields_; }

private:
    HeaderFields fields_;
    HeaderFields extraHeaders_;
};

} // namespace sendolin
