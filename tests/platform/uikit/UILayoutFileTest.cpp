// Layout files: views and controllers made by class name, their properties, outlets, actions and
// constants connected through the registry's tables, and bad entries skipped with a line naming
// the file and the key.

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../TestTempDir.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILayoutFile.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::test {
namespace {

using namespace platform;

// View class registered under the name "LoginForm"; its fields are the outlets and constant the
// layout fills, and calls records the order of the awake step and action calls so tests can
// compare it.
struct LoginForm : UIView {
    // Weak, so the outlet does not own the field; the test can still lock it after loading, so the
    // view tree itself keeps the field alive.
    std::weak_ptr<UITextField> nameField;
    std::shared_ptr<UILabel> titleLabel;
    // Filled from a layout's "constants" table, not from "properties"; kForm sets it to 42.
    float topSpace = 0;
    std::vector<std::string> calls;
    // Registered as the action "doLogin"; it takes the sending control, so the recorded line names
    // its tag, e.g. "doLogin tag 12" for kForm's button.
    void doLogin(UIControl& sender) { calls.push_back("doLogin tag " + std::to_string(sender.tag())); }
    // Registered as the awake step; recording whether nameField is set lets the test prove outlets
    // are connected before awake runs.
    void awake() { calls.push_back("awake, name field " + std::string(nameField.lock() ? "set" : "unset")); }
};

// Registered with "LoginForm" as its superclass name, so a SpecialForm entry also gets LoginForm's
// outlets, action, constant and awake step.
struct SpecialForm : LoginForm {
    // Runs after LoginForm::awake, as the expected call list shows.
    void awakeMore() { calls.push_back("awake special"); }
};

// Controller class for storyboard scenes; its outlet, action and constant go through the same
// registry tables as a view's.
struct LoginController : UIViewController {
    std::weak_ptr<UIButton> loginButton;
    float panelHeight = 0;
    std::vector<std::string> calls;
    // Recording the outlet's state shows whether connections are made before viewDidLoad.
    void viewDidLoad() override {
        calls.push_back(std::string("viewDidLoad, button ") + (loginButton.lock() ? "set" : "unset"));
    }
    // Takes no sender, unlike LoginForm::doLogin; both shapes are registered as actions.
    void doLogin() { calls.push_back("doLogin"); }
};

// Before each test, every log line is captured into logged and the custom classes are registered;
// TearDown undoes both.
class UILayoutFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps each line so tests can count them and search them for the file name and key path.
        setSystemLogSink([this](std::string_view line) { logged.emplace_back(line); });
        UILayoutRegistry& registry = UILayoutRegistry::shared();
        // Chained builder: each call adds one entry to LoginForm's tables in the shared registry.
        registry.registerView<LoginForm>("LoginForm", "UIView")
            .outlet("nameField", &LoginForm::nameField)
            .outlet("titleLabel", &LoginForm::titleLabel)
            .action("doLogin", &LoginForm::doLogin)
            .constant("topSpace", &LoginForm::topSpace)
            .awakeFromNib(&LoginForm::awake);
        // Registered after LoginForm, the superclass name it gives.
        registry.registerView<SpecialForm>("SpecialForm", "LoginForm").awakeFromNib(&SpecialForm::awakeMore);
        registry.registerController<LoginController>("LoginController", "UIViewController")
            .outlet("loginButton", &LoginController::loginButton)
            .action("doLogin", &LoginController::doLogin)
            .constant("panelHeight", &LoginController::panelHeight);
    }
    void TearDown() override {
        setSystemLogSink(nullptr);
        // Takes the registry back to UIKit's classes.
        ProcessReset::runAll();
    }
    // The ofstream temporary is flushed and closed at the end of the statement, so the file is
    // complete before the returned path is used.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    // True only when a single line holds both substrings; two lines holding one each do not count.
    bool loggedWith(const std::string& a, const std::string& b) const {
        for (const std::string& line : logged) {
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
                return true;
        }
        return false;
    }

    // Every layout, storyboard and picture file of a test is written here.
    TempDir dir;
    std::vector<std::string> logged;
};

