// The process-wide coder registry.
#pragma once

#include "coders/CoderTable.h"

namespace sendolin {

// The one registry of the process, made on first use with the
// pass-through, base64 and quoted-printable encoders.
const CoderTable& CoderRegistry();

} // namespace sendolin
