#pragma once

// What the program's own widgets tell assistive technology, in the interface language, where
// Qt cannot guess it from a drawing: the tokens of a token field.
namespace ULAccessibleWidgets {

// Lets the platform's custom widgets answer through their own interfaces; does its work once.
void install();

} // namespace ULAccessibleWidgets
