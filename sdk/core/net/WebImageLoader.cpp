/*
 * Shows web pictures in image views through two cache levels before the network: an in-memory map
 * keyed by URL, then a file under the caches folder named by the URL's MD5, then a download on the
 * shared SDK loader. Views waiting for a URL are kept as weak waiters, and one download per URL
 * serves all of them; arrived() hands the result to the views still alive and still waiting. A
 * view's new request cancels its earlier wait, so a late download cannot overwrite a newer
 * picture.
 */
#include "sdk/core/net/WebImageLoader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/core/net/SdkHTTPClient.h"
#include "sdk/core/URLEncode.h"

namespace velmo::sdk {

using namespace platform;

WebImageLoader& WebImageLoader::shared() {
    static WebImageLoader loader;
    // The static initializer runs once, so the reset hook is registered on first use; a reset
    // replaces memory, waiters and downloading with empty ones.
    static const bool registered = ProcessReset::add([] { loader = WebImageLoader(); });
    (void)registered;
    return loader;
}

std::string WebImageLoader::diskPath(const std::string& url) {
    // The MD5 of the whole URL names the file, so URLs differing only in their query get separate
    // files; the folder itself is made on the first stored download.
    return AppFolders::caches() + "/WebImages/" + URLEncode::md5String(url);
}

std::shared_ptr<UIImage> WebImageLoader::memoryImage(const std::string& url) const {
    auto found = memory.find(url);
    return found == memory.end() ? nullptr : found->second;
}

void WebImageLoader::setImage(const std::shared_ptr<UIImageView>& view, const std::string& url,
                              std::shared_ptr<UIImage> placeholder) {
    if (!view)
        return;
    // An earlier request of this view no longer shows when it arrives.
    cancel(*view);
    view->setImage(std::move(placeholder));
    // The placeholder has already been set, so a refused URL leaves the view showing it.
    if (!UrlPolicy::mayLoad(url)) {
        systemLog("WebImage: not loading a picture from a %s URL; the placeholder stays",
                  UrlPolicy::schemeOf(url).empty() ? "malformed" : UrlPolicy::schemeOf(url).c_str());
        return;
    }
    if (std::shared_ptr<UIImage> kept = memoryImage(url)) {
        view->setImage(kept);
        return;
    }
    std::string path = diskPath(url);
    std::string bytes;
    // A picture read from disk is put into memory, so its file is read at most once per URL until
    // the next reset.
    if (readFileText(path, bytes)) {
        if (std::shared_ptr<UIImage> stored = UIImage::imageWithData(bytes, "the picture cache")) {
            memory[url] = stored;
            view->setImage(stored);
            return;
        }
        // A damaged cache file is dropped and the picture fetched again.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // The waiter is added before the in-flight check, so a second view asking for a URL already
    // downloading joins that download instead of starting another.
    waiters.push_back(Waiter{view, url});
    if (std::find(downloading.begin(), downloading.end(), url) != downloading.end())
        return;
    downloading.push_back(url);
    URLRequest request;
    request.url = url;
    SdkHTTPClient::Loader::get().dataTask(
        std::move(request), [url](const HTTPURLResponse& response, const std::string* data, const URLError* error) {
            WebImageLoader& loader = shared();
            // The URL leaves downloading before delivery, so after a failure a later setImage for
            // it starts a fresh download.
            std::erase(loader.downloading, url);
            std::string where = SdkHTTPClient::pathForLog(url);
            std::shared_ptr<UIImage> image;
            if (error) {
                systemLog("WebImage: loading %s failed (%s); the placeholder stays", where.c_str(),
                          error->description.c_str());
            } else if (response.statusCode != 200) {
                systemLog("WebImage: %s answered %ld; the placeholder stays", where.c_str(), response.statusCode);
            } else if ((image = UIImage::imageWithData(*data, where))) {
                std::string path = diskPath(url);
                std::error_code made;
                std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
                // The cache only saves a download: a picture that cannot be stored still shows.
                writeFileAtomically(path, data->data(), data->size());
                // Memory is filled before arrived(), so a view that asks for this URL later gets
                // it at once.
                loader.memory[url] = image;
            } else {
                systemLog("WebImage: %s is no picture; the placeholder stays", where.c_str());
            }
            loader.arrived(url, image);
        });
}

void WebImageLoader::cancel(const UIImageView& view) {
    std::erase_if(waiters, [&](const Waiter& w) {
        std::shared_ptr<UIImageView> waiting = w.view.lock();
        // Waiters whose view is gone are pruned along the way, so the list does not keep dead
        // entries.
        return !waiting || waiting.get() == &view;
    });
}

void WebImageLoader::arrived(const std::string& url, const std::shared_ptr<UIImage>& image) {
    std::vector<Waiter> done;
    // Every waiter for the URL is removed even when no image came, so a failed download leaves
    // nothing waiting on it.
    std::erase_if(waiters, [&](const Waiter& w) {
        if (w.url != url)
            return false;
        done.push_back(w);
        return true;
    });
    // With no image the waiting views keep their placeholder.
    if (!image)
        return;
    for (const Waiter& w : done) {
        if (std::shared_ptr<UIImageView> view = w.view.lock())
            view->setImage(image);
    }
}

void setGameIconWithUrlStr(const std::shared_ptr<UIImageView>& view, const std::string& url,
                           const std::string& placeholderName) {
    if (!view)
        return;
    // Only a text that URLEncode::isURL accepts goes to the loader; an empty placeholder name
    // passes no placeholder, which clears the view until the picture comes.
    if (URLEncode::isURL(url)) {
        WebImageLoader::shared().setImage(view, url,
                                          placeholderName.empty() ? nullptr : sdkImageNamed(placeholderName));
        return;
    }
    // A non-URL with a placeholder cancels any pending wait first so a download in flight cannot
    // replace it; with neither, the view and its wait are left as they were.
    if (!placeholderName.empty()) {
        WebImageLoader::shared().cancel(*view);
        view->setImage(sdkImageNamed(placeholderName));
    }
}

}  // namespace velmo::sdk