// The spare label comes first and the form last, since the last top-level object is the one
// returned as the asked class.
constexpr const char* kForm = R"({"objects": [
  {"class": "UILabel", "properties": {"text": "a spare top-level object"}},
  {"class": "SpecialForm", "frame": [10, 20, 300, 200], "tag": 7,
   "properties": {"backgroundColor": "#FF8800", "cornerRadius": 6, "borderUIColor": "#6137E7"},
   "constants": {"topSpace": 42},
   "subviews": [
     {"class": "UILabel", "frame": [0, 0, 300, 30], "outlet": "titleLabel",
      "properties": {"text": "账号登录", "font": {"size": 20, "weight": "bold"}, "textAlignment": "center",
                     "textColor": [0, 0, 1, 1]}},
     {"class": "UITextField", "frame": [0, 40, 300, 30], "outlet": "nameField",
      "properties": {"placeholder": "请输入账号"}},
     {"class": "UIButton", "frame": [0, 80, 300, 40], "tag": 12, "autoresizing": ["flexibleWidth"],
      "actions": {"touchUpInside": "doLogin"},
      "properties": {"title": {"normal": "登录", "disabled": "稍候"}, "titleColor": "#FFFFFF"}}
   ]}
]})";

TEST_F(UILayoutFileTest, AViewFromItsLayoutHasItsPropertiesOutletsActionsAndConstants) {
    std::string path = write("SpecialForm.layout.json", kForm);
    std::shared_ptr<SpecialForm> form = UINib::viewFromLayout<SpecialForm>(path);
    ASSERT_TRUE(form);
    // The streamed message is built only on failure, when the log is not empty, so front() has a
    // line to return.
    EXPECT_TRUE(logged.empty()) << logged.front();
    EXPECT_EQ(form->frame(), CGRectMake(10, 20, 300, 200));
    EXPECT_EQ(form->tag(), 7);
    // "#FF8800": red 0xFF/255 = 1, green 0x88 = 136 gives 136/255, blue 0, alpha 1.
    EXPECT_EQ(form->layer().backgroundColor(), UIColor::colorWithRed(1, 136.0f / 255, 0, 1));
    // The key path the SDK's layer category gives layout files sets the border colour.
    EXPECT_EQ(form->layer().borderColor(), UIColor::colorWithRed(0x61 / 255.0f, 0x37 / 255.0f, 0xE7 / 255.0f, 1));
    // Set through the "constants" table.
    EXPECT_EQ(form->topSpace, 42);
    ASSERT_TRUE(form->titleLabel);
    EXPECT_EQ(form->titleLabel->text(), "账号登录");
    // Each view keeps its class and outlet name, for screens inspected by them.
    EXPECT_EQ(form->layoutClassName(), "SpecialForm");
    // The root object has no "outlet" key, so its outlet name is empty.
    EXPECT_EQ(form->outletName(), "");
    EXPECT_EQ(form->titleLabel->layoutClassName(), "UILabel");
    EXPECT_EQ(form->titleLabel->outletName(), "titleLabel");
    EXPECT_EQ(form->titleLabel->font().pointSize, 20);
    // The array [0, 0, 1, 1] is taken as red, green, blue and alpha, giving blue.
    EXPECT_EQ(form->titleLabel->textColor(), UIColor::blueColor());
    ASSERT_TRUE(form->nameField.lock());
    EXPECT_EQ(form->nameField.lock()->placeholder(), "请输入账号");
    // The outlet holds the very view built from the subviews list: its superview is the form.
    EXPECT_EQ(form->nameField.lock()->superview(), form.get());

    // The button has no outlet, so it is found by its layout tag 12.
    auto* button = static_cast<UIButton*>(form->viewWithTag(12));
    ASSERT_TRUE(button);
    // The title object is keyed by control state name.
    EXPECT_EQ(button->titleForState(UIControlStateDisabled), "稍候");
    // Fires the connection from "actions": touchUpInside calls doLogin on the form, appending
    // "doLogin tag 12".
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Awake steps run superclass first, once everything is connected.
    EXPECT_EQ(form->calls,
              (std::vector<std::string>{"awake, name field set", "awake special", "doLogin tag 12"}));

    // The form keeps its controls; an action on a form that is gone does nothing.
    std::weak_ptr<SpecialForm> gone = form;
    // Keeps the button alive past the form, so its action can be fired once the form is gone.
    std::shared_ptr<UIView> keptButton = button->shared_from_this();
    form.reset();
    // An action holding the form strongly would keep it alive after the reset.
    EXPECT_TRUE(gone.expired()) << "no cycle through the action";
    // The form is gone, so this call must not crash; no calls vector is left to check.
    static_cast<UIButton&>(*keptButton).sendActionsForControlEvents(UIControlEventTouchUpInside);
}

