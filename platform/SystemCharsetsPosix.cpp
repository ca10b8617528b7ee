#include "platform/SystemCharsets.h"

#include <cerrno>
#include <iconv.h>

namespace sendolin::platform {

namespace {

// An iconv descriptor, closed with the object.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter()
    {
        if (Valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing at the first character that the
    // target charset cannot hold.
    std::optional<std::string> Convert(std::string_view input)
    {
        std::string out;
        char buffer[1024];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        for (;;) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            // The last round (no input) writes the shift sequence that
            // returns a stateful charset to its initial state.
            const size_t result = inLeft > 0 ? iconv(cd_, &in, &inLeft, &outPtr, &outLeft)
                                             : iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            // A count above zero means characters were replaced by
            // similar ones (an irreversible conversion): not lossless.
            if (result != static_cast<size_t>(-1)) {
                if (result > 0)
                    return std::nullopt;
                if (inLeft == 0 && outPtr == buffer)
                    return out;
                continue;
            }
            if (error != E2BIG)
                return std::nullopt;
        }
    }

private:
    iconv_t cd_;
};

const char* IconvName(int codePage)
{
    switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    default: return nullptr;
    }
}

} // namespace

std::optional<std::string> SystemConvertFromUtf8(std::string_view utf8, std::string_view charset)
{
    Converter converter{std::string(charset), "UTF-8"};
    if (!converter.Valid())
        return std::nullopt;
    return converter.Convert(utf8);
}

// Converts with iconv; a byte sequence it cannot take is replaced by "?" and
// skipped one byte at a time.
std::string DoubleByteToUtf8(std::string_view input, int codePage)
{
    const char* from = IconvName(codePage);
    if (from == nullptr)
        return std::string(input);
    const iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(input);
    std::string out;
    out.reserve(input.size() * 2);
    char buffer[1024];
    size_t pos = 0;
    while (pos < input.size()) {
        char* in = const_cast<char*>(input.data() + pos);
        size_t inLeft = input.size() - pos;
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        pos = input.size() - inLeft;
        if (result == static_cast<size_t>(-1) && error != E2BIG) {
            out += '?';
            ++pos;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace sendolin::platform
