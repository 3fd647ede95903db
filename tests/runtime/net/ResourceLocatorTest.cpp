#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "TestTempDir.h"
#include "ZipTestData.h"
#include "platform/foundation/Bundle.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/core/Url.h"
#include "runtime/net/HttpCacheLookup.h"
#include "runtime/net/ResourceLocator.h"

using namespace velmo;
using velmo::test::TempDir;
using velmo::test::ZipTestData;

namespace {

// A cache double with simple keys: scheme/host/path, "#index" for a folder, "#/" and the query.
class FakeCache : public HttpCacheLookup {
public:
    // Body paths that checkFreshness and mayReuseDownload report as fresh; SetUp fills it with
    // full paths under the work directory.
    std::set<std::string> fresh;
    std::string redirectFor;  // a body path answered as a cached redirect
    // Mutable so the const checkFreshness can count its calls, letting a test tell whether the
    // locator asked for a second freshness decision.
    mutable int freshnessChecks = 0;

    UrlCacheKeyPair cacheKey(const Url& url) const override {
        std::string key = std::string(url.scheme() ? url.scheme() : "") + "/" +
                          (url.host() ? url.host() : "") + "/" + (url.path() ? url.path() : "");
        // A key ending in "/" is a folder URL, and "#index" turns it into a file name.
        if (key.back() == '/')
            key += "#index";
        UrlCacheKeyPair keys{key, key};
        if (url.query())
            keys.full += std::string("#/") + url.query();
        return keys;
    }
    // A stored redirect is only answered when the caller passed a redirect pointer; the header
    // out-parameter is never filled.
    bool checkFreshness(const ResourceLocator&, const std::string& bodyPath, std::string* redirect,
                        std::optional<HttpResponseHeader>*) const override {
        ++freshnessChecks;
        if (bodyPath == redirectFor && redirect) {
            *redirect = "http://h/elsewhere.png";
            return true;
        }
        return fresh.count(bodyPath) != 0;
    }
    // A body on disk but missing from fresh is reported as not reusable, as an uncacheable or
    // stale reply would be.
    bool mayReuseDownload(const std::string& bodyPath) const override { return fresh.count(bodyPath) != 0; }
};

// Parent folders are created first because the stream will not create them; the default content is
// the single byte "x".
void touch(const std::string& path, const std::string& bytes = "x") {
    createParentDirectories(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

class ResourceLocatorTest : public ::testing::Test {
protected:
    // Order matters: VELMO_BUNDLE must be set before Bundle::reload reads it, the assetsRoot
    // option is removed so the default "game/" applies, and the work directory is set before the
    // archive is loaded.
    void SetUp() override {
        ASSERT_TRUE(ZipTestData::get().ok());
        setenv("VELMO_BUNDLE", bundle.path().c_str(), 1);
        platform::Bundle::reload();
        Options::shared().remove("assetsRoot");
        FileUtils::shared().reset();
        FileUtils::shared().setWorkDirectory(work.path());
        ASSERT_TRUE(FileUtils::shared().loadArchive(ZipTestData::get().path("locator.zip")));
        // Every place holds some of the resources under http://h/g/res/.
        touch(preload / "res/all.png");
        touch(preload / "http/h/g/res/keyed.png");
        for (const char* name : {"all.png", "pkgasset.png", "asset.png"})
            touch(bundle / (std::string("game/res/") + name));
        // stale.png is written to disk but left out of fresh below, so it exists yet does not
        // count as cached.
        for (const char* name : {"all.png", "pkgasset.png", "asset.png", "cached.png", "stale.png"})
            touch(work / (std::string("http/h/g/res/") + name + "#/v=1"));
        for (const char* name : {"all.png", "pkgasset.png", "asset.png", "cached.png"})
            cache.fresh.insert(work / (std::string("http/h/g/res/") + name + "#/v=1"));
    }
    void TearDown() override {
        FileUtils::shared().closeArchives();
        FileUtils::shared().reset();
    }
    // The game URL carries a query and a fragment so the tests can show both are dropped from the
    // base URL.
    std::unique_ptr<ResourceLocator> makeLocator(int mode) {
        auto locator = std::make_unique<ResourceLocator>(mode, cache);
        locator->setPreloadPath(preload.path());
        locator->setGameUrl("http://h/g/index.html?from=shell#top");
        return locator;
    }

    TempDir work, preload, bundle;
    FakeCache cache;
};

}  // namespace

TEST_F(ResourceLocatorTest, GameUrlGivesBaseAndCacheFolder) {
    auto locator = makeLocator(0);
    EXPECT_EQ(locator->getBaseUrl(), "http://h/g/");
    EXPECT_EQ(locator->getGameKey(), "http/h/g/");
    EXPECT_EQ(locator->getAssetsRoot(), "game/");
    EXPECT_EQ(locator->getPreloadPath(), preload.path() + "/");
    // A relative preload path is ignored and the earlier absolute one, which gained a trailing
    // "/", is kept.
    locator->setPreloadPath("relative/folder");
    EXPECT_EQ(locator->getPreloadPath(), preload.path() + "/") << "relative paths are ignored";
    struct Case {
        const char* key;
        const char* rel;
    } cases[] = {{"http/h/g/res/a.png", "res/a.png"},
                 {"http/other/a.png", "http/other/a.png"},
                 {"http/h/g/", ""}};
    // A key under the game key loses that prefix, a key elsewhere is kept whole, and the game key
    // itself gives "".
    for (const Case& c : cases)
        EXPECT_EQ(locator->preloadRelativePath(c.key), c.rel) << c.key;
    ResourceLocator fresh(0, cache);
    EXPECT_EQ(fresh.preloadRelativePath("http/h/g/res/a.png"), "a.png") << "no game folder yet";
}

// In mode 0 the order is preload folder (by relative path or by full key), archive, assets root,
// fresh cached body; otherwise kNotLocal, with the path where the body would be stored.
TEST_F(ResourceLocatorTest, PrecedencePreloadPackageAssetRootCache) {
    struct Case {
        int mode;
        const char* name;
        int32_t kind;
        std::string path;
    } cases[] = {
        {0, "all.png", ResourceLocation::kPreload, preload / "res/all.png"},
        {0, "keyed.png", ResourceLocation::kPreload, preload / "http/h/g/res/keyed.png"},
        {0, "pkgasset.png", ResourceLocation::kPackage, "res/pkgasset.png"},
        {0, "asset.png", ResourceLocation::kAssetRoot, "game/res/asset.png"},
        {0, "cached.png", ResourceLocation::kCached, work / "http/h/g/res/cached.png#/v=1"},
        {0, "stale.png", ResourceLocation::kNotLocal, work / "http/h/g/res/stale.png#/v=1"},
        {0, "none.png", ResourceLocation::kNotLocal, work / "http/h/g/res/none.png#/v=1"},
        // Other modes skip the preload folder and the asset root.
        {1, "all.png", ResourceLocation::kPackage, "res/all.png"},
        {1, "keyed.png", ResourceLocation::kNotLocal, work / "http/h/g/res/keyed.png#/v=1"},
        {2, "asset.png", ResourceLocation::kCached, work / "http/h/g/res/asset.png#/v=1"},
    };
    for (const Case& c : cases) {
        auto locator = makeLocator(c.mode);
        // The "?v=1" query makes every full key end in "#/v=1", matching the seeded body names.
        std::string url = std::string("http://h/g/res/") + c.name + "?v=1";
        ResourceLocation location;
        ASSERT_TRUE(locator->locate(url, &location, nullptr)) << url;
        EXPECT_EQ(location.url, url);
        EXPECT_EQ(location.kind, c.kind) << "mode " << c.mode << " " << c.name;
        EXPECT_EQ(location.path, c.path) << "mode " << c.mode << " " << c.name;
    }
}

// The first answer for a URL is memoized, so later files on disk do not change it until
// markDownloaded.
TEST_F(ResourceLocatorTest, MemoHoldsTheFirstAnswerUntilDownloaded) {
    auto locator = makeLocator(0);
    const std::string url = "http://h/g/res/late.png?v=1";
    const std::string body = work / "http/h/g/res/late.png#/v=1";
    ResourceLocation location;
    ASSERT_TRUE(locator->locate(url, &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kNotLocal);
    EXPECT_EQ(location.path, body);
    // The file appears and is fresh, but the memo keeps the first answer.
    touch(body);
    cache.fresh.insert(body);
    touch(preload / "res/late.png");
    // Snapshot of the counter, to prove the second locate answers from the memo without asking the
    // cache.
    int checks = cache.freshnessChecks;
    ASSERT_TRUE(locator->locate(url, &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kNotLocal);
    EXPECT_EQ(cache.freshnessChecks, checks) << "no second freshness decision";
    // After markDownloaded a kNotLocal answer whose body is now fresh becomes kCached at the same
    // path, even though a preload file also appeared meanwhile.
    locator->markDownloaded(url);
    ASSERT_TRUE(locator->locate(url, &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kCached);
    EXPECT_EQ(location.path, body);
    // Other kinds stay as they are.
    ASSERT_TRUE(locator->locate("http://h/g/res/all.png?v=1", &location, nullptr));
    locator->markDownloaded("http://h/g/res/all.png?v=1");
    ASSERT_TRUE(locator->locate("http://h/g/res/all.png?v=1", &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kPreload);
    // A URL that was never located only has to be accepted without failing.
    locator->markDownloaded("http://h/never-looked-up");
}

// No query here, so the body path has no "#/" suffix.
TEST_F(ResourceLocatorTest, ADownloadTheCacheWouldNotReuseIsAskedForAgain) {
    auto locator = makeLocator(0);
    const std::string url = "http://h/g/score.json";
    const std::string body = work / "http/h/g/score.json";
    ResourceLocation location;
    ASSERT_TRUE(locator->locate(url, &location, nullptr));
    touch(body);
    // The stored reply said no-store (or was stale): the double answers it as not fresh.
    EXPECT_FALSE(location.downloaded);
    // The body is not in fresh, so mayReuseDownload is false: the kind stays kNotLocal and only
    // the downloaded flag flips, telling the caller to read the new body at path.
    locator->markDownloaded(url);
    ASSERT_TRUE(locator->locate(url, &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kNotLocal);
    EXPECT_EQ(location.path, body);
    EXPECT_TRUE(location.downloaded) << "what asked for it reads it there";
}

// Relative references resolve against the base, absolute ones replace it, and an empty base gives
// an empty result.
TEST_F(ResourceLocatorTest, ResolveAgainstTheBaseUrl) {
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        {"http://h/g/", "res/a.png", "http://h/g/res/a.png"},
        {"http://h/g/", "../top.png", "http://h/top.png"},
        {"http://h/g/", "http://o/x.js", "http://o/x.js"},
        {"", "res/a.png", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceLocator::resolveUrl(c.base, c.reference), c.expected) << c.reference;

    auto locator = makeLocator(0);
    ResourceLocation location;
    ASSERT_TRUE(locator->resolve("res/all.png?v=1", &location));
    EXPECT_EQ(location.url, "http://h/g/res/all.png?v=1");
    EXPECT_EQ(location.kind, ResourceLocation::kPreload);
    // With a null location, resolve returns false even for a reference that would resolve.
    EXPECT_FALSE(locator->resolve("res/all.png", nullptr));
    EXPECT_FALSE(locator->locate("", &location, nullptr));
}

TEST_F(ResourceLocatorTest, RedirectAndRefusedKeys) {
    auto locator = makeLocator(0);
    // checkFreshness will answer true with a redirect target for this body, which the locator
    // reports as kStoredRedirect and copies out.
    cache.redirectFor = work / "http/h/g/res/stale.png#/v=1";
    std::string redirect;
    ResourceLocation location;
    ASSERT_TRUE(locator->locate("http://h/g/res/stale.png?v=1", &location, &redirect));
    EXPECT_EQ(location.kind, ResourceLocation::kStoredRedirect);
    EXPECT_EQ(redirect, "http://h/elsewhere.png");

    // A key that climbs out of the work directory is never used as a path.
    touch(work / "../escaped#/v=1");
    // The file exists, yet locate refuses the key because its ".." leads outside the work
    // directory.
    EXPECT_FALSE(locator->locate("http://../escaped?v=1", &location, nullptr));
}

// reset clears the base URL and preload path and closes the archives, but the game key and the
// memo survive.
TEST_F(ResourceLocatorTest, ResetForgetsBaseAndPackagesButKeepsTheMemo) {
    auto locator = makeLocator(0);
    ResourceLocation location;
    ASSERT_TRUE(locator->locate("http://h/g/res/pkgasset.png?v=1", &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kPackage);
    locator->reset();
    EXPECT_EQ(locator->getBaseUrl(), "");
    EXPECT_EQ(locator->getPreloadPath(), "");
    EXPECT_EQ(locator->getGameKey(), "http/h/g/");
    EXPECT_FALSE(FileUtils::shared().archivesContain("res/pkgasset.png"));
    ASSERT_TRUE(locator->locate("http://h/g/res/pkgasset.png?v=1", &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kPackage) << "the memo stays";
    // all.png was not memoized in this locator, so with no preload folder or archive it falls
    // through to the assets root.
    ASSERT_TRUE(locator->locate("http://h/g/res/all.png?v=1", &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kAssetRoot) << "no preload folder, no package";
}

// The option is read when the locator is built; removing it afterwards does not change the root.
TEST_F(ResourceLocatorTest, AssetsRootComesFromTheOption) {
    Options::shared().set("assetsRoot", "other/");
    touch(bundle / "other/res/mine.png");
    auto locator = makeLocator(0);
    Options::shared().remove("assetsRoot");
    ResourceLocation location;
    ASSERT_TRUE(locator->locate("http://h/g/res/mine.png", &location, nullptr));
    EXPECT_EQ(location.kind, ResourceLocation::kAssetRoot);
    EXPECT_EQ(location.path, "other/res/mine.png");
}
