// The kinds of object the census compares, one entry per kind: its name, the
// catalogue query that lists every object of the kind with its properties,
// which of the query's columns name the object and in which form each column
// is compared.
//
// The queries are the census's own, independent of the loaders: a kind the
// loaders do not read still shows here. Every row is keyed by what names the
// object for a user, never by what the server generates (INTEG_ and RDB$
// names of keys, indices and domains, internal ids), and its properties
// leave out what a copy may change by right (file names, owners, creation
// dates, compiled forms, statistics). Text comes back as the catalogue holds
// it; the census trims and compares.
//
// A kind the census should compare is one more entry here, named by the
// steps of the kind table (object_kinds.h) that create its objects: the
// census compares the kinds in the order of creation. An entry stands on
// its own (no entry refers to another).
//
// Firebird 4's catalogue has columns Firebird 3's lacks. A kind that reads
// them has a second query for a server of Firebird 4 or later; the first,
// for Firebird 3, gives what Firebird 4 holds by default in their place
// (SQL SECURITY unset, no system privilege, a disabled publication without
// tables), so that a copy between versions compares as well. What a copy
// onto another version makes differently by right (the stored code with the
// words that version reserves delimited, the types of its own system
// columns) the census expects (census.h); the two system kinds below read
// the target's system types for that.
#pragma once

#include <span>
#include <string_view>

