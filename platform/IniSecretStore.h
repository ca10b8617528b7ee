// Secrets in a section of a settings file, for a computer without a keyring.
// The file is made readable for its owner only before a secret goes in. A
// secret is the key "<kind>:<account>" of the section; what the file holds
// is what the encoding makes of the secret (the program's scrambling, or the
// secret itself when no encoding is given).
#pragma once

#include "platform/SecretStore.h"

#include <functional>
#include <string>

namespace sendolin::platform {

class IniSecretStore : public SecretStore {
public:
    using Transform = std::function<std::string(std::string_view)>;

    // encode turns a secret into the text the file holds, decode turns it
    // back; both or neither.
    IniSecretStore(std::string fileName, std::string section, Transform encode = {}, Transform decode = {});

    std::optional<std::string> Load(std::string_view account, std::string_view kind) const override;
    // Raises IniFileError when the file cannot be written.
    void Save(std::string_view account, std::string_view kind, std::string_view secret) override;
    void Remove(std::string_view account, std::string_view kind) override;
    // Compares and removes under the file's lock (IniFile::ChangeString).
    bool RemoveIfStill(std::string_view account, std::string_view kind, std::string_view expected) override;

private:
    std::string fileName_;
    std::string section_;
    Transform encode_;
    Transform decode_;
};

} // namespace sendolin::platform
