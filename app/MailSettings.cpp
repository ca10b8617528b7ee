#include "app/MailSettings.h"

namespace sendolin {

Settings MailSettings;

} // namespace sendolin
