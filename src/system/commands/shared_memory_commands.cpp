// Named shared memory blocks: 共有保存 and 共有読込.
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/pino.h"
#include "system/commands/commands.h"
#include "system/shared_memory.h"

namespace pino {

namespace {

constexpr int32_t kBlockSize = 256;

// One mapping per block name serves the whole run. The blocks this run
// created are removed when the state goes, as a block vanishes with its
// last holder.
struct TSharedBlocks {
  std::map<std::string, std::unique_ptr<TCommonMemoryStream>> streams;
  ~TSharedBlocks() {
    for (auto& [name, stream] : streams) {
      if (stream->Created()) RemoveSharedBlock(stream->ObjectName());
    }
  }
};

TSharedBlocks& Blocks(TPinoBase& base) {
  static std::unordered_map<TPinoBase*, std::weak_ptr<TSharedBlocks>> states;
  std::shared_ptr<TSharedBlocks> state = states[&base].lock();
  if (!state) {
    state = std::make_shared<TSharedBlocks>();
    base.ownedObjects.push_back(state);
    states[&base] = state;
  }
  return *state;
}

TCommonMemoryStream& Block(TfrmPino& frm, const std::string& name) {
  TSharedBlocks& blocks = Blocks(frm.base);
  const std::string object = SharedBlockObjectName(name);
  auto found = blocks.streams.find(object);
  if (found != blocks.streams.end()) return *found->second;
  auto stream = std::make_unique<TCommonMemoryStream>(name, kBlockSize);
  return *blocks.streams.emplace(object, std::move(stream)).first->second;
}

void CmdSharedSave(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  TCommonMemoryStream& stream = Block(frm, name);
  // At most 256 bytes; a shorter text ends with a NUL.
  char buffer[kBlockSize] = {};
  const std::string value = frm.Sore().GetValue();
  std::memcpy(buffer, value.data(), std::min<size_t>(value.size(), kBlockSize));
  stream.Seek(0, 0);
  stream.Write(buffer, kBlockSize);
}

void CmdSharedLoad(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  TCommonMemoryStream& stream = Block(frm, name);
  std::string value;
  try {
    char buffer[kBlockSize] = {};
    stream.Seek(0, 0);
    const int32_t n = stream.Read(buffer, kBlockSize);
    value.assign(buffer, strnlen(buffer, static_cast<size_t>(std::max(n, 0))));
  } catch (const std::exception&) {
    value.clear();
  }
  THashNode& sore = frm.Sore();
  const bool empty = value.empty();
  sore.SetValue(std::move(value));
  if (!empty) TfrmPino::SetTypeTagFromValue(sore);
  frm.lastTag = sore.typeTag;
}

}  // namespace

void RegisterSharedMemoryCommands(HandlerTable& table) {
  table.Set(87, CmdSharedSave);
  table.Set(88, CmdSharedLoad);
}

}  // namespace pino
