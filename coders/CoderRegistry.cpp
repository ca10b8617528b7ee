#include "coders/CoderRegistry.h"

#include "coders/IdBase64Encoder.h"
#include "coders/IdQuotedPrintableEncoder.h"

namespace sendolin {

namespace {

// The start-up registrations live here rather than in static objects of the
// encoders' files: a static library drops object files that nothing refers
// to, and their registrations with them.
TIdCoderCollection& MakeRegistry()
{
    static TIdCoderCollection registry;
    registry.RegisterCoder(MakeCoder<TIdBase64Encoder>, TIdCoderDirection::Encoder, 8, "base64", "");
    registry.RegisterCoder(MakeCoder<TIdQuotedPrintableEncoder>, TIdCoderDirection::Encoder, 8,
                           "quoted-printable", "");
    return registry;
}

} // namespace

TIdCoderCollection& CoderRegistry()
{
    static TIdCoderCollection& registry = MakeRegistry();
    return registry;
}

} // namespace sendolin
