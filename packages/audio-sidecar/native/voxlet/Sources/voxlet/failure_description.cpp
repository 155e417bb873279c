#include "failure_description.h"

#include <exception>
#include <new>

#include "macsim/speech.h"

namespace voxlet {

std::string describeCurrentFailure(const char* undescribed) {
  try {
    throw;
  } catch (const macsim::NSError& error) {
    return error.description();
  } catch (const std::bad_alloc&) {
    return kOutOfMemoryDescription;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return undescribed;
  }
}

}  // namespace voxlet
