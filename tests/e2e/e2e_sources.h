// The source databases of the end-to-end suites. Each builder creates the
// database at a connection string (embedded path or "localhost:/path" with
// the server's password) and fills it completely.
#pragma once

#include <string>
#include <vector>

namespace tandelo::test {

// fixtures/hard_schema.sql on a UTF8 database, then, through the client
// library, what isql cannot write: arrays of every element kind (integer,
// smallint domain, numeric, double, date, char, varchar; one and two
// dimensions; NULL) and blobs of 16384, 16385 bytes and several megabytes,
// binary and text.
void BuildHardSource(const std::string& database, const std::string& password = "");

// fixtures/wire_schema.sql on a UTF8 database, with arrays and blobs
// written as for the hard source. It uses only the character sets and
// collations built into the engine, so that any server can hold it.
void BuildWireSource(const std::string& database, const std::string& password = "");

// fixtures/single_byte_schema.sql on a database whose default character
// set is WIN1252.
void BuildSingleByteSource(const std::string& database, const std::string& password = "");

// fixtures/gbk_schema.sql on a database whose default character set is
// GBK.
void BuildGbkSource(const std::string& database, const std::string& password = "");

// Writes arrays into `columns` of rows 1 and 3 of `table` (ID is the key):
// row 1 all set, row 3 every other column; other rows keep theirs. Every
// element differs from the others and from those of the other row. The
// server takes array text in the client's character set, `charset`.
void FillArrays(const std::string& database, const std::string& password,
                const std::string& table, const std::vector<std::string>& columns,
                const std::string& charset);

// One table, LONG_PUMP, of `rows` narrow rows, for runs that must be
// interrupted half-way.
void BuildLongSource(const std::string& database, int rows, const std::string& password = "");

}  // namespace tandelo::test
