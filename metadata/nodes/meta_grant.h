// Grants and grantees: who holds which privilege on a role, a table or view,
// a table's or view's columns, a procedure, a function or a package.
//
// A grant node hangs under the object it is about (a role's list 0, a table's
// or view's object-grant and column-grant lists, the grant list of a
// procedure, a function or a package) and
// takes that object's node name. It owns its grantee nodes, one list per
// grantee kind; all grantees of one grant node share its privileges and its
// option, so one GRANT statement names them all. Grantee names and column
// names are held as the catalogue stores them (trimmed) and quoted when
// rendered.
//
// The loaders group the rows of the grant queries into grant nodes. They come
// in two forms: one reads the already opened statement, the other takes the
// rows as plain records (what the first one does after reading). Rows with an
// unknown privilege letter or grantee kind raise std::runtime_error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/nodes/loading_options.h"
#include "metadata/nodes/meta_node.h"

namespace tandelo {

namespace db {
class Statement;
}

class TMetaBaseTable;
class TMetaFunction;
class TMetaPackage;
class TMetaProcedure;
class TMetaRole;

// Privileges granted on one object, column privileges excluded. Parameter 0:
// the object type (13 role, 5 procedure, 15 function, 18 package, 0 table or
// view); parameter 1: the
// object's catalogue name. Columns: 0 user, 1 grantor, 2 privilege,
// 3 grant option, 4 user type, 5 field name (null but for a role granted
// as DEFAULT, Firebird 4's 'D'). A user's privileges from himself are an
// owner's, which the target gives by itself, except a role he granted
// himself (GRANT R TO SYSDBA).
inline constexpr std::string_view kObjectGrantQuery =
    "select   RDB$USER, RDB$GRANTOR, RDB$PRIVILEGE, RDB$GRANT_OPTION, "
    "RDB$USER_TYPE, RDB$FIELD_NAME from   RDB$USER_PRIVILEGES where   (RDB$USER <> "
    "RDB$GRANTOR or RDB$OBJECT_TYPE = 13) and (RDB$OBJECT_TYPE = ?) and   "
    "(RDB$RELATION_NAME = ?) and "
    "(RDB$FIELD_NAME is null or RDB$OBJECT_TYPE = 13) order by   RDB$GRANT_OPTION, "
    "RDB$USER_TYPE, RDB$USER, RDB$GRANTOR";

// Column privileges granted on one table or view; parameters as above, object
// type 0. Columns as above, then 5 column name.
inline constexpr std::string_view kFieldGrantQuery =
    "select   RDB$USER, RDB$GRANTOR, RDB$PRIVILEGE, RDB$GRANT_OPTION, "
    "RDB$USER_TYPE, RDB$FIELD_NAME from   RDB$USER_PRIVILEGES where   "
    "(RDB$USER <> RDB$GRANTOR) and (RDB$OBJECT_TYPE = ?) and   "
    "(RDB$RELATION_NAME = ?) and (RDB$FIELD_NAME is not null) order by   "
    "RDB$PRIVILEGE, RDB$GRANT_OPTION, RDB$USER_TYPE, RDB$USER, RDB$GRANTOR, "
    "RDB$FIELD_NAME";

// The values of RDB$USER_TYPE that name a grantee kind.
inline constexpr int32_t kGranteeView = 1, kGranteeTrigger = 2,
                         kGranteeProcedure = 5, kGranteeUser = 8,
                         kGranteeRole = 13, kGranteeFunction = 15,
                         kGranteePackage = 18;

enum class TTablePrivilege : uint8_t {
  tpSelect = 0, tpInsert, tpUpdate, tpDelete, tpReference,
};
using TTablePrivileges = TOptionSet<TTablePrivilege, 5>;
enum class TFieldPrivilege : uint8_t { fpUpdate = 0, fpReference = 1 };

// One grantee as the loaders pass it to a grant node.
struct TGrantee {
  std::string User;      // trimmed, catalogue form
  int32_t UserType = 0;  // RDB$USER_TYPE
  std::string Grantor;   // trimmed
  bool Option = false;   // WITH GRANT OPTION / WITH ADMIN OPTION
  bool Default = false;  // a role granted as DEFAULT (Firebird 4)
};

// One row of a grant query, as read: texts trimmed, `Privilege` the first
// character of the privilege column (0 when it is null).
struct TGrantRow {
  std::string User;
  std::string Grantor;
  char Privilege = 0;
  int32_t GrantOption = 0;
  int32_t UserType = 0;
  std::string Field;  // column grants; 'D' for a role granted as DEFAULT
};

// ---- grantees ----

class TMetaGrantee : public TMetaNode {
 public:
  explicit TMetaGrantee(TMetaNode* owner) : TMetaNode(owner) {}
  std::string_view NodeClass() const override { return "Grantee"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaGrantee; }
  // The grantee's name, quoted where SQL needs it.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  // The user who granted; stored, never rendered.
  const std::string& Grantor() const { return FGrantor; }
  void SetGrantor(std::string grantor) { FGrantor = std::move(grantor); }

