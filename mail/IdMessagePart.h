// The base of the parts of a message (attachments and text parts). A part is
// only ever one of its subclasses; the parts collection refuses to create the
// base class itself.
#pragma once

#include "mail/IdHeaderList.h"

#include <string>
#include <string_view>

namespace sendolin {

class TIdMessagePart {
public:
    virtual ~TIdMessagePart() = default;
    TIdMessagePart(const TIdMessagePart&) = delete;
    TIdMessagePart& operator=(const TIdMessagePart&) = delete;

    virtual std::string_view ClassName() const = 0;

    // Empty text means "not set"; setting empty text removes the value.
    std::string ContentType() const { return fields_.ReadValue("Content-Type"); }
    void SetContentType(std::string_view value) { fields_.WriteValue("Content-Type", value); }
    std::string ContentTransfer() const { return fields_.ReadValue("Content-Transfer-Encoding"); }
    void SetContentTransfer(std::string_view value) { fields_.WriteValue("Content-Transfer-Encoding", value); }

    // Further lines of the part header, written after the part's own fields.
    TIdHeaderList& ExtraHeaders() { return extraHeaders_; }
    const TIdHeaderList& ExtraHeaders() const { return extraHeaders_; }
    void SetExtraHeaders(const TIdHeaderList& headers) { extraHeaders_ = headers; }

    // Copies the content of a part of exactly the same class; a part of any
    // other class raises EAssignError.
    void Assign(const TIdMessagePart& source);

protected:
    TIdMessagePart() = default;

    // The part's own fields, kept as header fields so that reading one gives
    // the value without leading blanks and writing empty text removes it.
    TIdHeaderList& Fields() { return fields_; }
    const TIdHeaderList& Fields() const { return fields_; }

    // Copies what the class adds; source is of the same class as this part.
    virtual void AssignFields(const TIdMessagePart& source);

private:
    TIdHeaderList fields_;
    TIdHeaderList extraHeaders_;
};

} // namespace sendolin
