// The local files that a drag or the clipboard carries, as a file manager
// puts them there.
#pragma once

#include <QStringList>

class QMimeData;

namespace sendolin {

// The paths of the local files; empty for anything else (text, web
// addresses), and for a mixture of files and other things.
QStringList LocalFiles(const QMimeData* data);

} // namespace sendolin
