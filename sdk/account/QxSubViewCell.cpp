/*
 * Registers two sub-account table cells with the layout registry by name, and fills the expandable
 * cell from its shared record. setModel writes the nickname, the last-used mark and three
 * formatted role lines, then applies the record's fold state. A button tap flips that state,
 * writes it back into the same record so a reused cell shows it again, and hands the row's
 * indexPath to doRefreshBlock. Every outlet is held weakly, and a step is skipped when its view is
 * gone.
 */
#include "sdk/account/QxSubViewCell.h"

#include <cstdio>

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/QxSubViewModel.h"
#include "sdk/account/SubAccountTexts.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Measures the line with a first snprintf into no buffer, then writes it into a string of exactly
// that many bytes. The second call is given size + 1 because std::string keeps a terminator past
// its size. A negative size, which snprintf returns on an encoding error, gives an empty line.
void setFormatted(const std::weak_ptr<UILabel>& label, const char* format, const OptionalText& value) {
    auto shown = label.lock();
    if (!shown)
        return;
    // A missing text shows empty, never as "(null)".
    std::string text = value.value_or("");
    int size = snprintf(nullptr, 0, format, text.c_str());
    std::string line(size_t(size > 0 ? size : 0), '\0');
    snprintf(line.data(), line.size() + 1, format, text.c_str());
    shown->setText(line);
}

}  // namespace

void QxSubViewCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSubViewCell>("QxSubViewCell", "UITableViewCell")
        .outlet("nameL", &QxSubViewCell::nameL)
        .outlet("lastL", &QxSubViewCell::lastL);
}

// Gives the background a one-point border in the brand colour. When the arrow image loads, the
// selected state of the button shows it turned right.
void QxSuSuNameCell::awakeFromNib() {
    if (auto background = bgView.lock()) {
        background->layer().setBorderWidth(1);
        background->layer().setBorderColor(colorWithHexString(SubAccountTexts::kBrand));
    }
    if (auto button = btn.lock()) {
        // The arrow turned a quarter clockwise marks the open row.
        std::shared_ptr<UIImage> arrow = sdkImageNamed(SubAccountTexts::kArrow);
        if (arrow)
            button->setImage(arrow->imageWithOrientation(UIImageOrientation::Right), UIControlStateSelected);
    }
}

// A null record returns at once, leaving every label as it was.
void QxSuSuNameCell::setModel(std::shared_ptr<QxSuSubNameModel> value) {
    model = std::move(value);
    if (!model)
        return;
    if (auto label = nameL.lock())
        label->setText(model->nickname.value_or(""));
    // The mark shows only when isUsedLast reads lasttime as a set flag, the same rule the choice
    // list uses.
    if (auto label = lastL.lock())
        label->setHidden(!isUsedLast(model->lasttime));
    setFormatted(roleL, SubAccountTexts::kRoleFormat, model->rolename);
    setFormatted(levelL, SubAccountTexts::kLevelFormat, model->rolelevel);
    setFormatted(serverL, SubAccountTexts::kServerFormat, model->zonename);
    // Applies the record's own fold state, so a reused cell does not keep the previous row's
    // state.
    setBtnIsShow(model->isShow);
}

// The new state is written back to the record before the owner is told, so a later setModel on
// this row keeps it open or folded.
void QxSuSuNameCell::doBtnClick(UIControl& button) {
    bool shown = !button.isSelected();
    button.setSelected(shown);
    setBtnIsShow(shown);
    if (model)
        model->isShow = shown;
    if (doRefreshBlock)
        doRefreshBlock(indexPath);
}

void QxSuSuNameCell::setBtnIsShow(bool shown) {
    if (auto button = btn.lock())
        button->setSelected(shown);
    // Sets the value registered as the "btnBottom" layout constant: 40 when open and 10 when
    // folded.
    btnBottom = shown ? SubAccountTexts::kOpenBottom : SubAccountTexts::kFoldedBottom;
    if (auto titles = titlesView.lock())
        titles->setHidden(!shown);
}

// Every name here must match the nib's outlet, constant or action name for the binding to take.
void QxSuSuNameCell::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuSuNameCell>("QxSuSuNameCell", "UITableViewCell")
        .outlet("titlesView", &QxSuSuNameCell::titlesView)
        .outlet("nameL", &QxSuSuNameCell::nameL)
        .outlet("lastL", &QxSuSuNameCell::lastL)
        .outlet("bgView", &QxSuSuNameCell::bgView)
        .outlet("btn", &QxSuSuNameCell::btn)
        .outlet("roleL", &QxSuSuNameCell::roleL)
        .outlet("levelL", &QxSuSuNameCell::levelL)
        .outlet("serverL", &QxSuSuNameCell::serverL)
        .constant("btnBottom", &QxSuSuNameCell::btnBottom)
        .action("doBtnClick", &QxSuSuNameCell::doBtnClick)
        .awakeFromNib(&QxSuSuNameCell::awakeFromNib);
}

}  // namespace velmo::sdk
