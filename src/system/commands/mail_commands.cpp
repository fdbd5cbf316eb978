// メール送信 and メール受信: all settings come from the mail system
// variables; each command connects, works and disconnects.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/registry.h"
#include "system/commands/commands.h"
#include "system/commands/net_progress.h"
#include "system/mail_client.h"
#include "system/mail_message.h"
#include "system/mail_parse.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

using namespace syscmd;

// Goes into every sent message as draft.mailer; nothing else here reads it.
constexpr const char* kMailAgent = "pinotaru 1.84d";

// Every mail setting is read through here from the global words when the command runs, so a
// variable changed between commands applies to the next call.
std::string Variable(TfrmPino& frm, std::string_view name) { return frm.base.words.Global().GetValue(name, false); }

// Throws at once, so the first failed check ends the command; nothing after it runs, not even the
// connection.
[[noreturn]] void SendError(TfrmPino& frm, const std::string& reason) {
  throw EPino(FormatErrorMsg(frm.base, "メールの送信エラー。%s", reason));
}

// Same as SendError for receiving: the reason gets the receive prefix and the command stops there.
[[noreturn]] void ReceiveError(TfrmPino& frm, const std::string& reason) {
  throw EPino(FormatErrorMsg(frm.base, "メールの受信エラー。%s", reason));
}

