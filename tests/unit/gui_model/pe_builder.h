// A PE32 file built in memory with the resources a test asks for, and the
// icon resources that go into one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace pino::test {

// Writes v little-endian into f[at..at+3]. It only assigns and never grows the vector, so f must
// already hold at+4 bytes.
inline void Set32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The resource section and headers of a PE32 file holding resources
// (type, id, data), sorted by type and id.
inline std::vector<uint8_t> BuildPe(const std::map<uint32_t, std::map<uint32_t, std::vector<uint8_t>>>& resources) {
  // The resource section's RVA. The section header, the resource data directory and every data
  // entry's address all use it.
  constexpr uint32_t kRva = 0x1000;
  std::vector<uint8_t> rsrc;
  // Layout: root directory at 0, one type directory per type from names, one 24-byte language
  // directory per resource from langs, one 16-byte data entry per resource from entries, then data
  // from blobs. For one type of two items: 24, 56, 104, 136.
  size_t names = 16 + 8 * resources.size();
  size_t count = 0;
  for (const auto& [type, items] : resources) {
    (void)type;
    count += items.size();
  }
  size_t langs = names;
  for (const auto& [type, items] : resources) {
    (void)type;
    langs += 16 + 8 * items.size();
  }
  size_t entries = langs + 24 * count;
  size_t blobs = entries + 16 * count;
  rsrc.resize(blobs, 0);
  // Sets only the low byte of the 16-bit id-entry count at offset 14 of a directory header, so
  // counts stay below 256.
  const auto dir = [&](size_t at, size_t ids) {
    rsrc[at + 14] = static_cast<uint8_t>(ids);
  };
  dir(0, resources.size());
  size_t t = 0, nameAt = names, langAt = langs, entryAt = entries;
  for (const auto& [type, items] : resources) {
    Set32(rsrc, 16 + 8 * t, type);
    // The high bit marks a subdirectory offset; the language entry's offset lacks it because it
    // points at a data entry.
    Set32(rsrc, 16 + 8 * t + 4, 0x80000000u | static_cast<uint32_t>(nameAt));
    dir(nameAt, items.size());
    size_t i = 0;
    for (const auto& [id, data] : items) {
      Set32(rsrc, nameAt + 16 + 8 * i, id);
      Set32(rsrc, nameAt + 16 + 8 * i + 4, 0x80000000u | static_cast<uint32_t>(langAt));
      dir(langAt, 1);
      Set32(rsrc, langAt + 16, 1041);
      Set32(rsrc, langAt + 20, static_cast<uint32_t>(entryAt));
      // Data goes on in map order, so its offset is rsrc.size() before the insert; adding kRva
      // makes it an address.
      Set32(rsrc, entryAt, kRva + static_cast<uint32_t>(rsrc.size()));
      Set32(rsrc, entryAt + 4, static_cast<uint32_t>(data.size()));
      rsrc.insert(rsrc.end(), data.begin(), data.end());
      langAt += 24;
      entryAt += 16;
      ++i;
    }
    nameAt += 16 + 8 * items.size();
    ++t;
  }
  // The headers fit in the first 512 bytes, where the section's raw data begins.
  std::vector<uint8_t> pe(512 + rsrc.size(), 0);
  pe[0] = 'M';
  pe[1] = 'Z';
  Set32(pe, 0x3C, 64);
  pe[64] = 'P';
  pe[65] = 'E';
  pe[64 + 4] = 0x4C;
  pe[64 + 5] = 0x01;
  pe[64 + 6] = 1;    // one section
  pe[64 + 20] = 224;  // optional header size
  const size_t opt = 88;
  pe[opt] = 0x0B;
  pe[opt + 1] = 0x01;
  // Sixteen data directories; the resource one is the third, 16 bytes in.
  Set32(pe, opt + 92, 16);
  Set32(pe, opt + 96 + 16, kRva);
  Set32(pe, opt + 96 + 20, static_cast<uint32_t>(rsrc.size()));
  const size_t section = opt + 224;
  std::copy_n(".rsrc", 5, pe.begin() + section);
  Set32(pe, section + 8, static_cast<uint32_t>(rsrc.size()));
  Set32(pe, section + 12, kRva);
  Set32(pe, section + 16, static_cast<uint32_t>(rsrc.size()));
  Set32(pe, section + 20, 512);
  if (!rsrc.empty()) std::memcpy(pe.data() + 512, rsrc.data(), rsrc.size());
  return pe;
}

// An icon group resource: (size, icon id) per image, 8 bits a pixel.
inline std::vector<uint8_t> IconGroup(const std::vector<std::pair<int, uint16_t>>& images) {
  std::vector<uint8_t> g = {0, 0, 1, 0, static_cast<uint8_t>(images.size()), 0};
  for (const auto& [size, id] : images) {
    // The cast turns size 256 into 0; the byte-size field stays 0.
    const uint8_t entry[14] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size), 0, 0, 1, 0, 8, 0,
                               0, 0, 0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    g.insert(g.end(), entry, entry + 14);
  }
  return g;
}

}  // namespace pino::test
