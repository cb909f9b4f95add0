// The words a name cannot be written as bare. The tables are upper case,
// each entry distinct; the look-ups ignore ASCII case.
#pragma once

#include <array>
#include <string_view>

namespace tandelo {

// The keyword table: reserved and non-reserved words of Firebird's SQL
// dialect that MetaQuote encloses in double quotes whatever their case.
inline constexpr std::array<std::string_view, 328> kKeywords = {
    "ABS", "ACCENT", "ACOS", "ACTION", "ACTIVE", "ADD", "ADMIN", "AFTER",
    "ALL", "ALTER", "ALWAYS", "AND", "ANY", "AS", "ASC", "ASCENDING",
    "ASCII_CHAR", "ASCII_VAL", "ASIN", "AT", "ATAN", "ATAN2", "AUTO", "AVG",
    "BACKUP", "BEFORE", "BEGIN", "BETWEEN", "BIGINT", "BIN_AND", "BIN_OR",
    "BIN_SHL", "BIN_SHR", "BIN_XOR", "BIT_LENGTH", "BLOB", "BLOCK", "BOTH",
    "BREAK", "BY", "CASCADE", "CASE", "CAST", "CEIL", "CEILING", "CHAR",
    "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CLOSE",
    "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMENT", "COMMIT",
    "COMMITTED", "COMPUTED", "CONDITIONAL", "CONNECT", "CONSTRAINT",
    "CONTAINING", "COS", "COSH", "COT", "COUNT", "CREATE", "CROSS", "CSTRING",
    "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER",
    "CURSOR", "DATABASE", "DATE", "DATEADD", "DATEDIFF", "DAY", "DEBUG", "DEC",
    "DECIMAL", "DECLARE", "DECODE", "DEFAULT", "DELETE", "DELETING", "DESC",
    "DESCENDING", "DESCRIPTOR", "DIFFERENCE", "DISCONNECT", "DISTINCT", "DO",
    "DOMAIN", "DOUBLE", "DROP", "ELSE", "END", "ENTRY_POINT", "ESCAPE",
    "EXCEPTION", "EXECUTE", "EXISTS", "EXIT", "EXP", "EXTERNAL", "EXTRACT",
    "FETCH", "FILE", "FILTER", "FIRST", "FLOAT", "FLOOR", "FOR", "FOREIGN",
    "FREE_IT", "FROM", "FULL", "FUNCTION", "GDSCODE", "GENERATED", "GENERATOR",
    "GEN_ID", "GEN_UUID", "GLOBAL", "GRANT", "GROUP", "HASH", "HAVING", "HOUR",
    "IF", "IGNORE", "IIF", "IN", "INACTIVE", "INDEX", "INNER", "INPUT_TYPE",
    "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS",
    "ISOLATION", "JOIN", "KEY", "LAST", "LEADING", "LEAVE", "LEFT", "LENGTH",
    "LEVEL", "LIKE", "LIMBO", "LIST", "LN", "LOCK", "LOG", "LOG10", "LONG",
    "LOWER", "LPAD", "MANUAL", "MATCHED", "MATCHING", "MAX", "MAXVALUE",
    "MAXIMUM_SEGMENT", "MERGE", "MILLISECOND", "MIN", "MINUTE", "MINVALUE",
    "MOD", "MODULE_NAME", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR",
    "NEXT", "NO", "NOT", "NULLIF", "NULL", "NULLS", "NUMERIC", "OCTET_LENGTH",
    "OF", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER",
    "OUTPUT_TYPE", "OVERFLOW", "OVERLAY", "PAD", "PAGE", "PAGES", "PAGE_SIZE",
    "PARAMETER", "PASSWORD", "PI", "PLACING", "PLAN", "POSITION", "POST_EVENT",
    "POWER", "PRECISION", "PRESERVE", "PRIMARY", "PRIVILEGES", "PROCEDURE",
    "PROTECTED", "RAND", "RDB$DB_KEY", "READ", "REAL", "RECORD_VERSION",
    "RECREATE", "RECURSIVE", "REFERENCES", "RELEASE", "REPLACE", "REQUESTS",
    "RESERV", "RESERVING", "RESTART", "RESTRICT", "RETAIN", "RETURNING",
    "RETURNING_VALUES", "RETURNS", "REVERSE", "REVOKE", "RIGHT", "ROLE",
    "ROLLBACK", "ROUND", "ROW_COUNT", "ROWS", "RPAD", "SAVEPOINT",
    "SCALAR_ARRAY", "SCHEMA", "SECOND", "SEGMENT", "SELECT", "SENSITIVE",
    "SEQUENCE", "SET", "SHADOW", "SHARED", "SIGN", "SIN", "SINGULAR", "SINH",
    "SIZE", "SKIP", "SMALLINT", "SNAPSHOT", "SOME", "SORT", "SPACE", "SQLCODE",
    "SQRT", "STABILITY", "START", "STARTING", "STARTS", "STATEMENT",
    "STATISTICS", "SUBSTRING", "SUB_TYPE", "SUM", "SUSPEND", "TABLE", "TAN",
    "TANH", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEOUT", "TO",
    "TRAILING", "TRANSACTION", "TRIGGER", "TRIM", "TRUNC", "TYPE",
    "UNCOMMITTED", "UNDO", "UNION", "UNIQUE", "UPDATE", "UPDATING", "UPPER",
    "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARIABLE", "VARYING",
    "VIEW", "WAIT", "WEEK", "WEEKDAY", "WHEN", "WHERE", "WHILE", "WITH",
    "WORK", "WRITE", "YEAR", "YEARDAY",
};

// Every word Firebird 3 reserves: a name spelled like one of these is never
// taken as a name, so it must go out delimited, whichever rule writes it.
// Source: the keyword table of the Firebird 3.0 engine (Debian's
// firebird3.0-server-core 3.0.11, plugins/libEngine12.so), keeping the words
// its parser refuses as a column name (CREATE TABLE T (<word> INTEGER)). The
// words Firebird 3.0 made reserved are those Firebird's own source lists in
// doc/sql.extensions/README.keywords, but for RDB$GET_CONTEXT and
// RDB$SET_CONTEXT, which the 3.0 parser still takes as names. Non-reserved
// keywords (CONTINUE, NAME, SOURCE, ...) are taken as names too.
inline constexpr std::array<std::string_view, 198> kReservedWords = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN",
    "BETWEEN", "BIGINT", "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE",
    "CAST", "CHAR", "CHARACTER", "CHARACTER_LENGTH", "CHAR_LENGTH", "CHECK",
    "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
    "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT",
    "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
    "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING",
    "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END",
    "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
    "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE",
    "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER",
    "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS",
    "JOIN", "LEADING", "LEFT", "LIKE", "LOCALTIME", "LOCALTIMESTAMP", "LONG",
    "LOWER", "MAX", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL",
    "NCHAR", "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET",
    "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER", "PARAMETER", "PLAN",
    "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY",
    "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE",
    "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT",
    "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE",
    "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK",
    "ROW", "ROWS", "ROW_COUNT", "SAVEPOINT", "SCROLL", "SECOND", "SELECT",
    "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE",
    "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME",
    "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE",
    "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE",
    "VALUES", "VARCHAR", "VARIABLE", "VARYING", "VAR_POP", "VAR_SAMP", "VIEW",
    "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
};

