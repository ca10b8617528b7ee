#include "coders/CoderRegistry.h"

#include "coders/Base64Encoder.h"
#include "coders/QuotedPrintableEncoder.h"

namespace sendolin {

// The registrations live here rather than in static objects of the
// encoders' files: a static library drops object files that nothing refers
// to, and their registrations with them.
const CoderTable& CoderRegistry()
{
    static const CoderTable registry({
        {MakeCoder<Base64Encoder>, "", "base64"},
        {MakeCoder<QuotedPrintableEncoder>, "", "quoted-printable"},
    });
    return registry;
}

} // namespace sendolin
