// Qt's own texts in German: the buttons of message boxes ("Ja", "Nein"), the
// file dialog, the context menus of the edit fields. The program's texts are
// German already; without this the boxes around them would speak English.
#pragma once

class QCoreApplication;

namespace sendolin {

// Installs Qt's German translations (Debian: qt6-translations-l10n) into the
// application and makes German the default locale. False when the
// translations are not installed; Qt then keeps its English texts.
bool InstallQtGerman(QCoreApplication& application);

} // namespace sendolin
