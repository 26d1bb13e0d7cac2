// The job log and the history: logs no later run acts on, so a run with nothing new
// waits for no disk to write them.
#include <gtest/gtest.h>

#include "job/results.h"
#include "support/platform_fixture.h"

namespace tarvo::testing {
namespace {

class JobLogTest : public PlatformTest {
 protected:
  void SetUp() override {
    state.setting(Setting::JobDir) = tmp.path().string();
    state.start_time = "12:00:00";
  }
};

TEST_F(JobLogTest, OnlyTheHistorysRewriteIsSynced) {
  write_job_log(state, p);  // the first run makes the history
  io.calls.clear();
  write_job_log(state, p);
  EXPECT_EQ(io.count(IoCall::Fsync), 0) << "the history is added to, nothing synced";
  std::string one_run = read_bytes(at("tarvo.his")).substr(read_bytes(at("tarvo.his")).size() / 2);

  // A history at its bound loses its oldest runs: the old file is replaced, durably.
  write_bytes(at("tarvo.his"), std::string(kHistoryBytes - one_run.size() / 2, 'x') + "\r\n" + one_run);
  io.calls.clear();
  write_job_log(state, p);
  EXPECT_EQ(io.count(IoCall::Fsync, "tarvo.his"), 1);
  EXPECT_EQ(io.count(IoCall::Fsync, "tarvo.log"), 0);
  EXPECT_EQ(read_bytes(at("tarvo.his")), one_run + one_run);
}

}  // namespace
}  // namespace tarvo::testing
