// Compiled with the settings of each Qt-free library by the qt_free.* tests:
// it must not compile, because those libraries see no Qt headers.
#include <QtCore/qglobal.h>

int QtFreeProbe() { return QT_VERSION; }
