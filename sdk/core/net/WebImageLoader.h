#pragma once
// The web-image loader behind the image views' set-image-with-URL-and-placeholder operation (game
// icons and banners from server replies): the placeholder shows at once; the picture at the URL
// replaces it once it is at hand, from memory, from the disk cache (Library/Caches/WebImages, one
// file per URL named by its MD5), or downloaded through the SDK's URL loader. One download runs
// per URL however many views wait for it, and a URL already in memory or on disk is not asked for
// again. A view that is given another URL (or goes) before its picture arrives is left alone.
//
// URLs come from the server: only http(s) ones are loaded (UrlPolicy), anything else keeps the
// placeholder with a log line; bytes that are no picture (or one larger than UIImage::kMaxPixels),
// and replies other than 200, keep the placeholder with a log line and are not cached. Main thread.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/uikit/UIImageView.h"

namespace velmo::sdk {

class WebImageLoader {
public:
    static WebImageLoader& shared();

    // sd_setImageWithURL:placeholderImage: for the view.
    void setImage(const std::shared_ptr<platform::UIImageView>& view, const std::string& url,
                  std::shared_ptr<platform::UIImage> placeholder);
    // The view no longer waits for a picture (it was given an image of its own).
    void cancel(const platform::UIImageView& view);
    // The picture kept in memory for the URL, or null.
    std::shared_ptr<platform::UIImage> memoryImage(const std::string& url) const;
    // Forgets the pictures kept in memory (the disk cache stays), as on a memory warning.
    void clearMemory() { memory.clear(); }
    // The disk cache's file for a URL.
    static std::string diskPath(const std::string& url);

private:
    struct Waiter {
        std::weak_ptr<platform::UIImageView> view;
        std::string url;
    };
    void arrived(const std::string& url, const std::shared_ptr<platform::UIImage>& image);

    std::unordered_map<std::string, std::shared_ptr<platform::UIImage>> memory;
    std::vector<Waiter> waiters;
    std::vector<std::string> downloading;
};

// setGameIconWithUrlStr:placeIcon: (the image view category): a URL text that passes isURL loads
// through the web-image loader with the SDK image of the placeholder name (none when the name is
// empty); otherwise a placeholder name shows its SDK image, and a picture the view still waited
// for no longer replaces it (the later call wins); otherwise nothing changes.
void setGameIconWithUrlStr(const std::shared_ptr<platform::UIImageView>& view, const std::string& url,
                           const std::string& placeholderName);

}  // namespace velmo::sdk
