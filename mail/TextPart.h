// A message part made of text lines.
#pragma once

#include "mail/MessagePart.h"

#include <string>
#include <vector>

namespace sendolin {

class TextPart : public MessagePart {
public:
    TextPart() = default;
    // The lines are copied; later changes to the given list do not reach the part.
    explicit TextPart(std::vector<std::string> lines) : body_(std::move(lines)) {}

    std::vector<std::string>& Body() { return body_; }
    const std::vector<std::string>& Body() const { return body_; }

private:
    std::vector<std::string> body_;
};

} // namespace sendolin
