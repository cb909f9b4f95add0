// The events of triggers that belong to no table: database triggers and DDL
// triggers, as RDB$TRIGGER_TYPE stores them.
//
// A database trigger is stored as kDatabaseTriggerBase plus the number of its
// event. A DDL trigger has the kDDLTriggerFlag bit set, its phase in bit 0
// (0 BEFORE, 1 AFTER) and one bit per event; ANY DDL STATEMENT sets every
// event bit (kAnyDDLEvents). The event bits skip 13 to 15: 13 and 14 are the
// two kind flags.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tandelo {

inline constexpr int64_t kDatabaseTriggerBase = 8192;  // bit 13
inline constexpr int64_t kDDLTriggerFlag = 16384;      // bit 14
inline constexpr int64_t kTriggerKindMask = kDatabaseTriggerBase | kDDLTriggerFlag;
// The event bit of CREATE TRIGGER.
inline constexpr int kCreateTriggerBit = 10;
// The type of BEFORE ANY DDL STATEMENT: every bit from 1 to 62 but 13.
inline constexpr int64_t kAnyDDLEvents = INT64_C(0x7FFFFFFFFFFFDFFE);

// Database trigger events, by their number (type - kDatabaseTriggerBase).
inline constexpr std::array<std::string_view, 5> kDatabaseTriggerEvents = {
    "CONNECT", "DISCONNECT", "TRANSACTION START", "TRANSACTION COMMIT",
    "TRANSACTION ROLLBACK"};

struct TDDLTriggerEvent {
  int Bit;                // bit of the event in the stored type
  std::string_view Text;  // the event as CREATE TRIGGER names it
};

// DDL trigger events in bit order, which is the order they are written in.
inline constexpr std::array<TDDLTriggerEvent, 44> kDDLTriggerEvents = {{
    {1, "CREATE TABLE"},         {2, "ALTER TABLE"},
    {3, "DROP TABLE"},           {4, "CREATE PROCEDURE"},
    {5, "ALTER PROCEDURE"},      {6, "DROP PROCEDURE"},
    {7, "CREATE FUNCTION"},      {8, "ALTER FUNCTION"},
    {9, "DROP FUNCTION"},        {10, "CREATE TRIGGER"},
    {11, "ALTER TRIGGER"},       {12, "DROP TRIGGER"},
    {16, "CREATE EXCEPTION"},    {17, "ALTER EXCEPTION"},
    {18, "DROP EXCEPTION"},      {19, "CREATE VIEW"},
    {20, "ALTER VIEW"},          {21, "DROP VIEW"},
    {22, "CREATE DOMAIN"},       {23, "ALTER DOMAIN"},
    {24, "DROP DOMAIN"},         {25, "CREATE ROLE"},
    {26, "ALTER ROLE"},          {27, "DROP ROLE"},
    {28, "CREATE INDEX"},        {29, "ALTER INDEX"},
    {30, "DROP INDEX"},          {31, "CREATE SEQUENCE"},
    {32, "ALTER SEQUENCE"},      {33, "DROP SEQUENCE"},
    {34, "CREATE USER"},         {35, "ALTER USER"},
    {36, "DROP USER"},           {37, "CREATE COLLATION"},
    {38, "DROP COLLATION"},      {39, "ALTER CHARACTER SET"},
    {40, "CREATE PACKAGE"},      {41, "ALTER PACKAGE"},
    {42, "DROP PACKAGE"},        {43, "CREATE PACKAGE BODY"},
    {44, "DROP PACKAGE BODY"},   {45, "CREATE MAPPING"},
    {46, "ALTER MAPPING"},       {47, "DROP MAPPING"},
}};

}  // namespace tandelo
