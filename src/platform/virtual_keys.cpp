#include "platform/virtual_keys.h"

#include <array>
#include <string_view>

namespace pino {

namespace {

constexpr int kShiftBit = 1 << 8;
constexpr int kCtrlBit = 2 << 8;

// The punctuation of the Japanese 106 keyboard: the unshifted and the
// shifted character of each key.
struct PunctKey {
  int key;
  char plain;
  char shifted;
};
constexpr std::array<PunctKey, 13> kPunctKeys{{
    {0xBD, '-', '='},
    {0xDE, '^', '~'},
    {0xDC, '\\', '|'},
    {0xC0, '@', '`'},
    {0xDB, '[', '{'},
    {0xBB, ';', '+'},
    {0xBA, ':', '*'},
    {0xDD, ']', '}'},
    {0xBC, ',', '<'},
    {0xBE, '.', '>'},
    {0xBF, '/', '?'},
    {0xE2, 0, '_'},
    {0x20, ' ', 0},
}};
// Shift with the digits 0 to 9; Shift+0 types nothing.
constexpr std::string_view kShiftedDigits{"\0!\"#$%&'()", 10};

}  // namespace

int VkKeyScanJis(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return kShiftBit | c;
  if (c >= '0' && c <= '9') return c;
  for (size_t d = 1; d < kShiftedDigits.size(); ++d) {
    if (static_cast<char>(c) == kShiftedDigits[d]) return kShiftBit | static_cast<int>('0' + d);
  }
  for (const PunctKey& k : kPunctKeys) {
    if (k.plain && static_cast<char>(c) == k.plain) return k.key;
    if (k.shifted && static_cast<char>(c) == k.shifted) return kShiftBit | k.key;
  }
  switch (c) {
    case '\b': return 8;
    case '\t': return 9;
    case '\r': return 13;
    case '\n': return kCtrlBit | 13;
    case 0x1B: return kCtrlBit | 0xDB;
    default: break;
  }
  if (c >= 1 && c <= 26) return kCtrlBit | ('A' + c - 1);
  return -1;
}

char CharOfVirtualKey(int key, bool shift) {
  if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') return shift ? kShiftedDigits[key - '0'] : static_cast<char>(key);
  if (key >= 0x60 && key <= 0x69) return static_cast<char>('0' + key - 0x60);  // keypad digits
  for (const PunctKey& k : kPunctKeys) {
    if (k.key == key) return shift ? k.shifted : k.plain;
  }
  return 0;
}

}  // namespace pino
