/*
 * Evaluates a form's rule table against readings of its fields and tick boxes, stopping at the
 * first rule that fails and showing that rule's message on the form.
 */
#include "sdk/account/FormRules.h"

#include "sdk/core/views/BVMMessage.h"

namespace velmo::sdk {

FormSubject fieldSubject(const std::weak_ptr<platform::UITextField>& field) {
    auto shown = field.lock();
    return FormSubject{shown ? shown->length() : 0, false};
}

FormSubject tickSubject(const std::weak_ptr<platform::UIButton>& box) {
    auto shown = box.lock();
    return FormSubject{0, shown && shown->isSelected()};
}

const FormRule* firstBrokenRule(std::span<const FormRule> rules, const FormSubjects& subjects) {
    for (const FormRule& rule : rules) {
        FormSubject subject = subjects(rule.subject);
        // A Ticked rule ignores length; for an AtLeast 6 rule a 5-unit name fails and a 6-unit one
        // passes, and for an Exactly 11 rule both 10 and 12 fail.
        bool holds = rule.check == FormCheck::AtLeast   ? subject.length >= rule.length
                     : rule.check == FormCheck::Exactly ? subject.length == rule.length
                                                        : subject.ticked;
        if (!holds)
            return &rule;
    }
    return nullptr;
}

bool checkFormRules(platform::UIView& form, std::span<const FormRule> rules, const FormSubjects& subjects) {
    const FormRule* broken = firstBrokenRule(rules, subjects);
    if (broken)
        BVMMessage::showMessage(std::string(broken->message), form);
    return broken == nullptr;
}

}  // namespace velmo::sdk