namespace tandelo {

// How the census reads a column before it compares it.
enum class TCensusForm {
  kText,          // as it stands, blanks trimmed at both ends
  kDefault,       // a default clause: "DEFAULT" or "=" in front of the value is dropped
  kOrderedList,   // items "NNN:value" joined by kCensusListSeparator; compared in
                  // NNN order, shown without the numbers
  kGeneratorValue,  // holds a generator's catalogue name; compared by its current value
  kContext,       // never compared: what the census's expectations read (census.h)
};

// Separator of the items of a list column (LIST(..., ASCII_CHAR(31))).
inline constexpr char kCensusListSeparator = '\x1F';

struct TCensusColumn {
  std::string_view Label;  // what a difference line calls the property
  TCensusForm Form = TCensusForm::kText;
  // The first major version of Firebird that can hold what the column
  // tells (0: every version). When either side's server is older, the
  // copy could not keep it, and both sides read as Older.
  int Since = 0;
  std::string_view Older = {};
  // Holds stored SQL code (a body, a condition, a default, an expression),
  // which a copy onto another major version writes with the words that
  // version newly reserves delimited (CodeForReader, sql_text.h).
  bool Code = false;
};

// A column of stored SQL code.
constexpr TCensusColumn CodeColumn(std::string_view label,
                                   TCensusForm form = TCensusForm::kText) {
  return {label, form, 0, {}, true};
}

struct TCensusKind {
  std::string_view Kind;    // the kind as a difference line names it
  // How a line names one object: %1 to %9 stand for the key columns.
  std::string_view NameFormat;
  int KeyColumns;           // the leading columns that name the object
  std::span<const TCensusColumn> Columns;  // every column of the query, in order
  std::string_view Query;
  // The query on a server of Firebird 4 or later where it differs; empty:
  // Query.
  std::string_view Query4 = {};
  // The database's own settings (dialect, page size, sweep interval, page
  // buffers) follow the query's columns; they come from the database header,
  // not from a table.
  bool StoredSettings = false;
};

namespace census_detail {

// The sub-type of a type code, then whether it is a text Firebird 4 marks
// as BINARY or VARBINARY (sub-type 1 of CHAR and VARCHAR, of character set
// OCTETS); Firebird 3 holds the same text with sub-type 0.
#define TANDELO_CENSUS_SUB_TYPES(TYPE, SUB)                              \
  "iif(" TYPE " in (14, 37), 0, " SUB "), iif(" TYPE " in (14, 37) and " \
  SUB " = 1, 1, 0)"

// SQL pieces shared by the queries. F is the RDB$FIELDS row that holds a
// type; the list columns carry their position so that the census can order
// them.
#define TANDELO_CENSUS_TYPE(F)                                                            \
  F ".RDB$FIELD_TYPE, "                                                                   \
  TANDELO_CENSUS_SUB_TYPES(F ".RDB$FIELD_TYPE", "coalesce(" F ".RDB$FIELD_SUB_TYPE, 0)")   \
  ", " F ".RDB$FIELD_LENGTH, "                                                            \
  "coalesce(" F ".RDB$FIELD_SCALE, 0), coalesce(" F ".RDB$FIELD_PRECISION, 0), "          \
  "coalesce(" F ".RDB$CHARACTER_LENGTH, 0), coalesce(" F ".RDB$SEGMENT_LENGTH, 0), (select trim(CS.RDB$CHARACTER_SET_NAME) from RDB$CHARACTER_SETS CS " \
  "where CS.RDB$CHARACTER_SET_ID = " F ".RDB$CHARACTER_SET_ID), "                          \
  "(select list(lpad(D.RDB$DIMENSION, 3, '0') || ':' || D.RDB$LOWER_BOUND || ':' || "       \
  "D.RDB$UPPER_BOUND, ascii_char(31)) from RDB$FIELD_DIMENSIONS D "                         \
  "where D.RDB$FIELD_NAME = " F ".RDB$FIELD_NAME)"

// The collation named by a collation id within the character set of F.
#define TANDELO_CENSUS_COLLATION(F, ID)                                              \
  "(select trim(CO.RDB$COLLATION_NAME) from RDB$COLLATIONS CO "                      \
  "where CO.RDB$CHARACTER_SET_ID = " F ".RDB$CHARACTER_SET_ID and CO.RDB$COLLATION_ID = " \
  ID ")"

// A domain a user can name: their own or one of the system's, not the one
// the server made for a single column.
#define TANDELO_CENSUS_DOMAIN(F)                                                    \
  "iif(" F ".RDB$FIELD_NAME starting with 'RDB$' and coalesce(" F                   \
  ".RDB$SYSTEM_FLAG, 0) = 0, '', trim(" F ".RDB$FIELD_NAME))"

#define TANDELO_CENSUS_SEGMENTS(INDEX)                                                \
  "(select list(lpad(S.RDB$FIELD_POSITION, 3, '0') || ':' || trim(S.RDB$FIELD_NAME), " \
  "ascii_char(31)) from RDB$INDEX_SEGMENTS S where S.RDB$INDEX_NAME = " INDEX ")"

// A routine's name, with its package in front when it has one.
#define TANDELO_CENSUS_ROUTINE(PACKAGE, NAME) \
  "coalesce(trim(" PACKAGE ") || '.', '') || trim(" NAME ")"

// A BINARY or VARBINARY of Firebird 4 is a CHAR or VARCHAR of OCTETS on
// Firebird 3.
inline constexpr TCensusColumn kBinaryColumn = {"binary", TCensusForm::kText, 4, "0"};

inline constexpr TCensusColumn kDatabase[] = {
    {"database"}, {"default character set"}, {"linger"}, {"comment"},
    {"default sql security"},
    // StoredSettings
    {"dialect"}, {"page size"}, {"sweep interval"}, {"page buffers"}};

inline constexpr TCensusColumn kCharacterSet[] = {
    {"name"}, {"default collation"}, {"comment"}};

inline constexpr TCensusColumn kCollation[] = {
    {"name"}, {"character set"}, {"base collation"}, {"attributes"},
    {"specific attributes"}, {"comment"}};

inline constexpr TCensusColumn kDomain[] = {
    {"name"}, {"field type"}, {"sub type"}, kBinaryColumn, {"length"}, {"scale"}, {"precision"},
    {"character length"}, {"segment length"}, {"character set"},
    {"dimensions", TCensusForm::kOrderedList}, CodeColumn("default", TCensusForm::kDefault),
    CodeColumn("check"), {"not null"}, {"collation"}, {"comment"}};

inline constexpr TCensusColumn kRelation[] = {
    {"name"}, {"relation type"}, {"external file"}, CodeColumn("source"), {"comment"},
    {"sql security"}};

// "system column": for a view's column that selects a column of a system
// table, that column as TABLE.COLUMN; "view": "view" for a view's column.
inline constexpr TCensusColumn kColumn[] = {
    {"relation"}, {"name"}, {"position"}, {"domain"}, {"field type"}, {"sub type"},
    kBinaryColumn, {"length"}, {"scale"}, {"precision"}, {"character length"}, {"segment length"},
    {"character set"}, {"dimensions", TCensusForm::kOrderedList}, CodeColumn("computed by"),
    CodeColumn("default", TCensusForm::kDefault), {"not null"}, {"collation"}, {"identity"},
    {"comment"}, {"system column", TCensusForm::kContext}, {"view", TCensusForm::kContext}};

inline constexpr TCensusColumn kIndex[] = {
    {"name"}, {"table"}, {"unique"}, {"descending"}, {"inactive"}, CodeColumn("expression"),
    {"segments", TCensusForm::kOrderedList}, {"comment"}};

inline constexpr TCensusColumn kKey[] = {
    {"table"}, {"type"}, {"segments", TCensusForm::kOrderedList}, {"constraint name"},
    {"index name"}, {"descending"}, {"inactive"}};

inline constexpr TCensusColumn kForeignKey[] = {
    {"table"}, {"segments", TCensusForm::kOrderedList}, {"referenced table"},
    {"referenced segments", TCensusForm::kOrderedList}, {"constraint name"},
    {"index name"}, {"descending"}, {"inactive"}, {"on update"}, {"on delete"}};

inline constexpr TCensusColumn kCheck[] = {
    {"table"}, CodeColumn("condition"), {"constraint name"}};

inline constexpr TCensusColumn kTrigger[] = {
    {"name"}, {"relation"}, {"type"}, {"position"}, {"inactive"}, CodeColumn("source"),
    {"engine"}, {"entry point"}, {"comment"}, {"sql security"}};

inline constexpr TCensusColumn kProcedure[] = {
    {"name"}, {"type"}, CodeColumn("source"), {"engine"}, {"entry point"}, {"private"},
    {"comment"}, {"sql security"}};

inline constexpr TCensusColumn kProcedureParameter[] = {
    {"procedure"}, {"direction"}, {"name"}, {"position"}, {"domain"}, {"type of"},
    {"type of table"}, {"type of column"}, {"field type"}, {"sub type"}, kBinaryColumn,
    {"length"}, {"scale"}, {"precision"}, {"character length"}, {"segment length"},
    {"character set"}, {"dimensions", TCensusForm::kOrderedList},
    CodeColumn("default", TCensusForm::kDefault), {"not null"}, {"collation"}, {"comment"},
    {"type collation", TCensusForm::kContext}};

inline constexpr TCensusColumn kFunction[] = {
    {"name"}, {"module"}, {"entry point"}, {"return argument"}, {"engine"},
    CodeColumn("source"), {"deterministic"}, {"legacy"}, {"private"}, {"comment"},
    {"sql security"}};

inline constexpr TCensusColumn kFunctionArgument[] = {
    {"function"}, {"position"}, {"name"}, {"domain"}, {"passing"}, {"type of"},
    {"type of table"}, {"type of column"}, {"field type"}, {"sub type"}, kBinaryColumn,
    {"length"}, {"scale"}, {"precision"}, {"character set"},
    CodeColumn("default", TCensusForm::kDefault), {"not null"}, {"collation"}, {"comment"},
    {"type collation", TCensusForm::kContext}};

inline constexpr TCensusColumn kPackage[] = {
    {"name"}, CodeColumn("header"), CodeColumn("body"), {"comment"}, {"sql security"}};

inline constexpr TCensusColumn kGenerator[] = {
    {"name"}, {"initial value"}, {"increment"}, {"comment"},
    {"value", TCensusForm::kGeneratorValue}};

inline constexpr TCensusColumn kException[] = {{"name"}, {"message"}, {"comment"}};

inline constexpr TCensusColumn kRole[] = {{"name"}, {"comment"}, {"system privileges"}};

inline constexpr TCensusColumn kPrivilege[] = {
    {"privilege"}, {"object"}, {"column"}, {"grantee"}, {"option"}};

inline constexpr TCensusColumn kFilter[] = {
    {"name"}, {"input sub type"}, {"output sub type"}, {"module"}, {"entry point"},
    {"comment"}};

inline constexpr TCensusColumn kPublication[] = {{"name"}, {"enabled"}, {"auto enable"}};

inline constexpr TCensusColumn kPublicationTable[] = {{"publication"}, {"table"}};

inline constexpr TCensusColumn kMapping[] = {
    {"name"}, {"using"}, {"plugin"}, {"database"}, {"from type"}, {"from"}, {"to type"},
    {"to"}, {"comment"}};

// Tables (VIEW_BLR "null") or views ("not null").
#define TANDELO_CENSUS_RELATIONS(SQL_SECURITY, VIEW_BLR)                            \
  "select trim(RDB$RELATION_NAME), RDB$RELATION_TYPE, trim(RDB$EXTERNAL_FILE), "   \
  "RDB$VIEW_SOURCE, RDB$DESCRIPTION, " SQL_SECURITY " from RDB$RELATIONS "         \
  "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is " VIEW_BLR

#define TANDELO_CENSUS_TRIGGERS(SQL_SECURITY)                                              \
  "select trim(T.RDB$TRIGGER_NAME), trim(T.RDB$RELATION_NAME), T.RDB$TRIGGER_TYPE, "          \
  "T.RDB$TRIGGER_SEQUENCE, coalesce(T.RDB$TRIGGER_INACTIVE, 0), T.RDB$TRIGGER_SOURCE, "       \
  "trim(T.RDB$ENGINE_NAME), trim(T.RDB$ENTRYPOINT), T.RDB$DESCRIPTION, " SQL_SECURITY " "     \
  "from RDB$TRIGGERS T where coalesce(T.RDB$SYSTEM_FLAG, 0) = 0 and not exists "              \
  "(select 1 from RDB$CHECK_CONSTRAINTS CC where CC.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME)"

#define TANDELO_CENSUS_PACKAGES(SQL_SECURITY)                                              \
  "select trim(RDB$PACKAGE_NAME), RDB$PACKAGE_HEADER_SOURCE, RDB$PACKAGE_BODY_SOURCE, "      \
  "RDB$DESCRIPTION, " SQL_SECURITY " from RDB$PACKAGES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"

#define TANDELO_CENSUS_PROCEDURES(SQL_SECURITY)                                            \
  "select " TANDELO_CENSUS_ROUTINE("P.RDB$PACKAGE_NAME", "P.RDB$PROCEDURE_NAME") ", "        \
  "P.RDB$PROCEDURE_TYPE, P.RDB$PROCEDURE_SOURCE, trim(P.RDB$ENGINE_NAME), "                  \
  "trim(P.RDB$ENTRYPOINT), coalesce(P.RDB$PRIVATE_FLAG, 0), P.RDB$DESCRIPTION, "             \
  SQL_SECURITY " from RDB$PROCEDURES P where coalesce(P.RDB$SYSTEM_FLAG, 0) = 0"

#define TANDELO_CENSUS_FUNCTIONS(SQL_SECURITY)                                                  \
  "select " TANDELO_CENSUS_ROUTINE("FN.RDB$PACKAGE_NAME", "FN.RDB$FUNCTION_NAME") ", "           \
  "trim(FN.RDB$MODULE_NAME), trim(FN.RDB$ENTRYPOINT), FN.RDB$RETURN_ARGUMENT, "                  \
  "trim(FN.RDB$ENGINE_NAME), FN.RDB$FUNCTION_SOURCE, coalesce(FN.RDB$DETERMINISTIC_FLAG, 0), "   \
  "coalesce(FN.RDB$LEGACY_FLAG, 0), coalesce(FN.RDB$PRIVATE_FLAG, 0), FN.RDB$DESCRIPTION, "      \
  SQL_SECURITY " from RDB$FUNCTIONS FN where coalesce(FN.RDB$SYSTEM_FLAG, 0) = 0"

// SQL SECURITY in words, from Firebird 4's column; in its place on
// Firebird 3, which has none, NULL: unset.
#define TANDELO_CENSUS_SQL_SECURITY(COLUMN) \
  "case " COLUMN " when true then 'DEFINER' when false then 'INVOKER' end"
#define TANDELO_CENSUS_NO_SQL_SECURITY "cast(null as varchar(7))"

// Where a collation's ICU version stands in its specific attributes (0:
// nowhere).
#define TANDELO_CENSUS_ICU_AT "position('COLL-VERSION=' in CO.RDB$SPECIFIC_ATTRIBUTES)"

// The kind of an object or grantee in the privilege table, in words.
#define TANDELO_CENSUS_OBJECT_TYPE(TYPE)                                            \
  "case " TYPE " when 0 then 'table ' when 1 then 'view ' when 2 then 'trigger ' "  \
  "when 5 then 'procedure ' when 7 then 'exception ' when 8 then 'user ' "          \
  "when 9 then 'domain ' when 13 then 'role ' when 14 then 'generator ' "           \
  "when 15 then 'function ' when 17 then 'collation ' when 18 then 'package ' "     \
  "else 'object type ' || " TYPE " || ' ' end"

}  // namespace census_detail

// Every kind the census compares; its lines come out in the order of the
// kind table.
inline constexpr TCensusKind kCensusKinds[] = {
    {"Database", "%1", 1, census_detail::kDatabase,
     "select 'settings', trim(RDB$CHARACTER_SET_NAME), RDB$LINGER, RDB$DESCRIPTION, "
     TANDELO_CENSUS_NO_SQL_SECURITY " from RDB$DATABASE",
     "select 'settings', trim(RDB$CHARACTER_SET_NAME), RDB$LINGER, RDB$DESCRIPTION, "
     TANDELO_CENSUS_SQL_SECURITY("RDB$SQL_SECURITY") " from RDB$DATABASE",
     /*StoredSettings=*/true},
    {"Character set", "%1", 1, census_detail::kCharacterSet,
     "select trim(RDB$CHARACTER_SET_NAME), trim(RDB$DEFAULT_COLLATE_NAME), RDB$DESCRIPTION "
     "from RDB$CHARACTER_SETS"},
    {"Collation", "%1", 1, census_detail::kCollation,
     "select trim(CO.RDB$COLLATION_NAME), trim(CS.RDB$CHARACTER_SET_NAME), "
     "trim(CO.RDB$BASE_COLLATION_NAME), CO.RDB$COLLATION_ATTRIBUTES, "
     // The ICU version is the server's own: a copy takes the one of its
     // server, as a restore does.
     "iif(" TANDELO_CENSUS_ICU_AT " = 0, CO.RDB$SPECIFIC_ATTRIBUTES, "
     "overlay(CO.RDB$SPECIFIC_ATTRIBUTES placing '' from " TANDELO_CENSUS_ICU_AT " for "
     "iif(position(';', CO.RDB$SPECIFIC_ATTRIBUTES, " TANDELO_CENSUS_ICU_AT ") = 0, "
     "char_length(CO.RDB$SPECIFIC_ATTRIBUTES), "
     "position(';', CO.RDB$SPECIFIC_ATTRIBUTES, " TANDELO_CENSUS_ICU_AT ") - "
     TANDELO_CENSUS_ICU_AT " + 1))), "
     "CO.RDB$DESCRIPTION "
     "from RDB$COLLATIONS CO join RDB$CHARACTER_SETS CS "
     "on CS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID "
     "where coalesce(CO.RDB$SYSTEM_FLAG, 0) = 0"},
    {"Domain", "%1", 1, census_detail::kDomain,
     "select trim(F.RDB$FIELD_NAME), " TANDELO_CENSUS_TYPE("F") ", F.RDB$DEFAULT_SOURCE, "
     "F.RDB$VALIDATION_SOURCE, coalesce(F.RDB$NULL_FLAG, 0), "
     TANDELO_CENSUS_COLLATION("F", "F.RDB$COLLATION_ID") ", F.RDB$DESCRIPTION "
     "from RDB$FIELDS F "
     "where coalesce(F.RDB$SYSTEM_FLAG, 0) = 0 and not F.RDB$FIELD_NAME starting with 'RDB$'"},
    {"Generator", "%1", 1, census_detail::kGenerator,
     "select coalesce((select first 1 'identity of ' || trim(RF.RDB$RELATION_NAME) || '.' || "
     "trim(RF.RDB$FIELD_NAME) from RDB$RELATION_FIELDS RF "
     "where RF.RDB$GENERATOR_NAME = G.RDB$GENERATOR_NAME), trim(G.RDB$GENERATOR_NAME)), "
     "G.RDB$INITIAL_VALUE, G.RDB$GENERATOR_INCREMENT, G.RDB$DESCRIPTION, "
     "trim(G.RDB$GENERATOR_NAME) "
     "from RDB$GENERATORS G where coalesce(G.RDB$SYSTEM_FLAG, 0) in (0, 6)"},
    {"Exception", "%1", 1, census_detail::kException,
     "select trim(RDB$EXCEPTION_NAME), RDB$MESSAGE, RDB$DESCRIPTION from RDB$EXCEPTIONS "
     "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"},
    {"Table", "%1", 1, census_detail::kRelation,
     TANDELO_CENSUS_RELATIONS(TANDELO_CENSUS_NO_SQL_SECURITY, "null"),
     TANDELO_CENSUS_RELATIONS(TANDELO_CENSUS_SQL_SECURITY("RDB$SQL_SECURITY"), "null")},
    {"View", "%1", 1, census_detail::kRelation,
     TANDELO_CENSUS_RELATIONS(TANDELO_CENSUS_NO_SQL_SECURITY, "not null"),
     TANDELO_CENSUS_RELATIONS(TANDELO_CENSUS_SQL_SECURITY("RDB$SQL_SECURITY"), "not null")},
    {"Column", "%1.%2", 2, census_detail::kColumn,
     "select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), "
     // A column's place among its relation's, not its position number: a
     // dropped column leaves a gap in the numbers that a copy closes.
     "(select count(*) from RDB$RELATION_FIELDS RP "
     "where RP.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
     "and RP.RDB$FIELD_POSITION < RF.RDB$FIELD_POSITION), "
     TANDELO_CENSUS_DOMAIN("F") ", " TANDELO_CENSUS_TYPE("F") ", F.RDB$COMPUTED_SOURCE, "
     "RF.RDB$DEFAULT_SOURCE, coalesce(RF.RDB$NULL_FLAG, 0), "
     TANDELO_CENSUS_COLLATION("F", "coalesce(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID)") ", RF.RDB$IDENTITY_TYPE, "
     "RF.RDB$DESCRIPTION, "
     "(select first 1 trim(VR.RDB$RELATION_NAME) || '.' || trim(RF.RDB$BASE_FIELD) "
     "from RDB$VIEW_RELATIONS VR join RDB$RELATIONS SR on SR.RDB$RELATION_NAME = VR.RDB$RELATION_NAME "
     "where VR.RDB$VIEW_NAME = RF.RDB$RELATION_NAME and VR.RDB$VIEW_CONTEXT = RF.RDB$VIEW_CONTEXT "
     "and SR.RDB$SYSTEM_FLAG = 1), iif(R.RDB$VIEW_BLR is null, '', 'view') "
     "from RDB$RELATION_FIELDS RF "
     "join RDB$RELATIONS R on R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
     "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
     "where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0"},
    {"Key", "%2 of %1 (%3)", 3, census_detail::kKey,
     "select trim(C.RDB$RELATION_NAME), trim(C.RDB$CONSTRAINT_TYPE), "
     TANDELO_CENSUS_SEGMENTS("C.RDB$INDEX_NAME") ", "
     "iif(C.RDB$CONSTRAINT_NAME starting with 'INTEG_', '', trim(C.RDB$CONSTRAINT_NAME)), "
     "iif(I.RDB$INDEX_NAME starting with 'RDB$', '', trim(I.RDB$INDEX_NAME)), "
     "coalesce(I.RDB$INDEX_TYPE, 0), coalesce(I.RDB$INDEX_INACTIVE, 0) "
     "from RDB$RELATION_CONSTRAINTS C join RDB$INDICES I on I.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
     "where C.RDB$CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE') "
     "and coalesce(I.RDB$SYSTEM_FLAG, 0) = 0"},
    {"Foreign key", "%1 (%2) to %3 (%4)", 4, census_detail::kForeignKey,
     "select trim(C.RDB$RELATION_NAME), " TANDELO_CENSUS_SEGMENTS("C.RDB$INDEX_NAME") ", "
     "(select trim(P.RDB$RELATION_NAME) from RDB$INDICES P "
     "where P.RDB$INDEX_NAME = I.RDB$FOREIGN_KEY), "
     TANDELO_CENSUS_SEGMENTS("I.RDB$FOREIGN_KEY") ", "
     "iif(C.RDB$CONSTRAINT_NAME starting with 'INTEG_', '', trim(C.RDB$CONSTRAINT_NAME)), "
     "iif(I.RDB$INDEX_NAME starting with 'RDB$', '', trim(I.RDB$INDEX_NAME)), "
     "coalesce(I.RDB$INDEX_TYPE, 0), coalesce(I.RDB$INDEX_INACTIVE, 0), "
     "trim(R.RDB$UPDATE_RULE), trim(R.RDB$DELETE_RULE) "
     "from RDB$RELATION_CONSTRAINTS C join RDB$INDICES I on I.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
     "left join RDB$REF_CONSTRAINTS R on R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
     "where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and coalesce(I.RDB$SYSTEM_FLAG, 0) = 0"},
    {"Check", "on %1: %2", 2, census_detail::kCheck,
     "select trim(C.RDB$RELATION_NAME), (select first 1 T.RDB$TRIGGER_SOURCE "
     "from RDB$CHECK_CONSTRAINTS CC join RDB$TRIGGERS T on T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME "
     "where CC.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME), "
     "iif(C.RDB$CONSTRAINT_NAME starting with 'INTEG_', '', trim(C.RDB$CONSTRAINT_NAME)) "
     "from RDB$RELATION_CONSTRAINTS C where C.RDB$CONSTRAINT_TYPE = 'CHECK'"},
    {"Index", "%1", 1, census_detail::kIndex,
     "select trim(I.RDB$INDEX_NAME), trim(I.RDB$RELATION_NAME), coalesce(I.RDB$UNIQUE_FLAG, 0), "
     "coalesce(I.RDB$INDEX_TYPE, 0), coalesce(I.RDB$INDEX_INACTIVE, 0), "
     "I.RDB$EXPRESSION_SOURCE, " TANDELO_CENSUS_SEGMENTS("I.RDB$INDEX_NAME") ", "
     "I.RDB$DESCRIPTION from RDB$INDICES I "
     "where coalesce(I.RDB$SYSTEM_FLAG, 0) = 0 and not exists (select 1 from "
     "RDB$RELATION_CONSTRAINTS C where C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"},
    {"Trigger", "%1", 1, census_detail::kTrigger,
     TANDELO_CENSUS_TRIGGERS(TANDELO_CENSUS_NO_SQL_SECURITY),
     TANDELO_CENSUS_TRIGGERS(TANDELO_CENSUS_SQL_SECURITY("T.RDB$SQL_SECURITY"))},
    {"Package", "%1", 1, census_detail::kPackage,
     TANDELO_CENSUS_PACKAGES(TANDELO_CENSUS_NO_SQL_SECURITY),
     TANDELO_CENSUS_PACKAGES(TANDELO_CENSUS_SQL_SECURITY("RDB$SQL_SECURITY"))},
    {"Procedure", "%1", 1, census_detail::kProcedure,
     TANDELO_CENSUS_PROCEDURES(TANDELO_CENSUS_NO_SQL_SECURITY),
     TANDELO_CENSUS_PROCEDURES(TANDELO_CENSUS_SQL_SECURITY("P.RDB$SQL_SECURITY"))},
    // A parameter's or argument's collation is the one it names over its
    // type's; that of its type is read for the expectations alone.
    {"Parameter", "%3 of %1 (%2)", 3, census_detail::kProcedureParameter,
     "select " TANDELO_CENSUS_ROUTINE("PP.RDB$PACKAGE_NAME", "PP.RDB$PROCEDURE_NAME") ", "
     "iif(PP.RDB$PARAMETER_TYPE = 0, 'input', 'output'), trim(PP.RDB$PARAMETER_NAME), "
     "PP.RDB$PARAMETER_NUMBER, " TANDELO_CENSUS_DOMAIN("F") ", "
     "coalesce(PP.RDB$PARAMETER_MECHANISM, 0), trim(PP.RDB$RELATION_NAME), "
     "trim(PP.RDB$FIELD_NAME), " TANDELO_CENSUS_TYPE("F") ", PP.RDB$DEFAULT_SOURCE, "
     "coalesce(PP.RDB$NULL_FLAG, 0), "
     TANDELO_CENSUS_COLLATION("F", "PP.RDB$COLLATION_ID") ", PP.RDB$DESCRIPTION, "
     TANDELO_CENSUS_COLLATION("F", "F.RDB$COLLATION_ID") " "
     "from RDB$PROCEDURE_PARAMETERS PP "
     "join RDB$FIELDS F on F.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE "
     "where coalesce(PP.RDB$SYSTEM_FLAG, 0) = 0"},
    {"Function", "%1", 1, census_detail::kFunction,
     TANDELO_CENSUS_FUNCTIONS(TANDELO_CENSUS_NO_SQL_SECURITY),
     TANDELO_CENSUS_FUNCTIONS(TANDELO_CENSUS_SQL_SECURITY("FN.RDB$SQL_SECURITY"))},
    // An argument of a PSQL function has its type in its field source, an
    // argument of an external function in its own row.
    {"Argument", "%2 of %1", 2, census_detail::kFunctionArgument,
     "select " TANDELO_CENSUS_ROUTINE("A.RDB$PACKAGE_NAME", "A.RDB$FUNCTION_NAME") ", "
     "A.RDB$ARGUMENT_POSITION, trim(A.RDB$ARGUMENT_NAME), " TANDELO_CENSUS_DOMAIN("F") ", "
     "coalesce(A.RDB$MECHANISM, 0), coalesce(A.RDB$ARGUMENT_MECHANISM, 0), "
     "trim(A.RDB$RELATION_NAME), trim(A.RDB$FIELD_NAME), "
     "iif(F.RDB$FIELD_NAME is null, A.RDB$FIELD_TYPE, F.RDB$FIELD_TYPE), "
     TANDELO_CENSUS_SUB_TYPES(
         "iif(F.RDB$FIELD_NAME is null, A.RDB$FIELD_TYPE, F.RDB$FIELD_TYPE)",
         "coalesce(iif(F.RDB$FIELD_NAME is null, A.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SUB_TYPE), 0)")
     ", "
     "iif(F.RDB$FIELD_NAME is null, A.RDB$FIELD_LENGTH, F.RDB$FIELD_LENGTH), "
     "coalesce(iif(F.RDB$FIELD_NAME is null, A.RDB$FIELD_SCALE, F.RDB$FIELD_SCALE), 0), "
     "coalesce(iif(F.RDB$FIELD_NAME is null, A.RDB$FIELD_PRECISION, "
     "F.RDB$FIELD_PRECISION), 0), "
     "(select trim(CS.RDB$CHARACTER_SET_NAME) from RDB$CHARACTER_SETS CS "
     "where CS.RDB$CHARACTER_SET_ID = iif(F.RDB$FIELD_NAME is null, A.RDB$CHARACTER_SET_ID, "
     "F.RDB$CHARACTER_SET_ID)), "
     "A.RDB$DEFAULT_SOURCE, coalesce(A.RDB$NULL_FLAG, 0), "
     "(select trim(CO.RDB$COLLATION_NAME) from RDB$COLLATIONS CO "
     "where CO.RDB$CHARACTER_SET_ID = iif(F.RDB$FIELD_NAME is null, A.RDB$CHARACTER_SET_ID, "
     "F.RDB$CHARACTER_SET_ID) and CO.RDB$COLLATION_ID = A.RDB$COLLATION_ID), A.RDB$DESCRIPTION, "
     TANDELO_CENSUS_COLLATION("F", "F.RDB$COLLATION_ID") " "
     "from RDB$FUNCTION_ARGUMENTS A left join RDB$FIELDS F on F.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE "
     "where coalesce(A.RDB$SYSTEM_FLAG, 0) = 0"},
    // Firebird 4's system privileges as the hexadecimal digits of their
    // bytes; none on Firebird 3.
    {"Role", "%1", 1, census_detail::kRole,
     "select trim(RDB$ROLE_NAME), RDB$DESCRIPTION, '0000000000000000' from RDB$ROLES "
     "where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
     "select trim(RDB$ROLE_NAME), RDB$DESCRIPTION, hex_encode(RDB$SYSTEM_PRIVILEGES) "
     "from RDB$ROLES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"},
    // Every grant but those the server makes by itself: for an object's
    // owner (who differs when another user makes the copy) and, with no
    // grantor, on the system's own objects. A DDL privilege is named by its
    // object alone (SQL$TABLES), whose type Firebird 4 numbers one higher
    // than Firebird 3.
    {"Privilege", "%1 on %2%3 to %4%5", 5, census_detail::kPrivilege,
     "select trim(U.RDB$PRIVILEGE), iif(U.RDB$OBJECT_TYPE >= 20 and "
     "U.RDB$RELATION_NAME starting with 'SQL$', '', "
     TANDELO_CENSUS_OBJECT_TYPE("U.RDB$OBJECT_TYPE") ") || trim(U.RDB$RELATION_NAME), "
     "coalesce('.' || trim(U.RDB$FIELD_NAME), ''), "
     // Firebird 3 has no roles granted to roles: there a role granted to a
     // name that is a role's went to a user of that name, which Firebird 4
     // (and a restore there) reads as the role.
     TANDELO_CENSUS_OBJECT_TYPE(
         "iif(U.RDB$PRIVILEGE = 'M' and U.RDB$USER_TYPE = 8 and "
         "rdb$get_context('SYSTEM', 'ENGINE_VERSION') starting with '3.' and exists "
         "(select 1 from RDB$ROLES R where R.RDB$ROLE_NAME = U.RDB$USER), 13, U.RDB$USER_TYPE)")
     " || trim(U.RDB$USER), "
     "iif(coalesce(U.RDB$GRANT_OPTION, 0) = 0, '', ' with grant option') "
     "from RDB$USER_PRIVILEGES U "
     "where U.RDB$GRANTOR is not null and not (U.RDB$USER = U.RDB$GRANTOR and "
     "U.RDB$USER_TYPE = 8 and U.RDB$GRANT_OPTION = 1 and "
     "U.RDB$PRIVILEGE in ('S', 'I', 'U', 'D', 'R', 'X', 'G', 'C', 'L', 'O'))"},
    {"Filter", "%1", 1, census_detail::kFilter,
     "select trim(RDB$FUNCTION_NAME), RDB$INPUT_SUB_TYPE, RDB$OUTPUT_SUB_TYPE, "
     "trim(RDB$MODULE_NAME), trim(RDB$ENTRYPOINT), RDB$DESCRIPTION from RDB$FILTERS "
     "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"},
    // Firebird 3 has no publication: a new Firebird 4 database's stands
    // for it, disabled, with no table.
    {"Publication", "%1", 1, census_detail::kPublication,
     "select 'RDB$DEFAULT', 0, 0 from RDB$DATABASE",
     "select trim(RDB$PUBLICATION_NAME), RDB$ACTIVE_FLAG, RDB$AUTO_ENABLE "
     "from RDB$PUBLICATIONS"},
    {"Publication table", "%2 in %1", 2, census_detail::kPublicationTable,
     "select 'RDB$DEFAULT', '' from RDB$DATABASE where 1 = 0",
     "select trim(RDB$PUBLICATION_NAME), trim(RDB$TABLE_NAME) from RDB$PUBLICATION_TABLES"},
    {"Mapping", "%1", 1, census_detail::kMapping,
     "select trim(RDB$MAP_NAME), trim(RDB$MAP_USING), trim(RDB$MAP_PLUGIN), trim(RDB$MAP_DB), "
     "trim(RDB$MAP_FROM_TYPE), trim(RDB$MAP_FROM), RDB$MAP_TO_TYPE, trim(RDB$MAP_TO), "
     "RDB$DESCRIPTION from RDB$AUTH_MAPPING where coalesce(RDB$SYSTEM_FLAG, 0) = 0"},
};

namespace census_detail {

// The type of a system domain or of a system table's column on a server,
// named by the domain or by TABLE.COLUMN.
inline constexpr TCensusColumn kSystemType[] = {
    {"name"}, {"domain"}, {"field type"}, {"sub type"}, kBinaryColumn, {"length"}, {"scale"},
    {"precision"}, {"character length"}, {"segment length"}, {"character set"},
    {"dimensions", TCensusForm::kOrderedList}, {"collation"}};

}  // namespace census_detail

// The system domains, by name, with their types.
inline constexpr TCensusKind kSystemDomains = {
    "System domain", "%1", 1, census_detail::kSystemType,
    "select trim(F.RDB$FIELD_NAME), trim(F.RDB$FIELD_NAME), " TANDELO_CENSUS_TYPE("F") ", "
    TANDELO_CENSUS_COLLATION("F", "F.RDB$COLLATION_ID") " "
    "from RDB$FIELDS F where F.RDB$SYSTEM_FLAG = 1"};

// The columns of the system tables, as TABLE.COLUMN, with their domains and
// types.
inline constexpr TCensusKind kSystemColumns = {
    "System column", "%1", 1, census_detail::kSystemType,
    "select trim(RF.RDB$RELATION_NAME) || '.' || trim(RF.RDB$FIELD_NAME), "
    "trim(F.RDB$FIELD_NAME), " TANDELO_CENSUS_TYPE("F") ", "
    TANDELO_CENSUS_COLLATION("F", "coalesce(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID)") " "
    "from RDB$RELATION_FIELDS RF "
    "join RDB$RELATIONS R on R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
    "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "where R.RDB$SYSTEM_FLAG = 1"};

#undef TANDELO_CENSUS_SUB_TYPES
#undef TANDELO_CENSUS_TYPE
#undef TANDELO_CENSUS_COLLATION
#undef TANDELO_CENSUS_DOMAIN
#undef TANDELO_CENSUS_SEGMENTS
#undef TANDELO_CENSUS_ROUTINE
#undef TANDELO_CENSUS_OBJECT_TYPE
#undef TANDELO_CENSUS_RELATIONS
#undef TANDELO_CENSUS_TRIGGERS
#undef TANDELO_CENSUS_PACKAGES
#undef TANDELO_CENSUS_PROCEDURES
#undef TANDELO_CENSUS_FUNCTIONS
#undef TANDELO_CENSUS_SQL_SECURITY
#undef TANDELO_CENSUS_NO_SQL_SECURITY

}  // namespace tandelo
