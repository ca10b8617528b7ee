/*
 * Keeps each secret as one value in a section of an INI file, where an empty value means that
 * there is no secret. Each operation opens the file by name again, so nothing is cached and a
 * change by another run shows at the next call. Saving encodes before the write; loading and
 * comparing decode what was read.
 */
#include "platform/IniSecretStore.h"

#include "platform/IniFile.h"

namespace sendolin::platform {

namespace {

std::string KeyOf(std::string_view account, std::string_view kind)
{
    return std::string(kind) + ":" + std::string(account);
}

} // namespace

IniSecretStore::IniSecretStore(std::string fileName, std::string section, Transform encode, Transform decode)
    : fileName_(std::move(fileName)),
      section_(std::move(section)),
      encode_(std::move(encode)),
      decode_(std::move(decode))
{}

std::optional<std::string> IniSecretStore::Load(std::string_view account, std::string_view kind) const
{
    const std::string stored = IniFile(fileName_).ReadString(section_, KeyOf(account, kind), "");
    // Remove leaves an empty value behind, so empty has to read as absent; decode_ is not called
    // for it.
    if (stored.empty())
        return std::nullopt;
    return decode_ ? decode_(stored) : stored;
}

void IniSecretStore::Save(std::string_view account, std::string_view kind, std::string_view secret)
{
    IniFile(fileName_).WriteSecret(section_, KeyOf(account, kind), encode_ ? encode_(secret) : std::string(secret));
}

void IniSecretStore::Remove(std::string_view account, std::string_view kind)
{
    // The settings file keeps no empty keys apart from absent ones.
    if (Load(account, kind))
        IniFile(fileName_).WriteString(section_, KeyOf(account, kind), "");
}

bool IniSecretStore::RemoveIfStill(std::string_view account, std::string_view kind, std::string_view expected)
{
    bool removed = false;
    // The comparison sees the value read under the file's lock, so a secret that another run has
    // saved since the caller's Load differs from expected and stays.
    IniFile(fileName_).ChangeString(section_, KeyOf(account, kind),
                                    [&](const std::string& stored) -> std::optional<std::string> {
                                        if (stored.empty() || (decode_ ? decode_(stored) : stored) != expected)
                                            return std::nullopt;
                                        // Set only where a new value is returned: the empty string
                                        // clears the key, nullopt leaves the file alone.
                                        removed = true;
                                        return std::string();
                                    });
    return removed;
}

} // namespace sendolin::platform
