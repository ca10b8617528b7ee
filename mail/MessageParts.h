// The parts of a message, in the order they were created. The collection
// owns its parts: a part is created in it and destroyed by removing it.
#pragma once

#include "mail/Attachment.h"
#include "mail/MessagePart.h"
#include "mail/TextPart.h"

#include <memory>
#include <utility>
#include <vector>

namespace sendolin {

class MessageParts {
public:
    Attachment& AddAttachment(std::string fileName) { return Add<Attachment>(std::move(fileName)); }
    TextPart& AddText(std::vector<std::string> lines = {}) { return Add<TextPart>(std::move(lines)); }

    int Count() const { return static_cast<int>(parts_.size()); }
    MessagePart& operator[](int index) { return *parts_.at(static_cast<size_t>(index)); }
    const MessagePart& operator[](int index) const { return *parts_.at(static_cast<size_t>(index)); }

    // Destroys the part at index; the parts after it move up by one.
    void Delete(int index);
    void Clear() { parts_.clear(); }

private:
    // Creates a part at the end of the collection.
    template <class PartType, class... Args>
    PartType& Add(Args&&... args)
    {
        auto part = std::make_unique<PartType>(std::forward<Args>(args)...);
        PartType& added = *part;
        parts_.push_back(std::move(part));
        return added;
    }

    std::vector<std::unique_ptr<MessagePart>> parts_;
};

} // namespace sendolin
