#include "app/MailSettings.h"

namespace sendolin {

TMailSettings MailSettings;

} // namespace sendolin
