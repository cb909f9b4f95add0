// The line that ends a stopped run.
#include "clone/run_end.h"

#include <csignal>

#include <gtest/gtest.h>

#include "clone/interruption.h"
#include "db/database_error.h"
#include "db/status_codes.h"

namespace tandelo {
namespace {

TEST(RunEndTest, ARunEndingErrorIsOneLineThatSaysItsKindAndWhere) {
  const EDatabaseError full_disk(
      "unsuccessful metadata update\r\nI/O error during \"write\" operation for file "
      "\"/t.fdb\"\r\nError while trying to write to file\r\nNo space left on device\r\n"
      "Error Code: 1",
      db::status::kNoMetaUpdate, -902,
      {db::status::kNoMetaUpdate, db::status::kIoError, db::status::kIoWriteErr});
  EXPECT_EQ(FatalErrorLine(full_disk, "during Create Indices (IDX_A)"),
            "I/O error during Create Indices (IDX_A): unsuccessful metadata update; I/O error "
            "during \"write\" operation for file \"/t.fdb\"; Error while trying to write to "
            "file; No space left on device.");
  const EDatabaseError lost("connection shutdown.\r\nError Code: 62", db::status::kAttShutdown,
                            -902, {db::status::kAttShutdown});
  EXPECT_EQ(FatalErrorLine(lost, "while copying table T"),
            "Connection lost while copying table T: connection shutdown.");
  EXPECT_EQ(InterruptedLine(EInterrupted(SIGTERM), "while copying table T"),
            "Interrupted by SIGTERM while copying table T.");
}

}  // namespace
}  // namespace tandelo
