// Failure injection by facade function name. Every facade function whose failure system code checks
// begins with
//
//   auto fault = macsim::fault_point("CGWindowListCreateImage");
//   if (fault.is_null()) return nullptr;
//   if (fault.is_status()) return fault.status();
//
// fault_point counts the call, then acts on a fault set for that name:
//   - Fault::raise(name, reason): fault_point throws macsim::NSException itself;
//   - Fault::hold(): fault_point blocks until faults().release(name) (or clear / clearAll), then
//     returns "no fault" so the call goes on normally: a latch for race tests;
//   - Fault::null() / Fault::status(s): returned to the facade, which returns NULL / the status.
// A fault fires `times` times (forever when not given) and then stops.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "macsim/export.h"

namespace macsim {

class MACSIM_API Fault {
 public:
  enum class Kind { none, null, status, raise, hold };

  static Fault null() { return Fault(Kind::null); }
  static Fault status(int32_t status);
  static Fault raise(std::string name, std::string reason);
  static Fault hold() { return Fault(Kind::hold); }

  // Fire only the first `count` matching calls.
  Fault times(int count) const;

  Kind kind() const { return kind_; }
  int32_t statusCode() const { return status_; }
  const std::string& exceptionName() const { return exceptionName_; }
  const std::string& exceptionReason() const { return exceptionReason_; }
  std::optional<int> remaining() const { return times_; }

 private:
  explicit Fault(Kind kind) : kind_(kind) {}
  Kind kind_;
  int32_t status_ = 0;
  std::string exceptionName_;
  std::string exceptionReason_;
  std::optional<int> times_;
};

// What a fault point tells the facade to do. A default-constructed hit means "no fault".
class MACSIM_API FaultHit {
 public:
  FaultHit() = default;
  explicit FaultHit(Fault::Kind kind, int32_t status = 0) : kind_(kind), status_(status) {}
  bool is_null() const { return kind_ == Fault::Kind::null; }
  bool is_status() const { return kind_ == Fault::Kind::status; }
  int32_t status() const { return status_; }
  explicit operator bool() const { return kind_ != Fault::Kind::none; }

 private:
  Fault::Kind kind_ = Fault::Kind::none;
  int32_t status_ = 0;
};

class MACSIM_API FaultRegistry {
 public:
  void set(std::string_view name, Fault fault);
  // Removes the fault and lets every call it holds go on.
  void clear(std::string_view name);
  // Removes every fault, lets every held call go on and zeroes the call counters.
  void clearAll();
  // Lets the calls currently held at `name` go on; later calls are no longer held.
  void release(std::string_view name);

  // Calls that reached the fault point of `name` since the last clearAll, faulted or not.
  uint64_t count(std::string_view name) const;
  // Calls currently blocked at the fault point of `name`.
  int held(std::string_view name) const;
  // Blocks until at least `calls` calls are held at `name`; false on timeout.
  bool waitHeld(std::string_view name, int calls, std::chrono::milliseconds timeout) const;

  FaultHit hit(std::string_view name);  // what fault_point calls

  struct State;

 private:
  friend MACSIM_API FaultRegistry& faults();
  FaultRegistry();
  State* state_;
};

// The process-wide registry (part of the world; World::reset clears it).
MACSIM_API FaultRegistry& faults();

// Counts the call and applies its fault; throws NSException for a raise fault.
MACSIM_API FaultHit fault_point(std::string_view name);

}  // namespace macsim
