// CoreFoundation URLs: file URLs and the text of URLs read from property lists.
#pragma once

#include "macsim/corefoundation.h"

MACSIM_CF_TYPE(__CFURL);
using CFURLRef = const __CFURL*;

enum CFURLPathStyle : CFIndex { kCFURLPOSIXPathStyle = 0 };

MACSIM_API CFTypeID CFURLGetTypeID();
// A URL from its text (scheme ":" rest), or NULL when the text has no valid scheme or holds bytes a
// URL may not hold (controls, spaces) or a malformed percent escape. The base URL is ignored.
MACSIM_API CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef baseURL);
// A "file://" URL for an absolute POSIX path (characters outside the URL set percent-encoded).
MACSIM_API CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style,
                                                  Boolean isDirectory);
MACSIM_API CFStringRef CFURLGetString(CFURLRef url);
MACSIM_API CFStringRef CFURLCopyScheme(CFURLRef url);  // lowercase; NULL for none
// The percent-decoded path of a file URL whose host is empty or "localhost" (query and fragment
// dropped, trailing slash removed); NULL for another kind of URL, a decoded path that is not valid
// UTF-8, or one holding a NUL byte (it could not name a file).
MACSIM_API CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
