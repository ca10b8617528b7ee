// The parts of a message, in the order they were created. The collection
// owns its parts: a part is created in it and destroyed by removing it.
#pragma once

#include "mail/IdAttachment.h"
#include "mail/IdException.h"
#include "mail/IdMessagePart.h"
#include "mail/IdText.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace sendolin {

class TIdMessageParts {
public:
    // Creates a part of class TPart at the end of the collection. A part of
    // the base class alone cannot exist: Add() without a subclass raises
    // EIdCanNotCreateMessagePart and leaves the collection unchanged.
    template <class TPart = TIdMessagePart, class... Args>
    TPart& Add(Args&&... args)
    {
        static_assert(std::is_base_of_v<TIdMessagePart, TPart>);
        if constexpr (std::is_same_v<TPart, TIdMessagePart>) {
            throw EIdCanNotCreateMessagePart();
        } else {
            auto part = std::make_unique<TPart>(std::forward<Args>(args)...);
            TPart& added = *part;
            parts_.push_back(std::move(part));
            return added;
        }
    }

    TIdAttachment& AddAttachment(std::string fileName) { return Add<TIdAttachment>(std::move(fileName)); }
    TIdText& AddText(std::vector<std::string> lines = {}) { return Add<TIdText>(std::move(lines)); }

    int Count() const { return static_cast<int>(parts_.size()); }
    TIdMessagePart& operator[](int index) { return *parts_.at(static_cast<size_t>(index)); }
    const TIdMessagePart& operator[](int index) const { return *parts_.at(static_cast<size_t>(index)); }

    // Destroys the part at index; the parts after it move up by one.
    void Delete(int index);
    void Clear() { parts_.clear(); }

private:
    std::vector<std::unique_ptr<TIdMessagePart>> parts_;
};

} // namespace sendolin
