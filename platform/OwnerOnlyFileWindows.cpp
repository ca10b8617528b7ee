#include "platform/OwnerOnlyFile.h"

#include "platform/PlatformErrors.h"
#include "platform/WideText.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace sendolin::platform {

namespace {

// The security identifier of the user the process runs as, in its text form.
std::wstring UserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    alignas(TOKEN_USER) BYTE buffer[256] = {};
    DWORD size = 0;
    wchar_t* text = nullptr;
    std::wstring sid;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return sid;
}

} // namespace

void MakeOwnerOnly(const std::string& fileName)
{
    // A protected list that grants the user everything and nobody else
    // anything, for a new file and an existing one alike.
    const std::wstring user = UserSid();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorW((L"D:P(A;;FA;;;" + user + L")").c_str(),
                                                                                SDDL_REVISION_1, &descriptor, nullptr))
        throw IniFileError(fileName);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring path = Widen(fileName);
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        ::CloseHandle(file);
    } else if (::GetLastError() == ERROR_FILE_EXISTS) {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL list = nullptr;
        ok = ::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) &&
             ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     list, nullptr) == ERROR_SUCCESS;
    }
    ::LocalFree(descriptor);
    if (!ok)
        throw IniFileError(fileName);
}

} // namespace sendolin::platform
