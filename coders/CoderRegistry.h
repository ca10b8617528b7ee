// The process-wide coder registry.
#pragma once

#include "coders/CoderTable.h"

namespace sendolin {

// The one registry of the process. It is made on first use, together with
// the registrations of the pass-through, base64 and quoted-printable
// encoders; later registrations go to the end.
CoderTable& CoderRegistry();

} // namespace sendolin
