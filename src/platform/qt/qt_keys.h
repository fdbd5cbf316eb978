// The one table from Qt keys to the virtual-key codes that scripts and the
// editor know keys by.
#pragma once

namespace pino::platform {

// The virtual-key code of a Qt key; 0 for keys without one.
int VirtualKeyOfQtKey(int key);

}  // namespace pino::platform
