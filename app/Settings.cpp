#include "app/Settings.h"

namespace sendolin {

Settings MailSettings;

} // namespace sendolin
