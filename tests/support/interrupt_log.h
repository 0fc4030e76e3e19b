// For tests that look at the interrupts a program issues: records them
// while it lives, and leaves the plain DOS environment behind.
#pragma once
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"

namespace testsupport {

class InterruptLog {
 public:
  InterruptLog() {
    platform::ClearIssuedInterrupts();
    platform::RecordInterrupts(true);
  }
  ~InterruptLog() {
    platform::RecordInterrupts(false);
    platform::ClearIssuedInterrupts();
    platform::SetEnvironmentProfile(platform::ProfilePlainDos());
  }
  InterruptLog(const InterruptLog&) = delete;
  InterruptLog& operator=(const InterruptLog&) = delete;
};

}  // namespace testsupport
