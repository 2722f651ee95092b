// The libcurl functions the program calls, loading libcurl when the first of them is called
// rather than when the program starts. libcurl brings 29 more shared libraries (TLS, Kerberos,
// LDAP, SSH, ...); loading and relocating them was most of the start-up time of every run,
// also of runs that never reach the service (`version`, `help`, the shell's prompt).
//
// The executables are linked with --as-needed, so they record no dependency on libcurl as
// long as every libcurl function the program calls is defined here. A function called
// elsewhere and missing here brings the start-up dependency back; the end-to-end start-up
// test then fails.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The library's run-time name, the one the build links against.
constexpr const char* kLibrary = "libcurl.so.4";

// Ends the program as the dynamic loader would have ended it at start-up.
[[noreturn]] void cannotLoad() {
  std::fprintf(stderr, "tolva-cli: error while loading shared libraries: %s\n", dlerror());
  std::exit(127);
}

void* library() {
  static void* const handle = [] {
    void* h = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!h) cannotLoad();
    return h;
  }();
  return handle;
}

template <typename Function>
Function resolve(const char* name) {
  void* symbol = dlsym(library(), name);
  if (!symbol) cannotLoad();
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

#define TOLVA_CURL_FORWARD(Result, name, parameters, arguments)                 \
  extern "C" Result name parameters {                                          \
    static const auto target = resolve<Result(*) parameters>(#name);           \
    return target arguments;                                                   \
  }

TOLVA_CURL_FORWARD(CURLcode, curl_global_init, (long flags), (flags))
TOLVA_CURL_FORWARD(CURL*, curl_easy_init, (void), ())
TOLVA_CURL_FORWARD(void, curl_easy_cleanup, (CURL * handle), (handle))
TOLVA_CURL_FORWARD(CURLcode, curl_easy_perform, (CURL * handle), (handle))
TOLVA_CURL_FORWARD(const char*, curl_easy_strerror, (CURLcode code), (code))
TOLVA_CURL_FORWARD(curl_slist*, curl_slist_append, (curl_slist * list, const char* text), (list, text))
TOLVA_CURL_FORWARD(void, curl_slist_free_all, (curl_slist * list), (list))
TOLVA_CURL_FORWARD(curl_version_info_data*, curl_version_info, (CURLversion age), (age))

// libcurl declares both with an enum before the "..." and reads its own arguments just so; on
// the platforms it supports the enum is passed as an int, which clang's warning does not assume.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// An option's number tells the type of its one argument, as libcurl itself reads it.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  using Setopt = CURLcode (*)(CURL*, CURLoption, ...);
  static const auto target = resolve<Setopt>("curl_easy_setopt");
  va_list values;
  va_start(values, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = target(handle, option, va_arg(values, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = target(handle, option, va_arg(values, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = target(handle, option, va_arg(values, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = target(handle, option, va_arg(values, curl_off_t));
  } else {
    result = target(handle, option, va_arg(values, void*));
  }
  va_end(values);
  return result;
}

// Every kind of information is given back through one pointer.
extern "C" CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  using Getinfo = CURLcode (*)(CURL*, CURLINFO, ...);
  static const auto target = resolve<Getinfo>("curl_easy_getinfo");
  va_list values;
  va_start(values, info);
  const CURLcode result = target(handle, info, va_arg(values, void*));
  va_end(values);
  return result;
}