TEST_F(UILayoutFileTest, BadEntriesAreSkippedWithALineNamingTheFileAndKey) {
    std::string path = write("Bad.layout.json", R"({"objects": [
      {"class": "LoginForm", "frame": [0, 0, "wide", 10],
       "properties": {"colour": "#fff", "alpha": "half"},
       "constants": {"nowhere": 1, "topSpace": "tall"},
       "subviews": [
         {"class": "NoSuchView", "subviews": [{"class": "UILabel", "outlet": "titleLabel"}]},
         {"class": "UILabel", "outlet": "nameField"},
         {"class": "UILabel", "outlet": "missing"},
         {"class": "UILabel", "actions": {"touchUpInside": "doLogin"}},
         {"class": "UIButton", "actions": {"touchUpInside": "noSuchAction", "wiggle": "doLogin"}}
       ]}]})");
    std::shared_ptr<LoginForm> form = UINib::viewFromLayout<LoginForm>(path);
    ASSERT_TRUE(form) << "the view itself is still made";
    // Five subviews are listed; NoSuchView is dropped along with its nested label, leaving four.
    EXPECT_EQ(form->subviews().size(), 4u) << "the unknown class and its subviews are skipped";
    // The only titleLabel outlet sits under the skipped NoSuchView, so it is never connected.
    EXPECT_FALSE(form->titleLabel);
    EXPECT_FALSE(form->nameField.lock()) << "a label is no text field";
    // Each entry pairs a key path with another text that must appear in the same log line.
    struct {
        const char* key;
        const char* what;
    } expected[] = {
        {"objects[0].frame", "Bad.layout.json"},
        {"objects[0].properties.colour", "no property"},
        {"objects[0].properties.alpha", "wrong kind"},
        {"objects[0].constants.nowhere", "no constant"},
        {"objects[0].constants.topSpace", "not a number"},
        {"objects[0].subviews[0].class", "NoSuchView"},
        {"objects[0].subviews[1].outlet", "cannot hold a UILabel"},
        {"objects[0].subviews[2].outlet", "missing"},
        {"objects[0].subviews[3].actions.touchUpInside", "no event of UILabel"},
        {"objects[0].subviews[4].actions.touchUpInside", "noSuchAction"},
        {"objects[0].subviews[4].actions.wiggle", "no event"},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(loggedWith(e.key, e.what)) << e.key;
    // Exactly one line per bad entry, so no entry is reported twice and nothing else is logged.
    EXPECT_EQ(logged.size(), std::size(expected));

    // Whole files that give nothing.
    logged.clear();
    // Unterminated JSON.
    EXPECT_FALSE(UINib::viewFromLayout<LoginForm>(write("Broken.layout.json", "{\"objects\": [")));
    // "objects" is present but is not an array.
    EXPECT_FALSE(UINib::viewFromLayout<LoginForm>(write("NoList.layout.json", "{\"objects\": 3}")));
    // No file was ever written under this name.
    EXPECT_FALSE(UINib::viewFromLayout<LoginForm>(dir / "Missing.layout.json"));
    EXPECT_FALSE(UINib::viewFromLayout<LoginForm>(write("Label.layout.json", R"({"objects": [{"class": "UILabel"}]})")))
        << "the last object must be of the asked class";
    // One line per failed file.
    EXPECT_EQ(logged.size(), 4u);
    EXPECT_TRUE(loggedWith("Label.layout.json", "not a LoginForm"));
}

