/*
 * Counts down armed faults and actions as the services ask, and fires an entry when its count
 * reaches zero. The Inject functions fill file-wide state; TakeFault, WriteRoom and BeforeCreate
 * use it up. A full disk is the exception: it lasts until it is armed anew or cleared.
 */
#include "platform/dos/dos_faults.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {
struct Fault {
  FaultOp op;
  int remaining;
  uint16_t error;
};
std::vector<Fault> faults;

int diskFullIn = 0;  // writes until the disk is full; 0 = not armed
bool diskFull = false;
uint32_t diskRoom = 0;

struct Action {
  FaultOp op;
  int remaining;
  std::function<void()> run;
};
std::vector<Action> actions;

int createActionIn = 0;  // host creates until the action; 0 = not armed
std::function<void(const std::string&)> createAction;
}  // namespace

// A count below 1 is ignored here, while the disk and create counts are raised to 1.
void InjectFault(FaultOp op, int nth, uint16_t error) {
  if (nth >= 1) faults.push_back({op, nth, error});
}

void InjectDiskFull(int nth, uint32_t room) {
  diskFullIn = std::max(nth, 1);
  diskFull = false;
  diskRoom = room;
}

void InjectBeforeCreate(int nth, std::function<void(const std::string& hostPath)> action) {
  createActionIn = std::max(nth, 1);
  createAction = std::move(action);
}

void InjectBefore(FaultOp op, int nth, std::function<void()> action) {
  if (nth >= 1) actions.push_back({op, nth, std::move(action)});
}

void ClearFaults() {
  actions.clear();
  createActionIn = 0;
  createAction = nullptr;
  faults.clear();
  diskFullIn = 0;
  diskFull = false;
  diskRoom = 0;
}

// Actions run before faults are counted, so a fault that an action arms with nth 1 for the same op
// strikes in this very call. Faults due together are used up together, and the first one armed
// gives the error.
uint16_t TakeFault(FaultOp op) {
  std::vector<std::function<void()>> due;
  for (auto& a : actions)
    if (a.op == op && --a.remaining == 0) due.push_back(std::move(a.run));
  std::erase_if(actions, [](const Action& a) { return a.remaining <= 0; });
  for (auto& run : due) run();  // taken out first: it may call the services
  uint16_t error = 0;
  for (auto& f : faults)
    if (f.op == op && --f.remaining == 0 && !error) error = f.error;
  std::erase_if(faults, [](const Fault& f) { return f.remaining <= 0; });
  return error;
}

// With nth 2 and room 100, writes of 50, 80 and 80 bytes get 50, 80 and 20, and later ones 0.
uint32_t WriteRoom(uint32_t count) {
  if (diskFullIn > 0 && --diskFullIn == 0) diskFull = true;
  if (!diskFull) return count;
  uint32_t n = std::min(count, diskRoom);
  diskRoom -= n;
  return n;
}

void BeforeCreate(const std::string& hostPath) {
  if (createActionIn == 0 || --createActionIn > 0) return;
  // Moved out and cleared before it runs, so the action can arm a new one.
  auto action = std::move(createAction);
  createAction = nullptr;
  if (action) action(hostPath);
}

}  // namespace platform
