#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The program's own forwarders are what these calls reach, not libcurl's functions.
TEST(CurlLibraryTest, CallsReachTheProgramsForwarders) {
  Dl_info where{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&curl_easy_setopt), &where), 0);
  EXPECT_EQ(std::string(where.dli_fname).find("libcurl"), std::string::npos) << where.dli_fname;
}

// Each kind of option value reaches libcurl as the value given: libcurl accepts or refuses
// it by the value, and a pointer comes back unchanged.
TEST(CurlLibraryTest, OptionValuesOfEveryKindArriveUnchanged) {
  CURL* handle = curl_easy_init();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)), CURLE_OK);
  EXPECT_NE(curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, 999L), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(1) << 40), CURLE_OK);
  EXPECT_NE(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(-1)), CURLE_OK);
  int marker = 0;
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_PRIVATE, &marker), CURLE_OK);
  void* back = nullptr;
  EXPECT_EQ(curl_easy_getinfo(handle, CURLINFO_PRIVATE, &back), CURLE_OK);
  EXPECT_EQ(back, &marker);
  curl_write_callback write = [](char*, size_t size, size_t count, void*) { return size * count; };
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write), CURLE_OK);
  curl_blob blob{const_cast<char*>("not a certificate"), 17, CURL_BLOB_COPY};
  EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob), CURLE_OK);
  curl_easy_cleanup(handle);
}

}  // namespace
