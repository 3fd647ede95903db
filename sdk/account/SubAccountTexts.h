/*
 * Constants for the sub-account choice and the user centre's expandable cell: request paths, the
 * cell identifier, the arrow image, the row height, the name dialog's texts and limit, the brand
 * colour, the role-line formats and the two button bottoms.
 */
#pragma once
// The sub-account choice: texts, paths, images and numbers.

namespace velmo::sdk {

struct SubAccountTexts {
    static constexpr const char* kListPath = "loginxiao/xiaohao";
    static constexpr const char* kAddPath = "loginxiao/addxiaohao";
    static constexpr const char* kLoginLogPath = "Index/adddllog";
    static constexpr const char* kCellIdentifier = "QxSubViewCell";
    static constexpr const char* kArrow = "qx_login_subArrow.png";
    static constexpr float kRowHeight = 55;

    static constexpr const char* kAddTitle = "添加新小号";
    static constexpr const char* kAddPlaceholder = "名称不能超过8个字符";
    static constexpr const char* kConfirmAdd = "确认";
    static constexpr const char* kInvalidName = "请输入有效字符";
    // Compared with the text field's length, so it counts field length units and not bytes.
    static constexpr size_t kMaxNameLength = 8;
    static constexpr const char* kRefusedTitle = "提示";

    // The user centre's expandable cell.
    static constexpr const char* kBrand = "#6137E7";
    // Each format takes exactly one %s, which setFormatted fills; a missing value shows empty.
    static constexpr const char* kRoleFormat = "角色名：%s";
    static constexpr const char* kLevelFormat = "等级：%s";
    static constexpr const char* kServerFormat = "区服：%s";
    // Written into btnBottom by setBtnIsShow: this value when folded, kOpenBottom when open.
    static constexpr float kFoldedBottom = 10;
    static constexpr float kOpenBottom = 40;
};

}  // namespace velmo::sdk
