#include "net/ByteBuffer.h"

#include "platform/CodePage.h"
#include "platform/Error.h"

namespace sendolin {

void ByteBuffer::RemoveLeading(size_t count)
{
    if (count > bytes_.size())
        throw Error(platform::AnsiFromUtf8("Nicht genügend Daten im Puffer."));
    bytes_.erase(0, count);
}

} // namespace sendolin
