// NSData's text forms, for data held as CFData (NSData is toll-free bridged to it).
#pragma once

#include <string>

#include "macsim/corefoundation.h"
#include "macsim/export.h"

using NSDataBase64EncodingOptions = unsigned long;

// [data base64EncodedStringWithOptions:options]: standard alphabet, padded. The line-length options
// are not supported: every option value gives one line. NULL data gives an empty string.
MACSIM_API std::string NSDataBase64EncodedStringWithOptions(CFDataRef data, NSDataBase64EncodingOptions options);
