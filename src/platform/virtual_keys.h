// Virtual-key codes of key texts and the Japanese 106 keyboard they stand
// for, shared by the key parser and the backends that type the keys.
#pragma once

namespace pino {

constexpr int kVkShift = 16;
constexpr int kVkControl = 17;
constexpr int kVkMenu = 18;
constexpr int kVkReturn = 13;

// The key and shift state typing a single-byte character on the Japanese
// 106 keyboard: (shift state << 8) | virtual key, where bit 0 of the shift
// state is Shift and bit 1 Ctrl; -1 for a character no key types.
int VkKeyScanJis(unsigned char c);
// The character a key types on that keyboard, 0 when it types none.
char CharOfVirtualKey(int key, bool shift);

}  // namespace pino
