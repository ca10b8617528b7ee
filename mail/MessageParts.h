// The parts of a message, in the order they were created. The collection
// owns its parts: a part is created in it and destroyed by removing it.
#pragma once

#include "mail/Attachment.h"
#include "mail/MailErrors.h"
#include "mail/MessagePart.h"
#include "mail/TextPart.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace sendolin {

class MessageParts {
public:
    // Creates a part of class PartType at the end of the collection. A part of
    // the base class alone cannot exist: Add() without a subclass raises
    // PartCreationError and leaves the collection unchanged.
    template <class PartType = MessagePart, class... Args>
    PartType& Add(Args&&... args)
    {
        static_assert(std::is_base_of_v<MessagePart, PartType>);
        if constexpr (std::is_same_v<PartType, MessagePart>) {
            throw PartCreationError();
        } else {
            auto part = std::make_unique<PartType>(std::forward<Args>(args)...);
            PartType& added = *part;
            parts_.push_back(std::move(part));
            return added;
        }
    }

    Attachment& AddAttachment(std::string fileName) { return Add<Attachment>(std::move(fileName)); }
    TextPart& AddText(std::vector<std::string> lines = {}) { return Add<TextPart>(std::move(lines)); }

    int Count() const { return static_cast<int>(parts_.size()); }
    MessagePart& operator[](int index) { return *parts_.at(static_cast<size_t>(index)); }
    const MessagePart& operator[](int index) const { return *parts_.at(static_cast<size_t>(index)); }

    // Destroys the part at index; the parts after it move up by one.
    void Delete(int index);
    void Clear() { parts_.clear(); }

private:
    std::vector<std::unique_ptr<MessagePart>> parts_;
};

} // namespace sendolin
