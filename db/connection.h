// Connection: one attachment to a Firebird database through the client
// library, with the parameters it attaches with.
//
// The connection owns its attachment handle. Transactions and statements made
// on it register themselves, so that Detach can close their cursors and
// commit what is still active before the attachment goes. Every failure of
// the client library raises EDatabaseError.
//
// Text given to and read from the connection is UTF-8; the connection turns
// it into its character set's encoding and back (Encode, Decode).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/character_set.h"
#include "db/client_types.h"
#include "db/text_codec.h"

namespace tandelo::db {

class Transaction;
class Statement;

// What isc_database_info tells about an attached database.
struct DatabaseInfo {
  int32_t page_size = 0;            // isc_info_page_size
  std::string version;              // first string of isc_info_version
  std::string firebird_version;     // first string of isc_info_firebird_version
  // isc_info_set_page_buffers: the page buffer count stored in the database
  // (0: none, the server's default applies), not the cache in use.
  int32_t stored_page_buffers = 0;
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Set-up; each takes effect at the next Attach.
  void SetDatabaseName(std::string name) { database_name_ = std::move(name); }
  void SetUserName(std::string user) { user_name_ = std::move(user); }
  void SetPassword(std::string password) { password_ = std::move(password); }
  void SetCharacterSet(TCharacterSet charset);
  // On an attachment in NONE every text value arrives in its own column's
  // character set. Values declared NONE hold the bytes their writer sent,
  // which in the catalogue (exception messages, external file and module
  // names) is most often the database's default character set: this names
  // the set such values are read in. csNONE, the default, passes them
  // unchanged. It takes effect at once, without a new attachment, so one
  // transaction can serve the catalogue and the rows.
  void SetNoneTextCharset(TCharacterSet charset);
  // With `first`, such a value that is well-formed UTF-8 is read as UTF-8
  // (a client attached in UTF8 wrote it), and only the others in the set
  // above: for a copy that moves them into another set, where reading
  // UTF-8 bytes in a single-byte set would garble them.
  void SetNoneTextUtf8First(bool first) { none_text_utf8_first_ = first; }
  // The SQL dialect the connection attaches in and prepares and executes
  // every statement in (CreateDatabase: the dialect of the new database);
  // 3 unless set. A statement is read by the rules of this dialect, not the
  // database's: in dialect 1 a double quote begins a string and DATE is a
  // timestamp, so a database of dialect 1 is written to in dialect 1.
  void SetDialect(int dialect) { dialect_ = dialect; }
  int Dialect() const { return dialect_; }
  // isc_dpb_no_garbage_collect.
  void SetNoGarbageCollect(bool on) { no_garbage_collect_ = on; }
  // isc_dpb_no_db_triggers: database and DDL triggers do not fire for this
  // attachment. Only an administrator or the owner may ask it; for anyone
  // else Attach goes on without it.
  void SetNoDatabaseTriggers(bool on) { no_db_triggers_ = on; }
  // isc_dpb_force_write: switches the database's synchronous writes on or
  // off at the next Attach (the owner's right; the setting is stored in the
  // database). Nothing leaves the setting as it is.
  void SetForcedWrites(std::optional<bool> on) { forced_writes_ = on; }
  // isc_dpb_set_page_buffers with this count; 0 leaves the item out.
  void SetPageBuffers(int32_t buffers) { page_buffers_ = buffers; }
  // isc_dpb_sweep_interval: stores the database's sweep interval at the next
  // Attach (the owner's right). Nothing leaves it as it is.
  void SetSweepInterval(std::optional<int32_t> interval) { sweep_interval_ = interval; }
  // The page cache the embedded engine gives the database when this
  // attachment opens it: a per-database setting for this attachment only
  // (isc_dpb_config), stored nowhere, and sent to the engine inside this
  // process only, so that a server's cache, shared by its other users, is
  // never sized by this program. A count stored in the database still
  // wins, and so does a cache already open. When the embedded engine cannot
  // open the database, Attach goes on as usual. 0 leaves the setting out.
  void SetEmbeddedCachePages(int32_t pages) { embedded_cache_pages_ = pages; }

  // Takes every parameter above from `other` (name, user, password, both
  // character sets, dialect and each attach setting), for another
  // attachment to the same database that attaches as `other` did. Nothing
  // is attached or detached.
  void TakeSettingsOf(const Connection& other);

