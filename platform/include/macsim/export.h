// Symbol visibility of libmacsim's API. The library is shared by every addon loaded in one process,
// so its API must be exported even when a consumer builds with hidden visibility.
#pragma once

#define MACSIM_API __attribute__((visibility("default")))
