// AXValue: a point, size or rect wrapped as a CF object.
#include <array>
#include <cstring>

#include "macsim/accessibility.h"

namespace {

struct AXValueImpl final : __AXValue {
  AXValueImpl(AXValueType type, std::array<double, 4> doubles) : __AXValue(AXValueGetTypeID()), type(type), doubles(doubles) {}
  bool equals(const CFObject& other) const override {
    auto* value = dynamic_cast<const AXValueImpl*>(&other);
    return value && value->type == type && value->doubles == doubles;
  }
  const AXValueType type;
  const std::array<double, 4> doubles;  // CGPoint and CGSize use the first two
};

size_t doubleCount(AXValueType type) {
  switch (type) {
    case kAXValueCGPointType:
    case kAXValueCGSizeType:
      return 2;
    case kAXValueCGRectType:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

CFTypeID AXValueGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("AXValue");
  return id;
}

AXValueRef AXValueCreate(AXValueType type, const void* value) {
  const size_t count = doubleCount(type);
  if (count == 0 || !value) return nullptr;
  std::array<double, 4> doubles{};
  std::memcpy(doubles.data(), value, count * sizeof(double));
  return new AXValueImpl(type, doubles);
}

AXValueType AXValueGetType(AXValueRef value) {
  auto* impl = dynamic_cast<const AXValueImpl*>(value);
  return impl ? impl->type : kAXValueIllegalType;
}

Boolean AXValueGetValue(AXValueRef value, AXValueType type, void* out) {
  auto* impl = dynamic_cast<const AXValueImpl*>(value);
  if (!impl || impl->type != type || !out) return false;
  std::memcpy(out, impl->doubles.data(), doubleCount(type) * sizeof(double));
  return true;
}