// True for a CR or an LF anywhere in the text: "a@b\r\nBcc: c" gives true.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Pending events run first so the progress form can repaint; the sleep then blocks the thread,
// e.g. 100 becomes usleep(100000), and events that come in meanwhile wait for the next call.
void Pause(TfrmPino& frm, int milliseconds) {
  if (frm.loop) frm.loop->ProcessPendingEvents();
  ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

// The progress form of one mail command: shown with its stop button when
// 進行度表示ダイアログ is "1"; the stop flag ends the transfer that runs.
class MailProgress {
 public:
  // With no dialog host, or the switch not exactly "1", form_ becomes null and every later method,
  // the destructor included, does nothing.
  MailProgress(TfrmPino& frm, const std::string& message) : frm_(frm), form_(ProgressForm(frm)) {
    if (!form_ || !ProgressSwitchOn(frm)) {
      form_ = nullptr;
      return;
    }
    form_->Show();
    form_->SetStopVisible(true);
    form_->SetMessage(message);
    form_->SetPosition(0);
    // The callback holds its own copy of the shared pointer, so the flag it sets stays valid for
    // as long as the form keeps the callback.
    form_->SetOnStop([stop = stop_] { stop->requested = true; });
  }
  // Runs when a command throws as well, because the object is a local; it hides the form and
  // unhooks the stop callback.
  ~MailProgress() {
    if (!form_) return;
    form_->Hide();
    form_->SetOnStop(nullptr);
  }
  // A copy would hide the form and clear the callback a second time.
  MailProgress(const MailProgress&) = delete;
  MailProgress& operator=(const MailProgress&) = delete;

  void Message(const std::string& text) {
    if (form_) form_->SetMessage(text);
  }
  void Position(int position) {
    if (form_) form_->SetPosition(position);
  }
  // Every call hands out the same stop flag, and nothing here clears it, so one press also stops
  // the transfers that come later in the same command.
  TransferWatch Watch() { return TransferWatch{form_, frm_.loop, stop_.get()}; }

 private:
  TfrmPino& frm_;
  IProgressForm* form_;
  std::shared_ptr<TransferStop> stop_ = std::make_shared<TransferStop>();
};

// False for an empty path, a missing path or anything that is not a regular file, such as a
// folder; a zero-byte file gives true with empty bytes.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  struct stat st {};
  if (path.empty() || ::stat(OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(OsPath(path), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// A domain for the Message-ID: the sender's, when it is a plain host name.
std::string MessageIdDomain(const std::string& sender) {
  const size_t at = sender.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : sender.substr(at + 1);
  while (!domain.empty() && domain.back() == '>') domain.pop_back();
  for (char c : domain) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return "pinotaru.localhost";
  }
  return domain.empty() ? "pinotaru.localhost" : domain;
}

// The 64 random bits become exactly 16 lowercase hex digits, zero-padded; 20 bytes hold them and
// the terminator.
std::string RandomHex(std::mt19937_64& random) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return text;
}

// メール送信
void CmdSendMail(TfrmPino& frm) {
  // Host, recipient and body are required and checked in this order; only the first empty one is
  // reported.
  const std::string host = Variable(frm, "メールホスト");
  if (host.empty()) SendError(frm, "ホスト名が未設定です。");
  const std::string to = Variable(frm, "メール送信先");
  if (to.empty()) SendError(frm, "送信先が未設定です。");
  const std::string body = Variable(frm, "メール本文");
  if (body.empty()) SendError(frm, "本文が未設定です。");

  // An address is one header value: a line break in it would start a
  // header of its own.
  const std::string sender = TrimAll(Variable(frm, "メール送信元"));
  if (HasLineBreak(sender)) SendError(frm, "メールアドレスに改行が含まれています。");

  SmtpSettings settings;
  settings.host = host;
  settings.user = Variable(frm, "メールID");
  settings.password = Variable(frm, "メールパスワード");
  // LOGIN is used when the upper-cased method contains it anywhere, e.g. "login" or "AUTH LOGIN";
  // any other text leaves it false.
  settings.login = JUpperCase(Variable(frm, "メール認証方式")).find("LOGIN") != std::string::npos;

  // One generator serves both the Message-ID and the boundary, so the two get different random
  // parts.
  std::mt19937_64 random{std::random_device{}()};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // Local time from year to second as 14 digits with no separators; 32 bytes leave room.
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);

  MailDraft draft;
  draft.fromAddress = sender;
  draft.fromName = Variable(frm, "メール送信者名");
  draft.subject = Variable(frm, "メールタイトル");
  draft.body = body;
  draft.to = to;
  draft.cc = Variable(frm, "メールCC");
  // tm_gmtoff is the offset from UTC in seconds that localtime_r filled, e.g. nine hours ahead
  // gives 32400.
  draft.date = FormatMailDate(local, local.tm_gmtoff);
  // The Message-ID has the form <stamp.16hex@domain>.
  draft.messageId = "<" + std::string(stamp) + "." + RandomHex(random) + "@" + MessageIdDomain(sender) + ">";
  draft.mailer = kMailAgent;
  draft.boundary = "=_pinotaru_" + RandomHex(random);
  // Each non-blank line names one file, found through the search path; one unreadable file ends
  // the whole send before any connection.
  for (const std::string& line : SplitMailLines(Variable(frm, "メール添付ファイル"))) {
    if (TrimAll(line).empty()) continue;
    const std::string path = FindFileInSearchPath(frm.base, line);
    MailAttachment attachment;
    attachment.name = FileNamePart(path);
    if (!ReadWholeFile(path, attachment.bytes)) SendError(frm, "メールのデコードに失敗");
    draft.attachments.push_back(std::move(attachment));
  }
  // The whole message is built before connecting, so a failure in building it never opens the
  // progress form.
  const std::string message = BuildMailMessage(draft);

  // The envelope lists To, then CC, then BCC; BCC reaches only this list, because the draft has no
  // BCC field, and duplicate addresses are kept.
  std::vector<std::string> recipients = EnvelopeAddresses(JoinAddressLines(to));
  for (const char* list : {"メールCC", "メールBCC"}) {
    for (std::string& address : EnvelopeAddresses(JoinAddressLines(Variable(frm, list)))) {
      recipients.push_back(std::move(address));
    }
  }

  MailProgress progress(frm, "サーバーに接続中");
  if (frm.loop) frm.loop->ProcessPendingEvents();
  std::string reason;
  // The callback switches the label when SendMailMessage calls it; a connect failure and a send
  // failure get different texts, and only the send failure carries the reason.
  const SmtpOutcome outcome = SendMailMessage(settings, sender, recipients, message, progress.Watch(),
                                              [&progress] { progress.Message("メール送信"); }, reason);
  if (outcome == SmtpOutcome::kConnectFailed) SendError(frm, "接続に失敗");
  if (outcome == SmtpOutcome::kSendFailed) SendError(frm, "送信に失敗。" + reason);
  // After success the form shows 100 and the final label for 100 ms before the destructor hides
  // it.
  progress.Position(100);
  progress.Message("完了");
  Pause(frm, 100);
}

// ---- receiving ----------------------------------------------------------------

// Writes all bytes to a new file of that name; false (nothing left behind)
// when the name exists or the write fails.
enum class NewFile { kWritten, kExists, kFailed };

// O_EXCL makes the open fail with EEXIST when the name exists, so no existing file is ever
// overwritten; the mode is reduced by the umask.
NewFile WriteNewFile(const std::string& path, std::string_view bytes) {
  const std::string os = OsPath(path);
  const int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? NewFile::kExists : NewFile::kFailed;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write cut short by EINTR is retried; an error or a zero-byte write ends the loop, and the
    // partial file is then unlinked.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && done == bytes.size();
  if (!ok) ::unlink(os.c_str());
  return ok ? NewFile::kWritten : NewFile::kFailed;
}

// The one message used for every failed write or commit of a received file.
std::string WriteFailure(std::string_view name) {
  return "ファイル\"" + std::string(name) + "\"の、読み込みか書き込みに、失敗しました。";
}

// One mail into the folder (ends with "/"): its attachments under their own
// names ("_" put in front while the name is taken), the summary as the
// first free number N + ".txt" and the retrieved bytes as N + ".eml". The
// mail is deleted on the server only when all of that was written. False
// with the reason.
bool SaveReceivedMessage(TPop3Session& session, int i, const std::string& folder, bool deleteOnServer,
                         const TransferWatch& watch, std::string& reason) {
  // A failed retrieve or parse replaces any reason Retrieve set with one that names the mail
  // number.
  std::string raw;
  ReceivedMail mail;
  if (!session.Retrieve(i, raw, watch, reason) || !ParseReceivedMail(raw, mail)) {
    reason = std::to_string(i) + "番のメール受信に失敗しました。";
    return false;
  }
  // names keeps each name as SafeAttachmentName returned it, before any "_" is added, and
  // BuildMailSummary gets these.
  std::vector<std::string> names;
  for (const ReceivedMail::Attachment& attachment : mail.attachments) {
    const std::string name = SafeAttachmentName(attachment.name);
    names.push_back(name);
    std::string fileName = name;
    for (;;) {
      const NewFile result = WriteNewFile(folder + fileName, attachment.bytes);
      if (result == NewFile::kWritten) break;
      // Past 4096 bytes the search gives up: "a.pdf" taken leads to "_a.pdf", then "__a.pdf" and
      // so on, until a write succeeds or the limit is hit.
      if (result == NewFile::kFailed || fileName.size() > 4096) {
        reason = WriteFailure(folder + fileName);
        return false;
      }
      fileName = "_" + fileName;
    }
  }
  const std::string summary = BuildMailSummary(mail, names);
  std::string number;
  // Numbers are tried from 1 up: with 1.txt and 2.txt taken, the summary goes to 3.txt and number
  // is "3"; the exclusive create claims the number, and any other failure stops the search.
  for (long long n = 1;; ++n) {
    const NewFile result = WriteNewFile(folder + std::to_string(n) + ".txt", summary);
    if (result == NewFile::kWritten) {
      number = std::to_string(n);
      break;
    }
    if (result == NewFile::kFailed) {
      reason = WriteFailure(folder + std::to_string(n) + ".txt");
      return false;
    }
  }
  // The raw mail goes beside its summary; an old file of that name is
  // replaced only once the new one is complete.
  const std::string eml = folder + number + ".eml";
  TempFileBeside file(OsPath(eml));
  if (!file.Write(raw.data(), raw.size()) || !file.Commit(true)) {
    reason = WriteFailure(eml);
    return false;
  }
  // The delete comes only after every file for this mail is on disk; a failed delete keeps the
  // reason the session set.
  if (deleteOnServer && !session.Delete(i, watch, reason)) return false;
  return true;
}

// メール受信
void CmdReceiveMail(TfrmPino& frm) {
  // A relative folder with no ':' is joined to the base folder; the slashes are then normalized
  // and a trailing slash added, so folder + name makes a path.
  std::string folder = frm.GetArgStr();
  if (!IsAbsolutePath(folder) && folder.find(':') == std::string::npos) {
    folder = JoinPath(frm.base.baseFolder, folder);
  }
  folder = WithTrailingSlash(SlashPath(folder));
  if (Refused(frm, folder, Quoted(folder) + "へ書き込みます。")) return;
  {
    std::error_code ec;
    // An existing folder is no error; the directory check afterwards catches a plain file of that
    // name.
    std::filesystem::create_directories(OsPath(folder), ec);
    if (ec || !std::filesystem::is_directory(OsPath(folder), ec)) ReceiveError(frm, "メール受信用フォルダが作成できません。");
  }
  TPop3Session::Settings settings;
  settings.host = Variable(frm, "メールホスト");
  if (settings.host.empty()) ReceiveError(frm, "ホスト名が未設定です。");
  settings.user = Variable(frm, "メールID");
  if (settings.user.empty()) ReceiveError(frm, "ユーザーＩＤが未設定です。");
  settings.password = Variable(frm, "メールパスワード");
  if (settings.password.empty()) ReceiveError(frm, "パスワードが未設定です。");
  // APOP is used when the upper-cased method contains it anywhere.
  settings.apop = JUpperCase(Variable(frm, "メール認証方式")).find("APOP") != std::string::npos;
  const double deleteValue = TfrmPino::TextToNumber(Variable(frm, "メールサーバーから削除"));
  // The number is truncated: "0" and "0.7" keep mail on the server, "1" deletes it, and a
  // non-finite value also deletes.
  const bool deleteOnServer = std::isfinite(deleteValue) ? std::trunc(deleteValue) != 0 : true;

  MailProgress progress(frm, "メールの受信：ホストに接続中");
  if (frm.loop) frm.loop->ProcessPendingEvents();
  TPop3Session session;
  std::string reason;
  int count = 0;
  // Connect reports how many mails wait; mails are then handled one at a time, numbered 1 to
  // count.
  if (!session.Connect(settings, count, progress.Watch(), reason)) ReceiveError(frm, reason);
  const std::string total = std::to_string(count);
  progress.Message("メールの受信：" + total + " 通のメール");
  Pause(frm, 10);
  for (int i = 1; i <= count; ++i) {
    progress.Position(0);
    progress.Message(std::to_string(i) + "/" + total + "番目のメールを受信中");
    if (!SaveReceivedMessage(session, i, folder, deleteOnServer, progress.Watch(), reason)) {
      session.Close();  // QUIT: what was deleted so far stays deleted
      ReceiveError(frm, "メールの受信に失敗しました。" + reason);
    }
    progress.Position(100);
    Pause(frm, 10);
  }
  // Closing after the last mail ends the session in the normal way.
  session.Close();
}

}  // namespace

// Puts both mail handlers into the table under their command numbers.
void RegisterMailCommands(HandlerTable& table) {
  table.Set(138, CmdSendMail);
  table.Set(139, CmdReceiveMail);
}

}  // namespace pino
