#include "db/connection.h"

#include <algorithm>

#include <ibase.h>

#include "db/client_version.h"
#include "db/database_error.h"
#include "db/server_version.h"
#include "db/statement.h"
#include "db/status.h"
#include "db/transaction.h"

namespace tandelo::db {
namespace {

void AppendString(std::vector<char>& dpb, char item, std::string_view value) {
  dpb.push_back(item);
  dpb.push_back(static_cast<char>(std::min<size_t>(value.size(), 255)));
  dpb.insert(dpb.end(), value.begin(), value.begin() + std::min<size_t>(value.size(), 255));
}

void AppendInteger(std::vector<char>& dpb, char item, int32_t value) {
  dpb.push_back(item);
  dpb.push_back(4);
  for (int shift = 0; shift < 32; shift += 8)
    dpb.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads one cluster of an information buffer: the first counted string of
// a version item, or an integer.
std::string FirstCountedString(const char* data, int length) {
  if (length < 2) return {};
  int text_length = static_cast<unsigned char>(data[1]);
  return std::string(data + 2, std::min(text_length, length - 2));
}

// A connection string with a colon names a server (host:path, inet://...);
// the client library reads it so on this platform, where no local path may
// hold one.
bool NamesServer(std::string_view connection_string) {
  return connection_string.find(':') != std::string_view::npos;
}

// The provider plugin of the engine that comes with this client library:
// Firebird 3's is Engine12, Firebird 4's (and 5's) Engine13.
std::string_view EngineProvider() {
  static const int major = ClientMajorVersion();
  return major <= 3 ? "Engine12" : "Engine13";
}

// A client library older than Firebird 4 knows none of the types Firebird 4
// added: a statement that reads one fails to prepare ("Data type unknown").
// The attachment asks the server to hand them over as text instead, which
// it writes with every digit of an INT128 or a DECFLOAT (the exponent and
// the sign of a zero too) and a time with its zone's name or offset, and
// reads back into the same value; as an input it converts the text to the
// column's type. The item is Firebird 4's isc_dpb_set_bind, whose number
// the older header lacks; Firebird 3's engine skips it.
constexpr char kDpbSetBind = 93;
#ifdef isc_dpb_set_bind
static_assert(kDpbSetBind == isc_dpb_set_bind);
#endif
constexpr std::string_view kNewTypesAsText =
    "int128 to varchar; decfloat to varchar; time zone to varchar";

bool ClientPredatesFirebird4() {
  static const bool older = ClientMajorVersion() < 4;
  return older;
}

}  // namespace

Connection::~Connection() {
  try {
    Detach();
  } catch (...) {
    // A destructor cannot report; the server ends the attachment itself.
  }
}

void Connection::SetCharacterSet(TCharacterSet charset) {
  if (charset != codec_->charset()) codec_ = std::make_unique<TextCodec>(charset);
}

void Connection::SetNoneTextCharset(TCharacterSet charset) {
  if (charset == TCharacterSet::csNONE)
    none_text_codec_.reset();
  else if (!none_text_codec_ || none_text_codec_->charset() != charset)
    none_text_codec_ = std::make_unique<TextCodec>(charset);
}

void Connection::TakeSettingsOf(const Connection& other) {
  database_name_ = other.database_name_;
  user_name_ = other.user_name_;
  password_ = other.password_;
  SetCharacterSet(other.CharacterSet());
  SetNoneTextCharset(other.none_text_codec_ ? other.none_text_codec_->charset()
                                            : TCharacterSet::csNONE);
  none_text_utf8_first_ = other.none_text_utf8_first_;
  dialect_ = other.dialect_;
  no_garbage_collect_ = other.no_garbage_collect_;
  no_db_triggers_ = other.no_db_triggers_;
  forced_writes_ = other.forced_writes_;
  page_buffers_ = other.page_buffers_;
  sweep_interval_ = other.sweep_interval_;
  embedded_cache_pages_ = other.embedded_cache_pages_;
}

std::vector<char> Connection::IdentityBuffer(TCharacterSet charset) const {
  std::vector<char> dpb = {isc_dpb_version1};
  // Names and paths are UTF-8 inside the program: said so, the client
  // library takes them as they are instead of reading them in the
  // connection's character set (where NONE cannot hold a byte above 127).
  dpb.push_back(isc_dpb_utf8_filename);
  dpb.push_back(0);
  if (!user_name_.empty()) AppendString(dpb, isc_dpb_user_name, user_name_);
  if (!password_.empty()) AppendString(dpb, isc_dpb_password, password_);
  AppendString(dpb, isc_dpb_lc_ctype, CharacterSetName(AttachmentCharacterSet(charset)));
  AppendInteger(dpb, isc_dpb_sql_dialect, dialect_);
  if (ClientPredatesFirebird4()) AppendString(dpb, kDpbSetBind, kNewTypesAsText);
  return dpb;
}

std::vector<char> Connection::ParameterBuffer(bool no_db_triggers, bool embedded_cache) const {
  std::vector<char> dpb = IdentityBuffer(codec_->charset());
  if (no_garbage_collect_) {
    dpb.push_back(isc_dpb_no_garbage_collect);
    dpb.push_back(0);
  }
  if (page_buffers_ > 0) AppendInteger(dpb, isc_dpb_set_page_buffers, page_buffers_);
  if (forced_writes_) AppendInteger(dpb, isc_dpb_force_write, *forced_writes_ ? 1 : 0);
  if (sweep_interval_) AppendInteger(dpb, isc_dpb_sweep_interval, *sweep_interval_);
  if (no_db_triggers) {
    dpb.push_back(isc_dpb_no_db_triggers);
    dpb.push_back(1);
    dpb.push_back(1);
  }
  if (embedded_cache) {
    // Per attachment: the client library takes the provider list from it,
    // the engine the settings it allows per database.
    std::string config = "Providers=";
    config += EngineProvider();
    config += "\nDefaultDbCachePages=";
    config += std::to_string(embedded_cache_pages_);
    AppendString(dpb, isc_dpb_config, config);
  }
  return dpb;
}

void Connection::Attach() {
  if (Connected()) Detach();
  if (embedded_cache_pages_ > 0 && !NamesServer(database_name_)) {
    try {
      AttachTrying(true);
      return;
    } catch (const EDatabaseError&) {
      // The engine in this process cannot open it (no rights to the file,
      // no engine installed, no such file): the usual attach tries every
      // way the client library knows and reports its own failure.
    }
  }
  AttachTrying(false);
}

void Connection::AttachTrying(bool embedded_cache) {
  try {
    AttachWith(ParameterBuffer(no_db_triggers_, embedded_cache));
  } catch (const EDatabaseError& error) {
    // Skipping triggers is an administrator's right; a plain user attaches
    // as usual rather than not at all.
    if (!no_db_triggers_ || error.GDSCode() != isc_adm_task_denied) throw;
    AttachWith(ParameterBuffer(false, embedded_cache));
  }
}

void Connection::AttachWith(const std::vector<char>& dpb) {
  server_major_version_ = 0;
  ISC_STATUS_ARRAY status;
  isc_attach_database(status, 0, database_name_.c_str(), &handle_,
                      static_cast<short>(dpb.size()), dpb.data());
  if (status[0] == 1 && status[1] != 0) {
    handle_ = 0;
    RaiseStatus(status);
  }
}

void Connection::ReleaseDependents() {
  for (Statement* statement : statements_) statement->Unprepare();
  for (Transaction* transaction : transactions_) {
    try {
      transaction->Commit();
    } catch (const EDatabaseError&) {
      // Commit has rolled the transaction back; detaching goes on.
    }
  }
}

bool Connection::OpensInThisProcess() const { return !NamesServer(database_name_); }

void Connection::Detach() {
  if (!Connected()) return;
  ReleaseDependents();
  // A dependent that found the attachment gone has cut it.
  if (!Connected()) return;
  ISC_STATUS_ARRAY status;
  isc_detach_database(status, &handle_);
  // Whatever the server said, this attachment is of no further use.
  handle_ = 0;
  CheckStatus(status);
}

void Connection::Drop() {
  if (Connected()) ReleaseDependents();
  // A dependent that found the attachment gone has cut it.
  if (!Connected())
    throw EDatabaseError("The database " + database_name_ + " is not attached.");
  ISC_STATUS_ARRAY status;
  isc_drop_database(status, &handle_);
  CheckStatus(status, *this);
  handle_ = 0;
  ConfirmDropped();
}

void Connection::ConfirmDropped() {
  try {
    Attach();
  } catch (const EDatabaseError& error) {
    const std::vector<int32_t>& codes = error.StatusCodes();
    if (std::find(codes.begin(), codes.end(), static_cast<int32_t>(isc_wrong_ods)) == codes.end())
      return;
    throw EDatabaseError("The server kept the file of the dropped database " + database_name_ +
                             ".\r\n" + error.what(),
                         error.GDSCode(), error.SQLCode(), codes);
  }
  Detach();
  throw EDatabaseError("The database " + database_name_ + " is still there after its drop.");
}

void Connection::Cut() {
  if (!Connected()) return;
  ISC_STATUS_ARRAY ignored;
  fb_cancel_operation(ignored, &handle_, fb_cancel_abort);
  // Not attached from here on: what follows sends nothing, and a failure
  // below cuts nothing again.
  isc_db_handle attachment = handle_;
  handle_ = 0;
  for (Statement* statement : statements_) statement->Unprepare();
  for (Transaction* transaction : transactions_) {
    try {
      transaction->Rollback();
    } catch (const EDatabaseError&) {
      // Ended all the same.
    }
  }
  isc_detach_database(ignored, &attachment);
}

void Connection::CreateDatabase(int32_t page_size, TCharacterSet default_charset) {
  if (Connected()) Detach();
  // UTF8 holds every character of every set: no default set depends on
  // the set of the attachment it is created through.
  constexpr TCharacterSet kCreationCharset = TCharacterSet::csUTF8;
  std::vector<char> dpb = IdentityBuffer(kCreationCharset);
  if (page_size > 0) AppendInteger(dpb, isc_dpb_page_size, page_size);
  AppendString(dpb, isc_dpb_set_db_charset, CharacterSetName(default_charset));
  server_major_version_ = 0;
  ISC_STATUS_ARRAY status;
  isc_create_database(status, 0, database_name_.c_str(), &handle_,
                      static_cast<short>(dpb.size()), dpb.data(), 0);
  if (status[0] == 1 && status[1] != 0) {
    handle_ = 0;
    RaiseStatus(status);
  }
  SetCharacterSet(kCreationCharset);
}

DatabaseInfo Connection::Info() {
  const char items[] = {isc_info_page_size, isc_info_version, isc_info_firebird_version,
                        isc_info_set_page_buffers, isc_info_end};
  char buffer[1024];
  ISC_STATUS_ARRAY status;
  isc_database_info(status, &handle_, sizeof items, items, sizeof buffer, buffer);
  CheckStatus(status, *this);

  DatabaseInfo info;
  const char* cursor = buffer;
  const char* end = buffer + sizeof buffer;
  while (cursor + 3 <= end && *cursor != isc_info_end) {
    const char item = *cursor;
    const int length = static_cast<int>(isc_vax_integer(cursor + 1, 2));
    const char* data = cursor + 3;
    if (data + length > end) break;
    if (item == isc_info_page_size)
      info.page_size = static_cast<int32_t>(isc_vax_integer(data, static_cast<short>(length)));
    else if (item == isc_info_version)
      info.version = FirstCountedString(data, length);
    else if (item == isc_info_firebird_version)
      info.firebird_version = FirstCountedString(data, length);
    else if (item == isc_info_set_page_buffers)
      info.stored_page_buffers =
          static_cast<int32_t>(isc_vax_integer(data, static_cast<short>(length)));
    cursor = data + length;
  }
  return info;
}

int Connection::ServerMajorVersion() {
  if (server_major_version_ == 0) server_major_version_ = MajorVersion(Info().firebird_version);
  return server_major_version_;
}

std::string Connection::Encode(std::string_view utf8) const {
  return codec_->Encode(utf8);
}

std::string Connection::Decode(std::string_view text) const {
  return codec_->Decode(text);
}

std::string Connection::DecodeValue(std::string_view text, int charset_id) const {
  constexpr int kNoneCharsetId = 0;
  if (charset_id == kNoneCharsetId && none_text_codec_ &&
      codec_->charset() == TCharacterSet::csNONE) {
    if (none_text_utf8_first_ && IsWellFormedUtf8(text)) return std::string(text);
    return none_text_codec_->Decode(text);
  }
  return codec_->Decode(text);
}

void Connection::Register(Transaction* transaction) {
  transactions_.push_back(transaction);
}

void Connection::Unregister(Transaction* transaction) {
  std::erase(transactions_, transaction);
}

void Connection::Register(Statement* statement) { statements_.push_back(statement); }

void Connection::Unregister(Statement* statement) { std::erase(statements_, statement); }

}  // namespace tandelo::db
