// CMSampleBuffer: one video frame with its image buffer, attachments and presentation time.
#include <new>

#include "macsim/coremedia.h"
#include "macsim/faults.h"

namespace {

struct SampleBufferImpl final : opaqueCMSampleBuffer {
  SampleBufferImpl() : opaqueCMSampleBuffer(CMSampleBufferGetTypeID()) {}
  ~SampleBufferImpl() override {
    if (image) CFRelease(image);
    if (attachments) CFRelease(attachments);
  }
  CVImageBufferRef image = nullptr;
  CFArrayRef attachments = nullptr;
  CMTime presentationTime = kCMTimeInvalid;
};

SampleBufferImpl* as_sample(CMSampleBufferRef buffer) {
  if (!buffer || buffer->typeID() != CMSampleBufferGetTypeID()) return nullptr;
  return static_cast<SampleBufferImpl*>(buffer);
}

}  // namespace

CFTypeID CMSampleBufferGetTypeID() {
  static const CFTypeID id = macsim::cf_register_type("CMSampleBuffer");
  return id;
}

Boolean CMSampleBufferIsValid(CMSampleBufferRef buffer) { return as_sample(buffer) != nullptr; }

CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef buffer) {
  if (macsim::fault_point("CMSampleBufferGetImageBuffer").is_null()) return nullptr;
  auto* sample = as_sample(buffer);
  return sample ? sample->image : nullptr;
}

CFArrayRef CMSampleBufferGetSampleAttachmentsArray(CMSampleBufferRef buffer, Boolean createIfNecessary) {
  auto* sample = as_sample(buffer);
  if (!sample) return nullptr;
  if (!sample->attachments && createIfNecessary) {
    CFMutableDictionaryRef empty =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFTypeRef values[1] = {empty};
    sample->attachments = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
    CFRelease(empty);
  }
  return sample->attachments;
}

CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef buffer) {
  auto* sample = as_sample(buffer);
  return sample ? sample->presentationTime : kCMTimeInvalid;
}

namespace macsim {

CMSampleBufferRef sample_buffer_create_for_frame(CVImageBufferRef imageBuffer, CFArrayRef attachments,
                                                 CMTime presentationTime) {
  auto* sample = new (std::nothrow) SampleBufferImpl;
  if (!sample) return nullptr;
  if (imageBuffer) sample->image = static_cast<CVImageBufferRef>(const_cast<CFObject*>(CFRetain(imageBuffer)));
  if (attachments) sample->attachments = static_cast<CFArrayRef>(CFRetain(attachments));
  sample->presentationTime = presentationTime;
  return sample;
}

}  // namespace macsim
