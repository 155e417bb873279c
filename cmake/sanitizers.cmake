# BREVVO_SANITIZER=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# BREVVO_SANITIZER=thread with ThreadSanitizer. Both apply to the whole tree.
set(BREVVO_SANITIZER "" CACHE STRING "address, thread or empty")
if(BREVVO_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(BREVVO_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT BREVVO_SANITIZER STREQUAL "")
  message(FATAL_ERROR "BREVVO_SANITIZER must be address, thread or empty")
endif()