TEST_F(UILayoutFileTest, AStoryboardSceneLoadsItsViewWhenAskedConnectedBeforeViewDidLoad) {
    write("QxUserShow.storyboard.json", R"({"initial": "login", "scenes": {
      "login": {"class": "LoginController", "title": "登录", "constants": {"panelHeight": 300},
                "view": {"frame": [0, 0, 375, 667], "subviews": [
                   {"class": "UIButton", "frame": [10, 10, 100, 40], "outlet": "loginButton",
                    "actions": {"touchUpInside": "doLogin"}}]}},
      "plain": {"class": "UILabel"}}})");
    // Given the name and directory, the loader reads QxUserShow.storyboard.json from dir.
    std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName("QxUserShow", dir.path());
    ASSERT_TRUE(storyboard);
    std::shared_ptr<LoginController> controller = storyboard->instantiate<LoginController>("login");
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->title(), "登录");
    // Instantiating a scene does not build its view.
    EXPECT_FALSE(controller->isViewLoaded()) << "loaded when first asked for";
    // Building the view connects outlet, action and constant first, so viewDidLoad sees the button
    // set.
    controller->loadViewIfNeeded();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"viewDidLoad, button set"}));
    EXPECT_EQ(controller->panelHeight, 300);
    EXPECT_EQ(controller->view()->frame(), CGRectMake(0, 0, 375, 667));
    controller->loginButton.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(controller->calls.back(), "doLogin");
    // "initial" names the "login" scene.
    EXPECT_TRUE(storyboard->instantiateInitialViewController());

    EXPECT_FALSE(storyboard->instantiateViewControllerWithIdentifier("absent"));
    // "plain" names UILabel, a view class, which is logged under scenes.plain.class.
    EXPECT_FALSE(storyboard->instantiateViewControllerWithIdentifier("plain")) << "a view class is no controller";
    EXPECT_FALSE(UIStoryboard::storyboardWithName("Absent", dir.path()));
    // Each failed lookup logs the storyboard file together with the scene's key path.
    EXPECT_TRUE(loggedWith("QxUserShow.storyboard.json", "scenes.absent"));
    EXPECT_TRUE(loggedWith("QxUserShow.storyboard.json", "scenes.plain.class"));
}

// A picture named beside the layout file is set without a word; one that is not there leaves the
// view without it, with the picture's line and one naming the file and key (in a storyboard, the
// scene's).
TEST_F(UILayoutFileTest, PicturesBesideTheFileAreSetAndAMissingOneIsNamed) {
    // Four RGBA pixels of four bytes each.
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // The stride 8 is 2 pixels × 4 bytes per row; a return of 0 means the write failed.
    ASSERT_TRUE(stbi_write_png((dir / "dot.png").c_str(), 2, 2, 4, pixels, 8));
    // Picture names are looked up beside the layout file, in dir.
    std::string path = write("Pictures.layout.json", R"({"objects": [{"class": "UIView", "subviews": [
      {"class": "UIButton", "tag": 1,
       "properties": {"image": "dot.png", "selectedImage": "dot.png", "backgroundImage": "dot.png"}},
      {"class": "UIImageView", "tag": 2, "properties": {"image": "dot.png"}},
      {"class": "UIImageView", "tag": 3, "properties": {"image": "gone.png"}}]}]})");
    std::shared_ptr<UIView> view = UINib::viewFromLayout<UIView>(path);
    ASSERT_TRUE(view);
    auto* button = static_cast<UIButton*>(view->viewWithTag(1));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->imageForState(UIControlStateNormal));
    EXPECT_TRUE(button->imageForState(UIControlStateSelected));
    EXPECT_TRUE(static_cast<UIImageView*>(view->viewWithTag(2))->image());
    // gone.png was never written, so this view is left without an image.
    EXPECT_FALSE(static_cast<UIImageView*>(view->viewWithTag(3))->image());
    EXPECT_TRUE(loggedWith("gone.png", "cannot read"));
    EXPECT_TRUE(loggedWith("Pictures.layout.json", "objects[0].subviews[2].properties.image"));
    // One line from the picture reader and one naming the layout file and key; the found pictures
    // log nothing.
    EXPECT_EQ(logged.size(), 2u);

    logged.clear();
    // In a storyboard, key paths start at scenes.<scene id>.view.
    write("Pictures.storyboard.json", R"({"scenes": {"pictures": {"class": "LoginController", "view": {
      "subviews": [{"class": "UIImageView", "properties": {"image": "dot.png"}},
                   {"class": "UIImageView", "properties": {"image": "gone.png"}}]}}}})");
    std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName("Pictures", dir.path());
    ASSERT_TRUE(storyboard);
    std::shared_ptr<LoginController> controller = storyboard->instantiate<LoginController>("pictures");
    ASSERT_TRUE(controller);
    // The scene's pictures are read only when its view is loaded here.
    controller->loadViewIfNeeded();
    EXPECT_TRUE(static_cast<UIImageView&>(*controller->view()->subviews()[0]).image());
    EXPECT_TRUE(loggedWith("Pictures.storyboard.json", "scenes.pictures.view.subviews[1].properties.image"));
    // Again the reader's line plus the key path line.
    EXPECT_EQ(logged.size(), 2u);
}

}  // namespace
}  // namespace velmo::test
