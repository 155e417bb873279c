#include <atomic>

#include "macsim/coreaudio.h"

namespace {
std::atomic<long> g_live_descriptions{0};
}

CATapDescription::CATapDescription() { ++g_live_descriptions; }

CATapDescription::~CATapDescription() {
  if (uuid_) CFRelease(uuid_);
  --g_live_descriptions;
}

CATapDescription* CATapDescription::initStereoGlobalTapButExcludeProcesses(std::vector<AudioObjectID> processes) {
  auto* description = new CATapDescription;
  description->mixdown_ = true;
  description->mono_ = false;
  description->exclusive_ = true;  // the listed processes are the ones left out
  description->processes_ = std::move(processes);
  return description;
}

void CATapDescription::retain() { refs_.fetch_add(1, std::memory_order_relaxed); }

void CATapDescription::release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void CATapDescription::setName(std::string name) { name_ = std::move(name); }

void CATapDescription::setUUID(CFUUIDRef uuid) {
  if (uuid) CFRetain(uuid);
  if (uuid_) CFRelease(uuid_);
  uuid_ = uuid;
}

void CATapDescription::setPrivate(bool isPrivate) { private_ = isPrivate; }

void CATapDescription::setMuteBehavior(CATapMuteBehavior behavior) { mute_ = behavior; }

long CATapDescription::liveCount() { return g_live_descriptions.load(); }