 private:
  std::string FGrantor;
};

class TMetaUserGrantee : public TMetaGrantee {
 public:
  using TMetaGrantee::TMetaGrantee;
  std::string_view NodeClass() const override { return "User Grantee"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaUserGrantee; }
};

class TMetaRoleGrantee : public TMetaGrantee {
 public:
  using TMetaGrantee::TMetaGrantee;
  std::string_view NodeClass() const override { return "Role Grantee"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaRoleGrantee; }
};

class TMetaProcedureGrantee : public TMetaGrantee {
 public:
  using TMetaGrantee::TMetaGrantee;
  std::string_view NodeClass() const override { return "Procedure Grantee"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaProcedureGrantee; }
  // "PROCEDURE <name>"
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

class TMetaTriggerGrantee : public TMetaGrantee {
 public:
  using TMetaGrantee::TMetaGrantee;
  std::string_view NodeClass() const override { return "Trigger Grantee"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaTriggerGrantee; }
  // "TRIGGER <name>"
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

class TMetaViewGrantee : public TMetaGrantee {
 public:
  using TMetaGrantee::TMetaGrantee;
  std::string_view NodeClass() const override { return "View Grantee"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaViewGrantee; }
  // "VIEW <name>"
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

class TMetaFunctionGrantee : public TMetaGrantee {
 public:
  using TMetaGrantee::TMetaGrantee;
  std::string_view NodeClass() const override { return "Function Grantee"; }
  // "FUNCTION <name>"
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

class TMetaPackageGrantee : public TMetaGrantee {
 public:
  using TMetaGrantee::TMetaGrantee;
  std::string_view NodeClass() const override { return "Package Grantee"; }
  // "PACKAGE <name>"
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

// ---- grants ----

class TMetaGrant : public TMetaNode {
 public:
  // Takes the owner's node name.
  explicit TMetaGrant(TMetaNode* owner);
  std::string_view NodeClass() const override { return "Grant"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaGrant; }
  // "GRANT "; the subclasses write the rest of the statement.
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // The grantees of every list, list 0 first, separated by ", "; then
  // " WITH <keyword> OPTION" when the grant has its option and at least one
  // grantee; then ";".
  void SaveGranteesToDDLNode(std::string& stream, std::string_view option_keyword,
                             TDDLOptions options) const;

  // Appends a grantee node of the grantee's kind and takes its option.
  virtual void AddGrantee(const TGrantee& grantee) = 0;

  bool Option() const { return FOption; }
  void SetOption(bool option) { FOption = option; }

 private:
  bool FOption = false;
};

// The members of a role that share the ADMIN option and the DEFAULT
// keyword: users and, from Firebird 4 on, roles. A role granted to a role
// lets that role's members use it; Firebird refuses a grant that would
// close a circle of roles, which a source cannot hold, so the grants can be
// made in any order once every role exists.
class TMetaRoleGrant : public TMetaGrant {
 public:
  static constexpr int kUserGrantees = 0, kRoleGrantees = 1;
  explicit TMetaRoleGrant(TMetaNode* owner);
  std::string_view NodeClass() const override { return "Role Grant"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaRoleGrant; }
  // "<role>", then " [DEFAULT]", " [ADMIN]" as they apply
  std::string Name() const override;
  // "GRANT [DEFAULT] "<role>" TO <user>, ROLE <role>, ... [WITH ADMIN
  // OPTION];"
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
  // A role grantee (user type 13) joins the role list, any other the user
  // list: on Firebird 3, which grants roles to users only, a member named
  // like a role is a user.
  void AddGrantee(const TGrantee& grantee) override;

  // Whether the members hold the role as DEFAULT: theirs at every
  // attachment without naming it.
  bool Default() const { return FDefault; }