// The words Firebird 4 reserves besides every word of kReservedWords: the
// words its parser refuses as a table or column name (Debian's
// firebird4.0-server 4.0.5, CREATE TABLE <word> and CREATE TABLE T (<word>
// INTEGER), in either dialect) that Firebird 3 takes as names. They are the
// reserved words of the Firebird 4.0 Language Reference but for COMMENT,
// which it lists and the 4.0 parser still takes as a name. The keywords
// Firebird 4 added without reserving them (BIND, SESSION, ZONE, ...) are
// taken as names by both.
inline constexpr std::array<std::string_view, 19> kReservedWordsAddedIn4 = {
    "BINARY", "DECFLOAT", "INT128", "LATERAL", "LOCAL", "PUBLICATION",
    "RDB$ERROR", "RDB$GET_CONTEXT", "RDB$GET_TRANSACTION_CN", "RDB$ROLE_IN_USE",
    "RDB$SET_CONTEXT", "RDB$SYSTEM_PRIVILEGE", "RESETTING", "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE", "UNBOUNDED", "VARBINARY", "WINDOW", "WITHOUT",
};

// The words of kReservedWordsAddedIn4 that Firebird 3 already reads as its
// own functions' names: followed by "(" in code written for Firebird 3, such
// a word calls the function, as it does for Firebird 4, and stays bare.
inline constexpr std::array<std::string_view, 2> kFunctionsReservedIn4 = {
    "RDB$GET_CONTEXT", "RDB$SET_CONTEXT",
};

}  // namespace tandelo
