// Collects the final results of one transcriber on a thread of its own, beside the analysis.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "macsim/speech.h"

namespace voxlet {

class ResultsCollector {
 public:
  // The thread owns everything it touches (the shared results and its promise), so it may run on
  // after the request that started it has been answered and freed.
  explicit ResultsCollector(std::shared_ptr<macsim::SpeechResultSequence> results);

  // Waits for the results to end: the final texts joined without separator. Rethrows the
  // sequence's failure.
  std::string text();

 private:
  std::future<std::string> collected_;
};

}  // namespace voxlet
