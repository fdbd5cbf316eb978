// The user, the computer and the local network.
#include "core/errors.h"
#include "core/pino.h"
#include "system/commands/commands.h"
#include "system/lan_info.h"

namespace pino {

namespace {

void CmdGetUserName(TfrmPino& frm) { frm.SetResult(GetLoginUserName(), "s"); }

void CmdGetComputerName(TfrmPino& frm) { frm.SetResult(GetLocalComputerName(), "s"); }

void CmdGetIpAddress(TfrmPino& frm) {
  const std::string host = frm.GetArgStr();
  frm.SetResult(GetLocalIPAddresses(host), "s");
}

// The Windows network's domains, computers and shared folders have no
// counterpart here: the commands give the empty text, as they do where the
// network has nothing to list, and leave a warning naming themselves.
void NothingToBrowse(TfrmPino& frm) {
  const std::string name = frm.currentCommand ? frm.currentCommand->name : std::string();
  ReportWarning(frm.base, "『%s』命令で列挙するネットワークはありません。空の結果を返します。", name);
  frm.SetResult(std::string(), "s");
}

// ?の: the domain or computer; an omitted one is the empty text.
void TakeNameArgument(TfrmPino& frm) {
  if (frm.base.omittedArgument) {
    frm.PopArgText();
    return;
  }
  frm.GetArgStr();
}

void CmdEnumNetworkComputers(TfrmPino& frm) {
  TakeNameArgument(frm);
  NothingToBrowse(frm);
}

void CmdEnumNetworkDomains(TfrmPino& frm) { NothingToBrowse(frm); }

void CmdEnumSharedFolders(TfrmPino& frm) {
  frm.GetArgStr();
  NothingToBrowse(frm);
}

}  // namespace

void RegisterLanCommands(HandlerTable& table) {
  table.Set(366, CmdGetUserName);
  table.Set(367, CmdGetComputerName);
  table.Set(368, CmdGetIpAddress);
  table.Set(354, CmdEnumNetworkComputers);
  table.Set(370, CmdEnumNetworkComputers);
  table.Set(372, CmdEnumNetworkDomains);
  table.Set(355, CmdEnumSharedFolders);
}

}  // namespace pino
