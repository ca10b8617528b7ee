// Where the program keeps what must stay secret (passwords, tokens). A secret
// is found by the account it belongs to and its kind, for instance the
// account "erika@example.com" and the kind "RefreshToken".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sendolin::platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret, or nothing when none is stored.
    virtual std::optional<std::string> Load(std::string_view account, std::string_view kind) const = 0;
    // Stores the secret, replacing one of the same account and kind.
    virtual void Save(std::string_view account, std::string_view kind, std::string_view secret) = 0;
    // Forgets the secret; one that is not there is no error.
    virtual void Remove(std::string_view account, std::string_view kind) = 0;
    // Forgets the secret only while it is still `expected`, so that one that
    // another run has stored since stays; true when it was forgotten. This
    // form compares and removes in two steps; a store that several processes
    // share does both under one lock.
    virtual bool RemoveIfStill(std::string_view account, std::string_view kind, std::string_view expected)
    {
        if (Load(account, kind) != expected)
            return false;
        Remove(account, kind);
        return true;
    }
};

} // namespace sendolin::platform
