// A growable block of bytes: the connection's input buffer and its receive area.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sendolin {

class ByteBuffer {
public:
    size_t Size() const { return bytes_.size(); }
    // Growing fills with zero bytes; shrinking keeps the leading bytes.
    void SetSize(size_t size) { bytes_.resize(size); }
    void Clear() { bytes_.clear(); }

    char* Memory() { return bytes_.data(); }
    const char* Memory() const { return bytes_.data(); }
    std::string_view View() const { return bytes_; }

    void Append(const char* data, size_t count) { bytes_.append(data, count); }

    // Removes the first count bytes; Error "Nicht genügend Daten im
    // Puffer.", with the
    // buffer unchanged, when it holds fewer.
    void RemoveLeading(size_t count);

private:
    std::string bytes_;
};

} // namespace sendolin
