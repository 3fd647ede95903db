// The libraries the program maps before main runs are paid for on every start. FFmpeg's (and the
// sixty codec, network and crypto libraries they bring) and libsndfile's (with its codecs) load
// when a sound file is first read, and libcurl (with its twenty TLS, Kerberos, LDAP and SSH
// libraries) on the URL session's worker, so a library that links one again for the program shows
// here.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace velmo::test {
namespace {

TEST(StartupLibraries, FfmpegSndfileAndCurlLoadOnFirstUseNotAtStart) {
    // The dynamic loader lists what it maps for the program, then exits without running it.
    FILE* listing = popen("LD_TRACE_LOADED_OBJECTS=1 '" VELMO_PROGRAM "'", "r");
    ASSERT_NE(listing, nullptr);
    std::string text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, listing))
        text.append(chunk, n);
    ASSERT_EQ(pclose(listing), 0);
    ASSERT_NE(text.find("libEGL"), std::string::npos) << text;  // the listing is real
    for (const char* library :
         {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample", "libsndfile", "libcurl"})
        EXPECT_EQ(text.find(library), std::string::npos) << library << " is mapped at start:\n" << text;
}

}  // namespace
}  // namespace velmo::test
