#include "coders/CoderRegistry.h"

#include "coders/Base64Encoder.h"
#include "coders/QuotedPrintableEncoder.h"

namespace sendolin {

namespace {

// The start-up registrations live here rather than in static objects of the
// encoders' files: a static library drops object files that nothing refers
// to, and their registrations with them.
CoderTable& MakeRegistry()
{
    static CoderTable registry;
    registry.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, "base64", "");
    registry.RegisterCoder(MakeCoder<QuotedPrintableEncoder>, CoderDirection::Encoder, "quoted-printable", "");
    return registry;
}

} // namespace

CoderTable& CoderRegistry()
{
    static CoderTable& registry = MakeRegistry();
    return registry;
}

} // namespace sendolin