  // The connection string the connection was (or will be) opened with.
  const std::string& DatabaseName() const { return database_name_; }
  // The connection string is a plain path, which the engine in this process
  // opens (Attach goes through a server of this machine only when that
  // engine cannot).
  bool OpensInThisProcess() const;
  const std::string& UserName() const { return user_name_; }
  TCharacterSet CharacterSet() const { return codec_->charset(); }

  // Attaches with the parameters above.
  void Attach();
  // Closes the cursors of its statements, commits its active transactions,
  // then detaches. Does nothing when not attached.
  void Detach();
  bool Connected() const { return handle_ != 0; }
  // Lets go of an attachment that is gone (the server ended it, or the link
  // to it failed) without asking the server anything more: a server can
  // leave the rest of such a link unread, and the next request on it would
  // wait for ever. The client library closes its side of the link
  // (fb_cancel_operation with fb_cancel_abort; the server rolls back what
  // was open), then ends the transactions and statements on it and the
  // attachment by itself. The connection is no longer attached afterwards;
  // Attach makes a new attachment. Calls that find their attachment gone
  // cut their connection so (CheckStatus).
  void Cut();
  // Drops the attached database; the connection is detached afterwards.
  // The server answers a drop with success even when it kept the file (it
  // blanks the header first, then keeps the file when it is still ending
  // another attachment of the database): Drop attaches again to make sure,
  // and raises EDatabaseError when the file is still there.
  void Drop();
  // Creates the database the connection names, as its user with its
  // password, in its dialect: `page_size` bytes a page (0: the engine's
  // default) and `default_charset` as the default character set. Everything
  // travels in the parameters of the creation (isc_create_database), none of
  // it in a statement: Firebird 3 fails a CREATE DATABASE statement sent in
  // GBK with a password, and Firebird 3 and 4 one sent in GB18030 at all
  // ("string right truncation").
  // The creation's attachment speaks UTF8 whatever the default set, which
  // holds every name and path and does nothing else there. The new database
  // stays attached, in UTF8, as this connection's attachment (CharacterSet()
  // says UTF8 afterwards; SetCharacterSet and Attach again for another set).
  void CreateDatabase(int32_t page_size, TCharacterSet default_charset);

  DatabaseInfo Info();
  // The major version of the Firebird server this attachment is to (of the
  // engine in this process for a plain path): that of Info's
  // firebird_version, asked once per attachment.
  int ServerMajorVersion();

  // UTF-8 to this connection's encoding; raises EDatabaseError when a
  // character has no equivalent there.
  std::string Encode(std::string_view utf8) const;
  // This connection's encoding to UTF-8.
  std::string Decode(std::string_view text) const;
  // A text value of a result, declared in the character set with this
  // Firebird id, to UTF-8 (see SetNoneTextCharset).
  std::string DecodeValue(std::string_view text, int charset_id) const;

  // The client library's attachment handle (an isc_db_handle), for db/'s
  // direct calls.
  ClientHandle* Handle() { return &handle_; }

 private:
  friend class Transaction;
  friend class Statement;
  void Register(Transaction* transaction);
  void Unregister(Transaction* transaction);
  void Register(Statement* statement);
  void Unregister(Statement* statement);
  // The items every attachment sends, the creation's included: file name
  // form, user, password, `charset` as the attachment's set, dialect.
  std::vector<char> IdentityBuffer(TCharacterSet charset) const;
  std::vector<char> ParameterBuffer(bool no_db_triggers, bool embedded_cache) const;
  void AttachTrying(bool embedded_cache);
  void AttachWith(const std::vector<char>& dpb);
  // Closes cursors and ends transactions before the attachment goes.
  void ReleaseDependents();
  // After a drop: raises EDatabaseError when the database can still be
  // attached or its file is still there.
  void ConfirmDropped();

  std::string database_name_;
  std::string user_name_;
  std::string password_;
  std::unique_ptr<TextCodec> codec_ = std::make_unique<TextCodec>();
  std::unique_ptr<TextCodec> none_text_codec_;  // null: NONE values pass unchanged
  bool none_text_utf8_first_ = false;
  int dialect_ = 3;
  bool no_garbage_collect_ = false;
  bool no_db_triggers_ = false;
  std::optional<bool> forced_writes_;
  int32_t page_buffers_ = 0;
  std::optional<int32_t> sweep_interval_;
  int32_t embedded_cache_pages_ = 0;

  ClientHandle handle_ = 0;
  int server_major_version_ = 0;  // 0: not asked on this attachment yet
  std::vector<Transaction*> transactions_;
  std::vector<Statement*> statements_;
};

}  // namespace tandelo::db
