// "Menu Style": flat menus and tool bars drawn with a style sheet on the Fusion style,
// or the platform's own style when the setting is off. Main thread.
#pragma once

namespace kw {

// Applies the flat or the platform look to the whole application; idempotent.
void ApplyMenuStyle(bool flat);
bool MenuStyleIsFlat();

}  // namespace kw
