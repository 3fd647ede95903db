#pragma once
// How the account forms check their input before anything is sent: rules tested in a fixed
// order, the first broken one's message shown as a toast on the form. Each form keeps its rules
// as a table of data (order, subject, check, message). Lengths count UTF-16 units, as the
// platform's text length does, so an emoji counts two. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"

namespace velmo::sdk {

enum class FormCheck {
    AtLeast,  // the subject's length is at least `length` (1: not empty)
    Exactly,  // the subject's length is exactly `length`
    Ticked,   // the subject is a selected tick box
};

struct FormRule {
    int subject;  // which field or box of the form, as the form numbers them
    FormCheck check;
    size_t length;
    const char* message;
};

// What a rule reads of a subject.
struct FormSubject {
    size_t length = 0;
    bool ticked = false;
};
using FormSubjects = std::function<FormSubject(int subject)>;

// A field's text length (0 for a missing field) and a box's state (not ticked when missing).
FormSubject fieldSubject(const std::weak_ptr<platform::UITextField>& field);
FormSubject tickSubject(const std::weak_ptr<platform::UIButton>& box);

// The first rule that does not hold, or null.
const FormRule* firstBrokenRule(std::span<const FormRule> rules, const FormSubjects& subjects);
// Shows the first broken rule's message as a toast on the form; true when every rule holds.
bool checkFormRules(platform::UIView& form, std::span<const FormRule> rules, const FormSubjects& subjects);

}  // namespace velmo::sdk