 private:
  bool FDefault = false;
};

// A grant on an object: grantees in seven lists by kind.
class TMetaObjectGrant : public TMetaGrant {
 public:
  static constexpr int kUserGrantees = 0, kRoleGrantees = 1,
                       kProcedureGrantees = 2, kTriggerGrantees = 3,
                       kViewGrantees = 4, kFunctionGrantees = 5,
                       kPackageGrantees = 6;
  explicit TMetaObjectGrant(TMetaNode* owner);
  // Raises std::runtime_error "Unsupported GRANT USER_TYPE %d" for a user
  // type that names no grantee kind.
  void AddGrantee(const TGrantee& grantee) override;
};

// EXECUTE on a procedure.
class TMetaProcedureGrant : public TMetaObjectGrant {
 public:
  using TMetaObjectGrant::TMetaObjectGrant;
  std::string_view NodeClass() const override { return "Procedure Grant"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaProcedureGrant; }
  // "<procedure> : EXECUTE [GRANT]"
  std::string Name() const override;
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

// EXECUTE on a PSQL function.
class TMetaFunctionGrant : public TMetaObjectGrant {
 public:
  using TMetaObjectGrant::TMetaObjectGrant;
  std::string_view NodeClass() const override { return "Function Grant"; }
  // "<function> : EXECUTE [GRANT]"
  std::string Name() const override;
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

// EXECUTE on a package.
class TMetaPackageGrant : public TMetaObjectGrant {
 public:
  using TMetaObjectGrant::TMetaObjectGrant;
  std::string_view NodeClass() const override { return "Package Grant"; }
  // "<package> : EXECUTE [GRANT]"
  std::string Name() const override;
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;
};

// Privileges on a whole table or view.
class TMetaTableGrant : public TMetaObjectGrant {
 public:
  using TMetaObjectGrant::TMetaObjectGrant;
  std::string_view NodeClass() const override { return "Table/View Grant"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaTableGrant; }
  // "<table> : <privileges> [GRANT]"
  std::string Name() const override;
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  TTablePrivileges Privileges() const { return FPrivileges; }
  void SetPrivileges(TTablePrivileges privileges) { FPrivileges = privileges; }

 private:
  TTablePrivileges FPrivileges;
};

// UPDATE or REFERENCES on some columns of a table or view.
class TMetaFieldGrant : public TMetaObjectGrant {
 public:
  using TMetaObjectGrant::TMetaObjectGrant;
  std::string_view NodeClass() const override { return "Field Grant"; }
  TMetaNodeType NodeType() const override { return TMetaNodeType::MetaFieldGrant; }
  // "<table> : UPDATE(<columns>) [GRANT]"
  std::string Name() const override;
  void SaveToDDLNode(std::string& stream, TDDLOptions options) const override;

  TFieldPrivilege Privilege() const { return FPrivilege; }
  void SetPrivilege(TFieldPrivilege privilege) { FPrivilege = privilege; }
  // The granted column names, catalogue form, in the order read.
  int FieldsCount() const { return static_cast<int>(FFields.size()); }
  const std::string& Fields(int i) const { return FFields.at(static_cast<size_t>(i)); }
  void AssignFields(const std::vector<std::string>& fields) { FFields = fields; }
  // Same names at every position, compared exactly.
  bool HasFields(const std::vector<std::string>& fields) const { return FFields == fields; }

 private:
  TFieldPrivilege FPrivilege = TFieldPrivilege::fpUpdate;
  std::vector<std::string> FFields;
};

// ---- loaders ----
// Each takes its parent and the grant query already bound and opened (or its
// rows), and appends grant nodes to the parent's list.

// Members of a role; option when the grant option column is 2 (ADMIN),
// DEFAULT when the field column is 'D'; members with the same option and
// DEFAULT share one grant node.
void LoadRoleGrants(TMetaRole& parent, db::Statement& grants);
void LoadRoleGrants(TMetaRole& parent, std::span<const TGrantRow> rows);
// EXECUTE grants of a procedure; option when the grant option column is 1.
void LoadProcedureGrants(TMetaProcedure& parent, db::Statement& grants);
void LoadProcedureGrants(TMetaProcedure& parent, std::span<const TGrantRow> rows);
// EXECUTE grants of a PSQL function or a package, grouped as a procedure's.
void LoadFunctionGrants(TMetaFunction& parent, db::Statement& grants);
void LoadFunctionGrants(TMetaFunction& parent, std::span<const TGrantRow> rows);
void LoadPackageGrants(TMetaPackage& parent, db::Statement& grants);
void LoadPackageGrants(TMetaPackage& parent, std::span<const TGrantRow> rows);
// Privileges on a table or view; grantees holding the same privileges with
// the same option share one grant node.
void LoadTableGrants(TMetaBaseTable& parent, db::Statement& grants);
void LoadTableGrants(TMetaBaseTable& parent, std::span<const TGrantRow> rows);
// Column privileges on a table or view; grantees holding the same privilege
// on the same columns with the same option share one grant node.
void LoadFieldGrants(TMetaBaseTable& parent, db::Statement& field_grants);
void LoadFieldGrants(TMetaBaseTable& parent, std::span<const TGrantRow> rows);

// The privilege words of a table grant: "ALL PRIVILEGES" for all five,
// otherwise the words in the order SELECT, INSERT, UPDATE, DELETE,
// REFERENCES joined by commas.
std::string TablePrivilegesText(TTablePrivileges privileges);

}  // namespace tandelo
