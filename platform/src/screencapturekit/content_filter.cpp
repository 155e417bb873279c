// Content filters, stream configurations and the keys of a frame's attachments.
#include "macsim/faults.h"
#include "macsim/screencapturekit.h"

const CFStringRef SCStreamFrameInfoStatus = CFSTR("SCStreamFrameInfoStatus");
const CFStringRef SCStreamFrameInfoContentRect = CFSTR("SCStreamFrameInfoContentRect");
const CFStringRef SCStreamFrameInfoScaleFactor = CFSTR("SCStreamFrameInfoScaleFactor");

namespace {

std::shared_ptr<SCContentFilter> make_filter() {
  if (macsim::fault_point("SCContentFilter.init").is_null()) return nullptr;
  return std::make_shared<SCContentFilter>(SCContentFilter::Private{});
}

}  // namespace

std::shared_ptr<SCContentFilter> SCContentFilter::initWithDesktopIndependentWindow(const SCWindowInfo& window) {
  auto filter = make_filter();
  if (!filter) return nullptr;
  filter->kind_ = Kind::window;
  filter->windowID_ = window.windowID;
  return filter;
}

std::shared_ptr<SCContentFilter> SCContentFilter::initWithDisplayExcludingWindows(
    const SCDisplayInfo& display, const std::vector<SCWindowInfo>& excluded) {
  auto filter = make_filter();
  if (!filter) return nullptr;
  filter->kind_ = Kind::display;
  filter->displayID_ = display.displayID;
  for (const auto& w : excluded) filter->excludedWindows_.push_back(w.windowID);
  return filter;
}

std::shared_ptr<SCContentFilter> SCContentFilter::initWithDisplayExcludingApplications(
    const SCDisplayInfo& display, const std::vector<SCRunningApplication>& applications,
    const std::vector<SCWindowInfo>& exceptingWindows) {
  auto filter = make_filter();
  if (!filter) return nullptr;
  filter->kind_ = Kind::display;
  filter->displayID_ = display.displayID;
  for (const auto& a : applications) filter->excludedPids_.push_back(a.processID);
  for (const auto& w : exceptingWindows) filter->exceptedWindows_.push_back(w.windowID);
  return filter;
}

std::shared_ptr<SCStreamConfiguration> SCStreamConfiguration::init() {
  if (macsim::fault_point("SCStreamConfiguration.init").is_null()) return nullptr;
  return std::make_shared<SCStreamConfiguration>();
}
