// Where the catalogue keeps the comments (RDB$DESCRIPTION) of each object
// kind, and the kind word COMMENT ON gives it.
//
// Every query returns the comments of one kind: columns 0 to 2 the parts of
// the object's name (catalogue form; null where the name has fewer parts, as
// the package of a procedure outside packages), column 3 the comment. A kind
// is read only when the load reads its objects (`Gate`); the database's own
// comment comes with the database-level step. The filters follow those of
// the object lists, so that no comment names an object the clone leaves out.
#pragma once

#include <array>
#include <string_view>

#include "metadata/nodes/loading_options.h"

namespace tandelo {

// Pairs the object word of a COMMENT ON statement with the load option that admits it and the SQL
// that finds its commented objects. The table is constant data and runs nothing itself: a reader
// can walk it, test Gate, run Query and handle the rows alike, because each query returns the same
// four columns. Names are filled from the right, so a domain uses column 2 alone, a table's column
// uses 1 and 2, and a packaged procedure's parameter uses 0, 1 and 2. The name columns are
// selected without trim, so any blank padding of the catalogue's CHAR columns comes along.
struct TCommentSource {
  // Not unique, so it cannot serve as a key alone: "COLUMN" stands once under OIDTable and once
  // under OIDView, since a view's column is commented on with the same word as a table's. Kind and
  // Gate together do tell the entries apart.
  std::string_view Kind;   // "TABLE", "PROCEDURE PARAMETER", ...
  // One gate can admit several kinds: OIDTable covers tables, their columns, indices and triggers,
  // and OIDDomain covers character sets and collations as well as domains. The trigger query does
  // not look at the relation, so comments of triggers on views also come under OIDTable.
  TOIDDatabase Gate;       // the object list the comments belong to
  // Tests RDB$DESCRIPTION for null in SQL, so an object without a comment gives no row. Adjacent
  // literals join with nothing between them, so each piece must carry its own blank at the break.
  // Package names are joined with "is not distinct from" because they are null outside packages,
  // where "=" would drop the row.
  std::string_view Query;
};

// The size is written out: one entry more than 19 fails to compile, while one fewer leaves a last
// entry with an empty Query, so change the number with the list. RDB$VIEW_BLR splits relations and
// columns between the table and view entries, so none is read twice. The FUNCTION filter keeps
// packaged functions, those with a module and those without an engine; a function with an engine
// but neither package nor module is left out. Parameters sort by type before number, which puts
// inputs (type 0) ahead of outputs.
inline constexpr std::array<TCommentSource, 19> kCommentSources = {{
    {"DATABASE", OIDDBCharset,
     "select   null, null, null, RDB$DESCRIPTION from   RDB$DATABASE where   "
     "RDB$DESCRIPTION is not null"},
    {"CHARACTER SET", OIDDomain,
     "select   null, null, RDB$CHARACTER_SET_NAME, RDB$DESCRIPTION from   "
     "RDB$CHARACTER_SETS where   RDB$DESCRIPTION is not null order by   "
     "RDB$CHARACTER_SET_NAME"},
    {"COLLATION", OIDDomain,
     "select   null, null, RDB$COLLATION_NAME, RDB$DESCRIPTION from   "
     "RDB$COLLATIONS where   RDB$DESCRIPTION is not null order by   "
     "RDB$COLLATION_NAME"},
    {"DOMAIN", OIDDomain,
     "select   null, null, RDB$FIELD_NAME, RDB$DESCRIPTION from   RDB$FIELDS "
     "where   (RDB$DESCRIPTION is not null) and   (not RDB$FIELD_NAME "
     "starting with 'RDB$') and   (RDB$SYSTEM_FLAG is null or RDB$SYSTEM_FLAG "
     "<> 1) order by   RDB$FIELD_NAME"},
    {"GENERATOR", OIDGenerator,
     "select   null, null, RDB$GENERATOR_NAME, RDB$DESCRIPTION from   "
     "RDB$GENERATORS where   (RDB$DESCRIPTION is not null) and   (not "
     "RDB$GENERATOR_NAME starting with 'RDB$') and   (not RDB$GENERATOR_NAME "
     "starting with 'SQL$') and   ((RDB$SYSTEM_FLAG is null) or "
     "(RDB$SYSTEM_FLAG <> 1)) order by   RDB$GENERATOR_NAME"},
    {"EXCEPTION", OIDException,
     "select   null, null, RDB$EXCEPTION_NAME, RDB$DESCRIPTION from   "
     "RDB$EXCEPTIONS where   RDB$DESCRIPTION is not null order by   "
     "RDB$EXCEPTION_NAME"},
    {"FUNCTION", OIDUDF,
     "select   null, RDB$PACKAGE_NAME, RDB$FUNCTION_NAME, RDB$DESCRIPTION from   "
     "RDB$FUNCTIONS where   (RDB$DESCRIPTION is not null) and   "
     "((RDB$SYSTEM_FLAG is null) or (RDB$SYSTEM_FLAG = 0)) and   "
     "((RDB$PACKAGE_NAME is not null) or (RDB$MODULE_NAME is not null) or "
     "(RDB$ENGINE_NAME is null)) order by   RDB$PACKAGE_NAME, "
     "RDB$FUNCTION_NAME"},
    {"FUNCTION PARAMETER", OIDUDF,
     "select   ARG.RDB$PACKAGE_NAME, ARG.RDB$FUNCTION_NAME, "
     "ARG.RDB$ARGUMENT_NAME, ARG.RDB$DESCRIPTION from   RDB$FUNCTION_ARGUMENTS "
     "ARG join RDB$FUNCTIONS FUN on (FUN.RDB$FUNCTION_NAME = "
     "ARG.RDB$FUNCTION_NAME and FUN.RDB$PACKAGE_NAME is not distinct from "
     "ARG.RDB$PACKAGE_NAME) where   (ARG.RDB$DESCRIPTION is not null) and   "
     "(ARG.RDB$ARGUMENT_NAME is not null) and   ((FUN.RDB$SYSTEM_FLAG is "
     "null) or (FUN.RDB$SYSTEM_FLAG = 0)) and   ((FUN.RDB$PACKAGE_NAME is not "
     "null) or (FUN.RDB$ENGINE_NAME is null)) order by   "
     "ARG.RDB$PACKAGE_NAME, ARG.RDB$FUNCTION_NAME, ARG.RDB$ARGUMENT_POSITION"},
    {"PACKAGE", OIDProcedure,
     "select   null, null, RDB$PACKAGE_NAME, RDB$DESCRIPTION from   "
     "RDB$PACKAGES where   (RDB$DESCRIPTION is not null) and   "
     "((RDB$SYSTEM_FLAG is null) or (RDB$SYSTEM_FLAG = 0)) order by   "
     "RDB$PACKAGE_NAME"},
    {"PROCEDURE", OIDProcedure,
     "select   null, RDB$PACKAGE_NAME, RDB$PROCEDURE_NAME, RDB$DESCRIPTION from "
     "  RDB$PROCEDURES where   (RDB$DESCRIPTION is not null) and   "
     "((RDB$SYSTEM_FLAG is null) or (RDB$SYSTEM_FLAG = 0)) order by   "
     "RDB$PACKAGE_NAME, RDB$PROCEDURE_NAME"},
    {"PROCEDURE PARAMETER", OIDProcedure,
     "select   RDB$PACKAGE_NAME, RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, "
     "RDB$DESCRIPTION from   RDB$PROCEDURE_PARAMETERS where   "
     "(RDB$DESCRIPTION is not null) and   ((RDB$SYSTEM_FLAG is null) or "
     "(RDB$SYSTEM_FLAG = 0)) order by   RDB$PACKAGE_NAME, RDB$PROCEDURE_NAME, "
     "RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"},
    {"TABLE", OIDTable,
     "select   null, null, RDB$RELATION_NAME, RDB$DESCRIPTION from   "
     "RDB$RELATIONS where   (RDB$DESCRIPTION is not null) and   "
     "((RDB$SYSTEM_FLAG is null) or (RDB$SYSTEM_FLAG <> 1)) and   "
     "(RDB$VIEW_BLR is null) order by   RDB$RELATION_NAME"},
    {"COLUMN", OIDTable,
     "select   null, RFR.RDB$RELATION_NAME, RFR.RDB$FIELD_NAME, "
     "RFR.RDB$DESCRIPTION from   RDB$RELATION_FIELDS RFR join RDB$RELATIONS "
     "REL on (REL.RDB$RELATION_NAME = RFR.RDB$RELATION_NAME) where   "
     "(RFR.RDB$DESCRIPTION is not null) and   ((REL.RDB$SYSTEM_FLAG is null) "
     "or (REL.RDB$SYSTEM_FLAG <> 1)) and   (REL.RDB$VIEW_BLR is null) order by "
     "  RFR.RDB$RELATION_NAME, RFR.RDB$FIELD_POSITION, RFR.RDB$FIELD_NAME"},
    {"INDEX", OIDTable,
     "select   null, null, RDB$INDEX_NAME, RDB$DESCRIPTION from   RDB$INDICES "
     "where   (RDB$DESCRIPTION is not null) and   ((RDB$SYSTEM_FLAG is null) "
     "or (RDB$SYSTEM_FLAG = 0)) order by   RDB$INDEX_NAME"},
    {"TRIGGER", OIDTable,
     "select   null, null, RDB$TRIGGER_NAME, RDB$DESCRIPTION from   "
     "RDB$TRIGGERS where   (RDB$DESCRIPTION is not null) and   "
     "((RDB$SYSTEM_FLAG is null) or (RDB$SYSTEM_FLAG = 0)) order by   "
     "RDB$TRIGGER_NAME"},
    {"VIEW", OIDView,
     "select   null, null, RDB$RELATION_NAME, RDB$DESCRIPTION from   "
     "RDB$RELATIONS where   (RDB$DESCRIPTION is not null) and   "
     "((RDB$SYSTEM_FLAG is null) or (RDB$SYSTEM_FLAG <> 1)) and   (not "
     "RDB$VIEW_BLR is null) order by   RDB$RELATION_NAME"},
    {"COLUMN", OIDView,
     "select   null, RFR.RDB$RELATION_NAME, RFR.RDB$FIELD_NAME, "
     "RFR.RDB$DESCRIPTION from   RDB$RELATION_FIELDS RFR join RDB$RELATIONS "
     "REL on (REL.RDB$RELATION_NAME = RFR.RDB$RELATION_NAME) where   "
     "(RFR.RDB$DESCRIPTION is not null) and   ((REL.RDB$SYSTEM_FLAG is null) "
     "or (REL.RDB$SYSTEM_FLAG <> 1)) and   (not REL.RDB$VIEW_BLR is null) "
     "order by   RFR.RDB$RELATION_NAME, RFR.RDB$FIELD_POSITION, "
     "RFR.RDB$FIELD_NAME"},
    {"ROLE", OIDRole,
     "select   null, null, RDB$ROLE_NAME, RDB$DESCRIPTION from   RDB$ROLES "
     "where   (RDB$DESCRIPTION is not null) and   ((RDB$SYSTEM_FLAG is null) "
     "or (RDB$SYSTEM_FLAG = 0)) order by   RDB$ROLE_NAME"},
    {"FILTER", OIDUDF,
     "select   null, null, RDB$FUNCTION_NAME, RDB$DESCRIPTION from   "
     "RDB$FILTERS where   (RDB$DESCRIPTION is not null) and   "
     "((RDB$SYSTEM_FLAG is null) or (RDB$SYSTEM_FLAG = 0)) order by   "
     "RDB$FUNCTION_NAME"},
}};

}  // namespace tandelo
