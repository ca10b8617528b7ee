// The two images of the tool bar and the menu, drawn rather than shipped.
#pragma once

#include <QIcon>

namespace sendolin {

QIcon SendIcon();    // an envelope
QIcon OptionsIcon(); // three sliders

} // namespace sendolin
