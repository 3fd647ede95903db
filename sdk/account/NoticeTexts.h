#pragma once
// The notice and the in-panel web page: their log lines.

namespace velmo::sdk {

struct NoticeTexts {
    static constexpr const char* kStartedLoading = "开始加载";
    static constexpr const char* kFailedLoading = "加载失败";
};

}  // namespace velmo::sdk
