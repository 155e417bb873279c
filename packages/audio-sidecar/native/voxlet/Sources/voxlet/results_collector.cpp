#include "results_collector.h"

#include <thread>

namespace voxlet {

ResultsCollector::ResultsCollector(std::shared_ptr<macsim::SpeechResultSequence> results) {
  std::promise<std::string> promise;
  collected_ = promise.get_future();
  std::thread([results = std::move(results), promise = std::move(promise)]() mutable {
    try {
      std::string text;
      while (auto result = results->next())
        if (result->isFinal) text += result->text;
      promise.set_value(std::move(text));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  }).detach();
}

std::string ResultsCollector::text() { return collected_.get(); }

}  // namespace voxlet
