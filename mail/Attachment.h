// A message part for one file, encoded when the message is written.
#pragma once

#include "mail/MessagePart.h"

#include <string>

namespace sendolin {

class Attachment : public MessagePart {
public:
    // The file name is kept exactly as given, full path included.
    explicit Attachment(std::string fileName) : fileName_(std::move(fileName)) {}

    std::string ContentDisposition() const { return Fields().ReadValue("Content-Disposition"); }
    void SetContentDisposition(std::string_view value) { Fields().WriteValue("Content-Disposition", value); }

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

} // namespace sendolin
