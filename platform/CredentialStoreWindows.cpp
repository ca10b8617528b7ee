#include "platform/CredentialStore.h"

#include "platform/Error.h"
#include "platform/WideText.h"

#include <windows.h>

#include <wincred.h>

namespace sendolin::platform {

std::string CredentialStore::TargetName(std::string_view account, std::string_view kind)
{
    return "Sendolin/" + std::string(kind) + "/" + std::string(account);
}

std::optional<std::string> CredentialStore::Load(std::string_view account, std::string_view kind) const
{
    PCREDENTIALW credential = nullptr;
    if (!::CredReadW(Widen(TargetName(account, kind)).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    // The secret is kept as its UTF-8 bytes.
    std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    ::CredFree(credential);
    return secret;
}

void CredentialStore::Save(std::string_view account, std::string_view kind, std::string_view secret)
{
    std::wstring target = Widen(TargetName(account, kind));
    std::wstring user = Widen(account);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    // Kept for this user on this machine: a roaming profile does not carry
    // the token to other computers.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!::CredWriteW(&credential, 0))
        throw Error("Der Schlüsselbund ist nicht erreichbar: " + SystemMessage(::GetLastError()));
}

void CredentialStore::Remove(std::string_view account, std::string_view kind)
{
    ::CredDeleteW(Widen(TargetName(account, kind)).c_str(), CRED_TYPE_GENERIC, 0);
}

} // namespace sendolin::platform
