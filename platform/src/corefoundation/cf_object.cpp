#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "cf_types.h"

namespace macsim {
namespace {

std::atomic<long> g_live{0};

struct TypeRegistry {
  std::mutex mutex;
  std::vector<std::string> names{"(invalid)"};  // id 0 is never handed out
};

TypeRegistry& types() {
  static auto* registry = new TypeRegistry;  // leaked: CF objects may die during static destruction
  return *registry;
}

}  // namespace

CFObject::CFObject(CFTypeID type) : type_(type), immortal_(false) { g_live.fetch_add(1, std::memory_order_relaxed); }

CFObject::CFObject(CFTypeID type, Immortal) : type_(type), immortal_(true) {}

CFObject::~CFObject() {
  if (!immortal_) g_live.fetch_sub(1, std::memory_order_relaxed);
}

void CFObject::retain() const {
  if (!immortal_) refs_.fetch_add(1, std::memory_order_relaxed);
}

void CFObject::release() const {
  if (immortal_) return;
  const CFIndex before = refs_.fetch_sub(1, std::memory_order_acq_rel);
  if (before == 1) {
    delete this;
  } else if (before <= 0) {
    fatal("CFRelease: over-released object of type %lu", type_);
  }
}

CFIndex CFObject::retainCount() const { return immortal_ ? LONG_MAX : refs_.load(std::memory_order_relaxed); }

CFTypeID cf_register_type(const char* name) {
  auto& registry = types();
  std::lock_guard lock(registry.mutex);
  registry.names.emplace_back(name);
  return registry.names.size() - 1;
}

long cf_live_count() { return g_live.load(std::memory_order_relaxed); }

}  // namespace macsim

CFTypeRef CFRetain(CFTypeRef object) {
  if (!object) macsim::fatal("CFRetain called with NULL");
  object->retain();
  return object;
}

void CFRelease(CFTypeRef object) {
  if (!object) macsim::fatal("CFRelease called with NULL");
  object->release();
}

CFIndex CFGetRetainCount(CFTypeRef object) {
  if (!object) macsim::fatal("CFGetRetainCount called with NULL");
  return object->retainCount();
}

CFTypeID CFGetTypeID(CFTypeRef object) {
  if (!object) macsim::fatal("CFGetTypeID called with NULL");
  return object->typeID();
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  if (!a || !b) macsim::fatal("CFEqual called with NULL");
  if (a == b) return true;
  return a->typeID() == b->typeID() && a->equals(*b);
}

CFHashCode CFHash(CFTypeRef object) {
  if (!object) macsim::fatal("CFHash called with NULL");
  return object->hash();
}

CFStringRef CFCopyTypeIDDescription(CFTypeID type) {
  auto& registry = macsim::types();
  std::string name;
  {
    std::lock_guard lock(registry.mutex);
    if (type == 0 || type >= registry.names.size()) return nullptr;
    name = registry.names[type];
  }
  return CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8);
}
