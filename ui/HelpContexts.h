// Help contexts: each control that has a help page carries its context number in the
// "HelpContext" property; F1 and What's This look it up there. Main thread only.
#pragma once

#include <QVariant>
#include <QWidget>

namespace kw {

inline constexpr const char* HelpContextProperty = "HelpContext";

// The search workers box of the advanced options, a preference of our own.
constexpr int HelpSearchWorkers = 5702;

// Sets the context; 0 leaves the control without one.
inline void SetHelpContext(QObject* control, int context) {
    if (context != 0) control->setProperty(HelpContextProperty, context);
}

inline int HelpContextOf(const QObject* control) {
    return control ? control->property(HelpContextProperty).toInt() : 0;
}

}  // namespace kw
