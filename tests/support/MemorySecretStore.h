// A secret store in memory, for tests that look at what was stored.
#pragma once

#include "platform/SecretStore.h"

#include <map>
#include <string>
#include <utility>

namespace sendolin::test {

class MemorySecretStore : public platform::SecretStore {
public:
    std::optional<std::string> Load(std::string_view account, std::string_view kind) const override
    {
        const auto found = secrets_.find(Key(account, kind));
        return found == secrets_.end() ? std::nullopt : std::optional(found->second);
    }
    void Save(std::string_view account, std::string_view kind, std::string_view secret) override
    {
        secrets_[Key(account, kind)] = std::string(secret);
    }
    void Remove(std::string_view account, std::string_view kind) override { secrets_.erase(Key(account, kind)); }

    bool Empty() const { return secrets_.empty(); }

private:
    static std::pair<std::string, std::string> Key(std::string_view account, std::string_view kind)
    {
        return {std::string(account), std::string(kind)};
    }

    std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

} // namespace sendolin::test
